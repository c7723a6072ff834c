#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::platform {

// Per-user protection of stored secrets (the passwords of the permission table). A secret is
// sealed with a random key that only this user can read, kept in a 0600 file beside the user's
// hive; the hive then holds only the sealed form.
//
// Sealed form: the 6-byte prefix 00 'V' 'S' 'K' 'P' '1', a 24-byte nonce, then the ciphertext with
// its 16-byte tag. The leading zero byte means that anything reading the value as zero-terminated
// text sees an empty password, never the sealed bytes, and that no plain text value can be taken
// for a sealed one.
//
// The key file must be a regular file owned by this user with no access for group or others.
// One that is not owned by this user is never used nor touched (sealing fails, sealed values do
// not open). One that is ours but readable or writable by others is treated as exposed: it still
// opens what it sealed, so nothing stored is lost, but a fresh key replaces it for everything
// sealed from now on, and keyReplaced() tells the owner of the values to seal them again.
class SecretStore {
public:
    static constexpr std::size_t keyBytes = 32;
    static constexpr std::size_t prefixBytes = 6;
    static constexpr std::size_t nonceBytes = 24;
    static constexpr std::size_t tagBytes = 16;
    static constexpr std::size_t sealedOverheadBytes = prefixBytes + nonceBytes + tagBytes;
    // Secrets are short; a larger stored value is not something this store wrote.
    static constexpr std::size_t secretBytesMax = 64 * 1024;

    enum class Form {
        Empty,      // no bytes at all
        Plain,      // zero-terminated text (or text without its zero), not sealed
        Sealed,     // sealed and opened
        Unreadable, // sealed, but no key opens it (the key file was lost or replaced)
    };
    struct Revealed {
        std::string text;
        Form form = Form::Empty;
    };

    explicit SecretStore(std::string keyPath);
    ~SecretStore();
    SecretStore(const SecretStore&) = delete;
    SecretStore& operator=(const SecretStore&) = delete;

    const std::string& keyPath() const { return m_keyPath; }

    static bool isSealed(std::span<const std::uint8_t> stored);

    // The sealed form of text; nullopt when no usable key exists or can be made. The caller then
    // stores nothing: a secret never goes to disk in the clear.
    std::optional<std::vector<std::uint8_t>> seal(std::string_view text);
    // Reads a stored value: sealed forms are opened, anything else is taken as plain text up to
    // its first zero byte.
    Revealed reveal(std::span<const std::uint8_t> stored);

    // True once an exposed key file has been replaced by this store; values sealed under the old
    // key should be sealed again now, while the old key is still in memory.
    bool keyReplaced() const { return m_keyReplaced; }

private:
    using Key = std::array<std::uint8_t, keyBytes>;

    enum class KeyState { Unknown, Ready, Missing, Refused };

    // Reads the key file when it has not been read yet.
    void loadKey();
    // Makes a key for sealing when there is none yet.
    bool ensureWriteKey();
    std::optional<Key> createKeyFile(bool replace);

    std::string m_keyPath;
    KeyState m_state = KeyState::Unknown;
    std::optional<Key> m_writeKey;
    std::vector<Key> m_readKeys;
    bool m_keyReplaced = false;
};

} // namespace veskar::platform
