/*
 * Tests how settings travel between the Settings struct and two hive files, one for the user and
 * one for the machine. Tests write hive text by hand or save through a store, then load through a
 * freshly built set of registry, secret store and configuration store, so that what they see has
 * come from disk. They cover the reading rules for sizes, types and refused values, the choice
 * between user and machine key, the sealing of passwords with a key file, and what is reported
 * when a file is damaged or cannot be written. Files live under the test environment's own home,
 * so tests clear or rewrite them between cases.
 */
#include "app/config_store.h"
#include "platform/secret_store.h"
#include "platform/text_format.h"
#include "unit/config/config_env.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace veskar::app {
namespace {

using core::ChatColors;
using core::ColorRef;
using core::ListOptions;
using core::Settings;
using core::WindowOptions;

using test::ConfigEnv;
using test::FakeHost;

// The same key path heads both hives; a test appends value lines to it, and those belong to this
// key until another section starts.
constexpr const char* keyHeader = "REGEDIT4\n\n[Software\\Brannock Software\\Veskar]\n";

// Writes one binary value in hive form: the name ChatColors with the bytes 1, 2, 3 becomes
// "ChatColors"=hex:01,02,03. The comma goes before each byte but the first.
std::string hexLine(const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    std::string line = "\"" + name + "\"=hex:";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        line += platform::formatText(i == 0 ? "%02x" : ",%02x", bytes[i]);
    }
    return line + "\n";
}

// Stored texts end in a zero byte that counts towards the value's size, so "bob" becomes 62, 6f,
// 62, 00.
std::vector<std::uint8_t> textBytes(const std::string& text)
{
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return bytes;
}

// The hex form a hive file would show for these bytes, to look for a secret in it.
std::string hexOf(const std::string& text)
{
    std::string hex;
    // The loop variable is unsigned so that a byte such as E9 prints as two digits and is not
    // widened to a negative number. No closing zero is added, which lets the result match in the
    // middle of a longer value.
    for (unsigned char c : text) {
        hex += platform::formatText(hex.empty() ? "%02x" : ",%02x", c);
    }
    return hex;
}

class ConfigStoreTest : public ConfigEnv {
protected:
    // A fresh program start: new registry, secret store and configuration store.
    struct Start {
        // The order of these members matters: they are built from top to bottom, the secret store
        // takes its key path from the registry, and the configuration store is given the three
        // above it. They are destroyed the other way round, so the store goes first.
        FakeHost host;
        platform::Registry registry;
        platform::SecretStore secrets;
        ConfigStore store;
        explicit Start(const std::string& home)
            : host(home), secrets(ConfigStore::secretKeyPath(registry.paths())),
              store(registry, secrets, host)
        {
        }
    };

    // The temporary Start lives until load has returned its Settings by value, then all of it
    // goes. Two calls in a row thus read the disk twice.
    Settings loadFresh() { return Start(home()).store.load(); }
};

// One row of hive text and the checks on the settings loaded from it. The check is a function
// because rows look at different fields.
struct ReadCase {
    const char* what;
    std::string user;    // lines under the user key; empty: no user hive at all
    std::string machine; // lines under the machine key
    std::function<void(const Settings&)> check;
};

