#include "platform/secret_store.h"
#include "unit/config/config_env.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace veskar::platform {
namespace {

class SecretStoreTest : public test::ConfigEnv {
protected:
    std::string keyPath() const { return root() + "/keys/secret.key"; }

    static std::vector<std::uint8_t> bytes(std::string_view text)
    {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }
};

TEST_F(SecretStoreTest, SealedValuesOpenOnlyWithTheirKey)
{
    std::vector<std::uint8_t> sealed;
    {
        SecretStore store(keyPath());
        const auto made = store.seal("hunter2");
        ASSERT_TRUE(made);
        sealed = *made;
        EXPECT_TRUE(SecretStore::isSealed(sealed));
        EXPECT_EQ(sealed.front(), 0); // read as text, a sealed value is an empty password
        // The literal is an array of eight characters with its closing NUL; the "- 1" drops that
        // NUL, so the search is for the seven letters alone.
        EXPECT_EQ(std::search(sealed.begin(), sealed.end(), std::begin("hunter2"), std::end("hunter2") - 1),
                  sealed.end());
    }
    struct stat info {};
    ASSERT_EQ(::stat(keyPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, static_cast<off_t>(SecretStore::keyBytes));

    SecretStore again(keyPath());
    const auto revealed = again.reveal(sealed);
    EXPECT_EQ(revealed.form, SecretStore::Form::Sealed);
    EXPECT_EQ(revealed.text, "hunter2");

    std::vector<std::uint8_t> tampered = sealed;
    // One flipped bit in the last byte is enough: reveal has to report the damage rather than hand
    // back altered text.
    tampered.back() ^= 1;
    EXPECT_EQ(again.reveal(tampered).form, SecretStore::Form::Unreadable);

    ::unlink(keyPath().c_str());
    SecretStore lost(keyPath());
    EXPECT_EQ(lost.reveal(sealed).form, SecretStore::Form::Unreadable);
}

TEST_F(SecretStoreTest, PlainTextIsTakenUpToItsZero)
{
    SecretStore store(keyPath());
    struct Case {
        std::vector<std::uint8_t> stored;
        std::string text;
        SecretStore::Form form;
    };
    // The length 7 is given for "pw\0junk" because a string made from the bare literal would stop
    // at the NUL and the junk would not be tested.
    const std::vector<Case> cases = {
        {{}, "", SecretStore::Form::Empty},
        {bytes(std::string("pw\0junk", 7)), "pw", SecretStore::Form::Plain},
        {bytes("no terminator"), "no terminator", SecretStore::Form::Plain},
        {{0, 'V', 'S', 'K', 'P', '1'}, "", SecretStore::Form::Plain}, // the prefix alone is no sealed value
    };
    for (const Case& c : cases) {
        const auto revealed = store.reveal(c.stored);
        EXPECT_EQ(revealed.text, c.text);
        EXPECT_EQ(revealed.form, c.form);
    }
    // Reading plain values never makes a key file.
    EXPECT_FALSE(std::filesystem::exists(keyPath()));
}

TEST_F(SecretStoreTest, UnsetPasswordReadsEmptyEvenWithItsKeyGone)
{
    std::vector<std::uint8_t> sealed;
    {
        SecretStore store(keyPath());
        const auto made = store.seal("");
        ASSERT_TRUE(made);
        sealed = *made;
    }
    ::unlink(keyPath().c_str());
    SecretStore later(keyPath());
    const auto revealed = later.reveal(sealed);
    EXPECT_EQ(revealed.form, SecretStore::Form::Sealed);
    EXPECT_EQ(revealed.text, "");
    EXPECT_FALSE(std::filesystem::exists(keyPath()));
}

TEST_F(SecretStoreTest, KeyFileThroughASymlinkIsRefused)
{
    const std::string elsewhere = root() + "/elsewhere.key";
    // The link's target has exactly the length of a key, so its size cannot be what makes seal
    // fail; the fill of 'k' shows afterwards that nothing wrote through the link.
    writeFile(elsewhere, std::string(SecretStore::keyBytes, 'k'));
    std::filesystem::create_directories(root() + "/keys");
    ASSERT_EQ(::symlink(elsewhere.c_str(), keyPath().c_str()), 0);

    SecretStore store(keyPath());
    EXPECT_FALSE(store.seal("x"));
    EXPECT_EQ(readFile(elsewhere), std::string(SecretStore::keyBytes, 'k'));
}

TEST_F(SecretStoreTest, DamagedKeyFileIsReplaced)
{
    writeFile(keyPath(), "short");
    ::chmod(keyPath().c_str(), 0600);
    SecretStore store(keyPath());
    const auto sealed = store.seal("pw");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(std::filesystem::file_size(keyPath()), SecretStore::keyBytes);
    // A third object reads the key from disk, which proves that the replacement was stored and not
    // merely held in memory by the store that made it.
    EXPECT_EQ(SecretStore(keyPath()).reveal(*sealed).text, "pw");
}

TEST_F(SecretStoreTest, ExposedKeyStillOpensButSealsUnderANewOne)
{
    std::vector<std::uint8_t> old;
    {
        // This store ends before the mode changes, so the next one has to load the key from the
        // file and meets the 0640.
        SecretStore store(keyPath());
        old = *store.seal("before");
    }
    ASSERT_EQ(::chmod(keyPath().c_str(), 0640), 0);

    SecretStore store(keyPath());
    // Reveal comes before seal because the old key is still needed here. The flag is already up
    // after this call, before anything is sealed under the new key.
    EXPECT_EQ(store.reveal(old).text, "before");
    EXPECT_TRUE(store.keyReplaced());
    const auto fresh = store.seal("after");
    ASSERT_TRUE(fresh);

    SecretStore next(keyPath());
    EXPECT_EQ(next.reveal(*fresh).text, "after");
    EXPECT_EQ(next.reveal(old).form, SecretStore::Form::Unreadable);
    // The flag belongs to the store that met the exposed file; this one loaded the new key and has
    // replaced nothing.
    EXPECT_FALSE(next.keyReplaced());
}

} // namespace
} // namespace veskar::platform