TEST_F(ConfigStoreTest, ReadingRules)
{
    // Lengths around the limit: a text is stored with its zero byte, so 498 characters take 499
    // bytes and 499 take 500.
    const std::string longUrl(600, 'w');
    const std::string url498(498, 'u');
    const std::string url499(499, 'u');
    const std::vector<ReadCase> cases = {
        {"no keys: every default, the folders in the home", "", "",
         [&](const Settings& s) {
             // Starts from the struct's own defaults and changes what depends on the machine: the
             // folders follow the home, and the Ovix switches are off.
             Settings expected;
             expected.downloadsDirectory = home() + "/Veskar files";
             expected.logChatFile = home() + "/Veskar.log";
             expected.baseDirectory = home() + "/Public";
             expected.acceptOvix = expected.acceptOvixProxy = expected.acceptOvixToLan = false;
             EXPECT_EQ(s, expected);
             EXPECT_EQ(s.webUrl, "http://www.");
             EXPECT_EQ(s.chatPrivacy, 2);
             EXPECT_EQ(s.chatBeep, 3);
             EXPECT_EQ(s.firstExecution, 1);
             EXPECT_FALSE(s.acceptOvix || s.acceptOvixProxy || s.acceptOvixToLan) << "no Ovix service";
         }},
        {"a text an earlier version kept in Windows-1252 is taken as UTF-8; one kept in UTF-8 stays",
         hexLine("NickName", textBytes("Jos\xE9")) +
             hexLine("RealName", textBytes("\u0414\u043C\u0438\u0442\u0440\u0438\u0439")),
         "",
         [](const Settings& s) {
             EXPECT_EQ(s.nickName, "Jos\u00E9");
             EXPECT_EQ(s.realName, "\u0414\u043C\u0438\u0442\u0440\u0438\u0439");
         }},
        {"each network's text encoding; one this machine does not know is left out",
         "\n[Software\\Brannock Software\\Veskar\\TextEncodings]\n\"LAN\"=\"cp1251\"\n"
         "\"ovix.example.org\"=\"UTF-8\"\n\"old.example.org\"=\"klingon\"\n",
         "",
         [](const Settings& s) {
             // Known names are brought to one spelling, so cp1251 comes back as WINDOWS-1251; the
             // entry with the unknown name is left out and does not spoil the others.
             EXPECT_EQ(s.textEncodings, (std::map<std::string, std::string>{{"LAN", "WINDOWS-1251"},
                                                                            {"ovix.example.org", "UTF-8"}}));
         }},
        {"a text of 600 characters is not used", "\"WebURL\"=\"" + longUrl + "\"\n", "",
         [](const Settings& s) { EXPECT_EQ(s.webUrl, "http://www."); }},
        {"498 characters with the terminator fit, 499 do not",
         "\"WebURL\"=\"" + url498 + "\"\n\"Notes\"=\"" + url499 + "\"\n", "",
         [&](const Settings& s) {
             // 498 + 1 bytes are accepted. The notes with 499 + 1 are not used at all, not even
             // cut, and stay empty.
             EXPECT_EQ(s.webUrl, url498);
             EXPECT_EQ(s.notes, "");
         }},
        {"a short block replaces only its leading bytes", hexLine("MainWindowOptions", {10, 0, 0, 0, 20}), "",
         [](const Settings& s) {
             // Five bytes cover the first number, 10 in little-endian order, and the lowest byte
             // of the second, 20. The remaining bytes keep their defaults.
             WindowOptions expected;
             expected.left = 10;
             expected.top = 20;
             EXPECT_EQ(s.mainWindowOptions, expected);
         }},
        {"a block longer than its size is not used",
         hexLine("UserListOptions", std::vector<std::uint8_t>(21, 7)) + hexLine("ChatColors", {1, 2, 3}), "",
         [](const Settings& s) {
             // The block of 21 bytes is ignored as a whole, while the three colour bytes replace
             // just the first colour and leave the external one at its default.
             EXPECT_EQ(s.userListOptions, ListOptions{});
             EXPECT_EQ(s.chatColors.local, (ColorRef{1, 2, 3}));
             EXPECT_EQ(s.chatColors.external, (ColorRef{0, 0, 255}));
         }},
        {"the type is never checked, only the size",
         "\"LogChat\"=\"1\"\n\"ShowAlerts\"=hex:00\n\"PopupWindow\"=dword:00000100\n\"ChatBeep\"=dword:"
         "00000001\n"
         "\"NickName\"=hex:62,6f,62,00\n\"LogChatFile\"=\"/var/log/chat.log\"\n",
         "",
         [](const Settings& s) {
             EXPECT_TRUE(s.logChat);       // "1" and its zero over a zero word
             EXPECT_FALSE(s.showAlerts);   // one zero byte over the default 1
             EXPECT_TRUE(s.popupWindow);   // non-zero in the second byte
             EXPECT_EQ(s.chatBeep, 3);     // four bytes do not fit the one-byte value
             EXPECT_EQ(s.nickName, "bob"); // binary text
             EXPECT_EQ(s.logChatFile, "/var/log/chat.log");
         }},
        {"privacy modes and the first-run flag",
         hexLine("ChatPrivacy", {3}) + hexLine("PortPrivacy", {1}) + hexLine("FirstExecution", {0}), "",
         [](const Settings& s) {
             EXPECT_EQ(s.chatPrivacy, 3);
             EXPECT_EQ(s.portPrivacy, 1);
             // Not stored in this row, so it shows the default beside the two modes that were
             // read.
             EXPECT_EQ(s.fileDirPrivacy, 2);
             EXPECT_EQ(s.firstExecution, 0);
         }},
        {"machine values come from the machine key only",
         "\"LocalIP\"=hex:31,00\n" + hexLine("AcceptOvix", {1, 0, 0, 0}),
         hexLine("AcceptOvixproxy", {1, 0, 0, 0}) + hexLine("DelayedMsgServer", {1, 0, 0, 0}) +
             hexLine("LocalIP", textBytes("192.168.1.7")),
         [](const Settings& s) {
             // The user hive sets this value to 1 and its LocalIP to "1"; neither may have an
             // effect, as both are read from the machine key.
             EXPECT_FALSE(s.acceptOvix);
             EXPECT_TRUE(s.acceptOvixProxy);
             EXPECT_TRUE(s.delayedMsgServer);
             EXPECT_EQ(s.localIp, "192.168.1.7");
             EXPECT_EQ(s.localIpAtStart, "192.168.1.7");
         }},
    };
    for (const ReadCase& c : cases) {
        // Adds the row's description to a failure, which would otherwise point to a line that
        // several rows may share.
        SCOPED_TRACE(c.what);
        // Both hives go first, so that a row without user or machine lines really starts without
        // that file.
        std::filesystem::remove(userHivePath());
        std::filesystem::remove(machineHivePath());
        if (!c.user.empty()) {
            writeFile(userHivePath(), keyHeader + c.user);
        }
        if (!c.machine.empty()) {
            writeFile(machineHivePath(), keyHeader + c.machine);
        }
        c.check(loadFresh());
    }
}

// Guests of a new configuration see the public folder only; an old configuration that stored an
// empty root keeps sharing what it always shared.
TEST_F(ConfigStoreTest, GuestRootOfANewConfigurationIsThePublicFolder)
{
    // The same path serves as the expected root and as the folder whose creation is checked below.
    const std::string publicFolder = home() + "/Public";
    const struct {
        const char* what;
        std::string user;
        std::string root;
    } cases[] = {
        {"no user hive", "", publicFolder},
        {"a hive without the value", "\"NickName\"=\"ann\"\n", publicFolder},
        {"a stored empty root", "\"BaseDirectory\"=\"\"\n", ""},
        {"a stored folder", "\"BaseDirectory\"=\"/srv/files\"\n", "/srv/files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed for each row, so that finding it after the load proves that this load made it.
        std::filesystem::remove_all(publicFolder);
        std::filesystem::remove(userHivePath());
        if (!c.user.empty()) {
            writeFile(userHivePath(), keyHeader + c.user);
        }
        EXPECT_EQ(loadFresh().baseDirectory, c.root);
        // The folder is made when it is the root in force. A stored root, even an empty one, must
        // not leave a public folder behind.
        EXPECT_EQ(std::filesystem::is_directory(publicFolder), c.root == publicFolder);
    }
}

TEST_F(ConfigStoreTest, PublicFolderComesFromTheDesktopFolderList)
{
    // The desktop's list of user folders, in which one line names the public folder.
    const std::string list = home() + "/.config/user-dirs.dirs";
    const struct {
        std::string line;
        std::string folder;
    } cases[] = {
        {"", home() + "/Public"},
        {"XDG_PUBLICSHARE_DIR=\"$HOME/Shared files\"", home() + "/Shared files"},
        {"XDG_PUBLICSHARE_DIR=\"/srv/public/\"", "/srv/public"},
        {"XDG_PUBLICSHARE_DIR=\"$HOME/\"", home() + "/Public"},
        {"XDG_PUBLICSHARE_DIR=\"relative\"", home() + "/Public"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        writeFile(list, "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" + c.line + "\n");
        // Uses the real host class, not the fake one, since reading this list is its work. A
        // trailing slash is dropped, and a relative path, or one that is the home itself, gives
        // way to Public in the home; sharing the whole home would expose far more than intended.
        EXPECT_EQ(platform::SystemHostInfo().publicShareDir(), c.folder);
    }
}

// Builds settings that differ from the defaults, so that a field lost on the way shows up in a
// comparison: chatPrivacy is 0 where the default is 2, and chatBeep 2 where it is 3. The room
// positions are negative to check that signs survive.
Settings changedSettings(const std::string& home)
{
    Settings s;
    s.mainWindowOptions = {1, 2, 640, 480, 150, 1, 0, 0, 90};
    s.roomWindowOptions = {-5, -6, 300, 200, 100, 0, 1, 0, 0};
    s.userListOptions = {310, 260, 1, 0, 40, 50};
    s.roomListOptions = {200, 100, 0, 0, -1, -2};
    s.chatColors = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
    s.nickName = "Ann";
    s.realName = "Ann Example";
    s.companyName = "Example Ltd";
    s.address = "1 Main St";
    s.phoneNumber = "555";
    s.email = "ann@example.org";
    s.webUrl = "http://www.example.org";
    s.notes = "notes";
    s.portPrivacy = 1;
    s.portPassword = "port-pw";
    s.roomAuditPrivacy = 3;
    s.chatPrivacy = 0;
    s.chatPassword = "s3cret-chat";
    s.fileExecPassword = "exec!";
    s.downloadsDirectory = home + "/in";
    s.baseDirectory = home + "/share";
    s.logChat = true;
    s.logChatFile = home + "/chat.log";
    s.showAlerts = false;
    s.showTimeStamp = true;
    s.chatBeep = 2;
    s.popupWindow = true;
    // Off, as a load in this environment reports them, or the round trip could not compare equal.
    s.acceptOvix = false;
    s.acceptOvixToLan = false;
    s.internetAccess = true;
    s.localIp = "10.0.0.5";
    // Loading fills both fields from the one stored LocalIP, so they must agree for the round trip
    // to match.
    s.localIpAtStart = s.localIp;
    return s;
}

TEST_F(ConfigStoreTest, SaveAndLoadRoundTrip)
{
    const Settings saved = changedSettings(home());
    {
        // The block ends this start before the settings are loaded again, as ending the program
        // would.
        Start start(home());
        start.store.save(saved);
        // Window placement has its own save calls; without these two the comparison would fail on
        // the window and list options.
        start.store.saveMainWindowOptions(saved);
        start.store.saveChatWindowOptions(saved);
    }
    EXPECT_EQ(loadFresh(), saved);
}

TEST_F(ConfigStoreTest, SaveLeavesWindowOptionsAndFirstRunAlone)
{
    Settings saved = changedSettings(home());
    // Set to 0 on purpose: a save must not carry this into the hive, so the load still finds 1.
    saved.firstExecution = 0;
    Start(home()).store.save(saved);
    const Settings loaded = loadFresh();
    EXPECT_EQ(loaded.mainWindowOptions, WindowOptions{});
    EXPECT_EQ(loaded.userListOptions, ListOptions{});
    EXPECT_EQ(loaded.firstExecution, 1);
    // Colours do belong to the ordinary save, which shows that the options above were left out and
    // not lost with everything else.
    EXPECT_EQ(loaded.chatColors, saved.chatColors);
}

TEST_F(ConfigStoreTest, FirstExecutionIsClearedAtOnce)
{
    Start start(home());
    Settings settings = start.store.load();
    ASSERT_EQ(settings.firstExecution, 1);
    // Changes the caller's struct and the stored value together, without a full save, so the flag
    // is down even if the program ends right after.
    start.store.clearFirstExecution(settings);
    EXPECT_EQ(settings.firstExecution, 0);
    EXPECT_EQ(loadFresh().firstExecution, 0);
}

TEST_F(ConfigStoreTest, PasswordsNeverReachTheHiveInTheClear)
{
    const Settings saved = changedSettings(home());
    Start(home()).store.save(saved);
    const std::string hive = readFile(userHivePath());
    // Looks for each password both as plain text and as hex digits, since a hive can hold a text
    // in either form.
    for (const std::string& secret : {saved.chatPassword, saved.portPassword, saved.fileExecPassword}) {
        EXPECT_EQ(hive.find(secret), std::string::npos) << secret;
        EXPECT_EQ(hive.find(hexOf(secret)), std::string::npos) << secret;
    }
    struct stat key {};
    ASSERT_EQ(::stat((home() + "/.config/veskar/secret.key").c_str(), &key), 0);
    // The key opens the sealed passwords, so its file may be read and written by its owner alone.
    EXPECT_EQ(key.st_mode & 0777, 0600u);
}

TEST_F(ConfigStoreTest, PlainPasswordIsAcceptedAndComesBackProtected)
{
    // A password stored as ordinary text, without a seal, as a hive may still contain it.
    writeFile(userHivePath(), keyHeader + hexLine("ChatPassword", textBytes("legacy")));
    Start start(home());
    Settings settings = start.store.load();
    EXPECT_EQ(settings.chatPassword, "legacy");
    // Saving the unchanged settings is enough to replace the plain bytes by sealed ones.
    start.store.save(settings);

    EXPECT_EQ(readFile(userHivePath()).find(hexOf("legacy")), std::string::npos);
    const auto key = start.registry.openKey(platform::RegRoot::CurrentUser, ConfigStore::keyPath);
    ASSERT_TRUE(key);
    const auto stored = start.registry.readValue(*key, "ChatPassword");
    ASSERT_TRUE(stored);
    // The search above shows that the text is gone; this shows that a sealed value took its place
    // and the password was not simply dropped.
    EXPECT_TRUE(platform::SecretStore::isSealed(stored->data));
    EXPECT_EQ(loadFresh().chatPassword, "legacy");
}

TEST_F(ConfigStoreTest, ExposedKeyIsReplacedAndPasswordsSealedAgain)
{
    Settings saved = changedSettings(home());
    Start(home()).store.save(saved);
    const std::string keyPath = home() + "/.config/veskar/secret.key";
    const std::string oldKey = readFile(keyPath);
    // Mode 0644 lets other users read the key, so it has to count as known to them.
    ASSERT_EQ(::chmod(keyPath.c_str(), 0644), 0);

    // This load does all the work: it opens the passwords with the old key, makes a new one and
    // seals them again. The caller just sees the right password.
    EXPECT_EQ(loadFresh().chatPassword, saved.chatPassword);

    struct stat key {};
    ASSERT_EQ(::stat(keyPath.c_str(), &key), 0);
    EXPECT_EQ(key.st_mode & 0777, 0600u);
    // Tightening the mode alone would not do, as the old key may already have been copied.
    EXPECT_NE(readFile(keyPath), oldKey);
    // Only the new key is on disk now, and it opens what the previous start sealed again.
    EXPECT_EQ(loadFresh().chatPassword, saved.chatPassword);
    EXPECT_EQ(loadFresh().fileExecPassword, saved.fileExecPassword);
}

TEST_F(ConfigStoreTest, NoPasswordIsWrittenWithoutAUsableKey)
{
    Settings saved = changedSettings(home());
    Start(home()).store.save(saved);
    // Builds a new registry on each call, so it returns the bytes on disk. The result is empty if
    // the key or the value is missing.
    const auto storedChatPassword = [&] {
        platform::Registry registry;
        const auto key = registry.openKey(platform::RegRoot::CurrentUser, ConfigStore::keyPath);
        return key ? registry.readValue(*key, "ChatPassword") : std::nullopt;
    };
    const auto before = storedChatPassword();
    ASSERT_TRUE(before);

    // The key file replaced by a link: not a key this user keeps, so it is not used.
    const std::string keyPath = home() + "/.config/veskar/secret.key";
    // The link leads to the very key that sealed the passwords, so a refusal can come from the
    // link alone and not from wrong contents.
    std::filesystem::rename(keyPath, root() + "/moved.key");
    std::filesystem::create_symlink(root() + "/moved.key", keyPath);

    Start start(home());
    Settings settings = start.store.load();
    // Without a key the sealed password cannot be opened; it comes back empty and the load goes
    // on.
    EXPECT_EQ(settings.chatPassword, "");
    settings.chatPassword = "typed-again";
    start.store.save(settings);

    // The new password is in neither readable nor sealed form on disk: with no key to seal it, it
    // is not written.
    EXPECT_EQ(readFile(userHivePath()).find(hexOf("typed-again")), std::string::npos);
    const auto after = storedChatPassword();
    ASSERT_TRUE(after);
    // The old sealed bytes stay as they were, so they can be opened again once the proper key file
    // is back.
    EXPECT_EQ(after->data, before->data);
}

TEST_F(ConfigStoreTest, MachineKeyThatCannotBeWrittenChangesNothingElse)
{
    // A file where the machine hive's folder should be: the hive cannot be made, even by root.
    writeFile(root() + "/blocked", "x");
    ::setenv("VESKAR_MACHINE_HIVE", (root() + "/blocked/machine.reg").c_str(), 1);
    Settings saved = changedSettings(home());
    // Together with the local address this gives the save machine values that have changed, which
    // makes it try the blocked hive.
    saved.acceptOvix = true;
    Start start(home());
    const ConfigStore::SaveOutcome outcome = start.store.save(saved);
    // The two parts are saved independently, and the outcome tells them apart: a failed machine
    // hive must not cost the user their own settings.
    EXPECT_TRUE(outcome.userSaved);
    EXPECT_FALSE(outcome.machineSaved);
    EXPECT_EQ(outcome.problem, "The machine settings could not be saved to " + root() +
                                   "/blocked/machine.reg; the changes last until Veskar ends.");
    const Settings loaded = start.store.load();
    EXPECT_EQ(loaded.nickName, "Ann");
    // The address belongs to the machine key, so the load does not find it, while the nickname
    // from the user key is there.
    EXPECT_EQ(loaded.localIp, "");
    EXPECT_FALSE(loaded.acceptOvix) << "the machine key was not written";

    // A save that changes no machine value does not try the machine key, and has nothing to say.
    Settings renamed = loaded;
    renamed.nickName = "Annie";
    // An empty problem means that the machine hive was left alone, for it is still blocked and an
    // attempt would have been reported.
    EXPECT_EQ(start.store.save(renamed).problem, "");
}

TEST_F(ConfigStoreTest, AUserSaveThatFailsSaysSo)
{
    // A file where the configuration folder should be: nothing can be written there, even by root.
    writeFile(root() + "/blocked", "x");
    ::setenv("XDG_CONFIG_HOME", (root() + "/blocked/config").c_str(), 1);
    Start start(home());
    Settings settings = start.store.load();
    settings.nickName = "ann";
    const ConfigStore::SaveOutcome outcome = start.store.save(settings);
    EXPECT_FALSE(outcome.userSaved);
    EXPECT_EQ(outcome.problem, "Your settings could not be saved to " + root() +
                                   "/blocked/config/veskar/user.reg; the changes last until Veskar ends.");
    // The list of networks goes to the same user hive, and its save reports the failure through
    // its return value.
    EXPECT_FALSE(start.store.saveStartupNetworks(defaultStartupNetworks()));
}

// A hive with lines that cannot be read is reported and set aside at start: what could be read is
// in force and written back, the original is kept beside it, and an earlier copy is never replaced.
TEST_F(ConfigStoreTest, ADamagedHiveIsReportedAndSetAside)
{
    // Two of these lines cannot be read: the one with control bytes and the Notes value, whose
    // "zz" is not hex. The nickname before them is sound and has to survive.
    const std::string damaged =
        std::string(keyHeader) + "\"NickName\"=\"ann\"\n\x01\x02garbage\n\"Notes\"=hex:zz\n";
    writeFile(userHivePath(), damaged);
    Start first(home());
    EXPECT_EQ(first.store.load().nickName, "ann");
    EXPECT_EQ(
        first.store.loadNotes(),
        std::vector<std::string>{"The settings file " + userHivePath() +
                                 " is damaged: 2 line(s) could not be read and were left out; the file as "
                                 "it was is kept as " +
                                 userHivePath() + ".damaged."});
    // The copy must match byte for byte, unreadable lines included, so that something could still
    // be recovered by hand.
    EXPECT_EQ(readFile(userHivePath() + ".damaged"), damaged);
    Start second(home());
    // The second start reads the hive that the first wrote back, which holds the good values
    // without the bad lines.
    EXPECT_EQ(second.store.load().nickName, "ann");
    EXPECT_TRUE(second.store.loadNotes().empty()) << "set aside once, sound afterwards";

    // Damages the hive a second time while the earlier copy still exists, so the new copy needs
    // another name: ".damaged-1".
    writeFile(userHivePath(), "not a hive\n");
    Start third(home());
    third.store.load();
    // An assertion, because the next line uses the first note and must not run when there is none.
    ASSERT_EQ(third.store.loadNotes().size(), 1u);
    EXPECT_TRUE(third.store.loadNotes()[0].ends_with("kept as " + userHivePath() + ".damaged-1."));
    EXPECT_EQ(readFile(userHivePath() + ".damaged"), damaged);

    std::filesystem::remove(userHivePath());
    // A folder cannot be read as a file, whatever the rights of the user running the test. Nothing
    // is set aside here; the note warns that changes cannot be saved.
    std::filesystem::create_directories(userHivePath()); // a folder in its place: nothing to read
    Start fourth(home());
    EXPECT_EQ(fourth.store.load().nickName, "");
    EXPECT_EQ(fourth.store.loadNotes(),
              std::vector<std::string>{"The settings file " + userHivePath() +
                                       " cannot be read: its settings are not in force and changes to them "
                                       "cannot be saved."});
}

// Stored values the setup sheet would refuse are refused when read as well, each with a sentence:
// an unknown privacy mode goes on refusing, as it was taken anyway; the others take their default.
TEST_F(ConfigStoreTest, StoredValuesTheSetupSheetWouldRefuseAreRefusedWithAWord)
{
    // One valid value, PortPrivacy, stands among the refused ones, to show that they do not affect
    // it.
    writeFile(userHivePath(), keyHeader + hexLine("ChatPrivacy", {7}) + hexLine("PortPrivacy", {1}) +
                                  "\"BaseDirectory\"=\"shared\"\n" + hexLine("ChatBeep", {9}));
    writeFile(machineHivePath(), keyHeader + hexLine("LocalIP", textBytes("10.0.0")));
    Start start(home());
    const Settings loaded = start.store.load();
    // The mode 7 becomes 3, the strictest, and not the default 2: a damaged value must not open
    // more than was meant.
    EXPECT_EQ(loaded.chatPrivacy, 3);
    EXPECT_EQ(loaded.portPrivacy, 1);
    // A relative path is refused, since what it names would depend on the folder the program was
    // started in.
    EXPECT_EQ(loaded.baseDirectory, home() + "/Public");
    EXPECT_EQ(loaded.chatBeep, 3);
    EXPECT_EQ(loaded.localIp, "");
    // One sentence for each refused value, with the value found, what is accepted and what is in
    // force instead. The accepted PortPrivacy has none.
    EXPECT_EQ(
        start.store.loadNotes(),
        (std::vector<std::string>{
            "The stored setting ChatPrivacy = 7 was refused (it takes 0 (allow all users), 1 (allow with "
            "password), 2 (query me) or 3 (do not allow)); 3 (Do not allow !) is in force.",
            "The stored setting BaseDirectory = shared was refused (it takes a full path, such as "
            "/home/ann/Shared, or nothing); " +
                home() + "/Public is in force.",
            "The stored setting ChatBeep = 9 was refused (it takes 0 to 3 (1: sound on a new chat line, +2: "
            "only when its room is in the background)); 3 is in force.",
            "The stored setting LocalIP = 10.0.0 was refused (it takes an IPv4 address such as "
            "192.168.1.20, or nothing for automatic detection); automatic detection is in force.",
        }));
}

TEST_F(ConfigStoreTest, StartupNetworksFromUserKeyElseMachineKeyElseLan)
{
    // Each network is two texts with closing zeros, then port numbers up to an FF; one more FF
    // ends the list. Here "srv", an empty text and the ports 3 and 7 come first, then two empty
    // texts and the port 12.
    const std::vector<std::uint8_t> userList = {'s', 'r', 'v', 0, 0, 3, 7, 0xFF, 0, 0, 12, 0xFF, 0xFF};
    const std::vector<std::uint8_t> machineList = {0, 0, 40, 0xFF, 0xFF};
    const std::vector<StartupNetwork> fromUser = {{"srv", "", {3, 7}}, {"", "", {12}}};
    const std::vector<StartupNetwork> fromMachine = {{"", "", {40}}};
    // One byte past the limit of 1000, so it is refused for its size before its contents matter.
    const std::vector<std::uint8_t> tooLong(1001, 0xFF);

    struct Case {
        const char* what;
        // Without a value the hive file is not made at all, which differs from a hive with an
        // empty list.
        std::optional<std::vector<std::uint8_t>> user, machine;
        std::vector<StartupNetwork> expected;
    };
    const std::vector<Case> cases = {
        {"neither key (a first start): the LAN with port 0", std::nullopt, std::nullopt, {{"", "", {0}}}},
        {"machine key only", std::nullopt, machineList, fromMachine},
        {"both: the user key counts", userList, machineList, fromUser},
        {"a user value past 1000 bytes counts as absent", tooLong, machineList, fromMachine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Hives of the row before would otherwise decide the result, above all the user one, which
        // comes first.
        std::filesystem::remove(userHivePath());
        std::filesystem::remove(machineHivePath());
        if (c.user) {
            writeFile(userHivePath(), keyHeader + hexLine("AutoInitPorts", *c.user));
        }
        if (c.machine) {
            writeFile(machineHivePath(), keyHeader + hexLine("AutoInitPorts", *c.machine));
        }
        EXPECT_EQ(Start(home()).store.readStartupNetworks(), c.expected);
    }
}

TEST_F(ConfigStoreTest, SavedStartupNetworksKeepTreeOrderWithoutPort255)
{
    // 255 is the FF that ends a list of ports in the stored form, so it cannot be written as a
    // port; it would cut the list short and drop the 7 after it. The order of networks and of the
    // other ports is kept.
    Start(home()).store.saveStartupNetworks({{"ovix.example.org", "", {3, 255, 7}}, {"", "", {12, 255}}});
    const std::vector<StartupNetwork> expected = {{"ovix.example.org", "", {3, 7}}, {"", "", {12}}};
    EXPECT_EQ(Start(home()).store.readStartupNetworks(), expected);
}

} // namespace
} // namespace veskar::app
