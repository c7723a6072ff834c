#include "platform/secret_store.h"

#include "platform/hive_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veskar::platform {

namespace {

constexpr std::array<std::uint8_t, SecretStore::prefixBytes> sealedPrefix = {0x00, 'V', 'S', 'K', 'P', '1'};
constexpr mode_t keyFileMode = 0600;
constexpr mode_t keyFolderMode = 0700;
constexpr mode_t groupOtherBits = 077;

// The header gives these sizes as plain numbers; a mismatch with libsodium must stop the build,
// because seal() and reveal() compute buffer offsets from them.
static_assert(SecretStore::nonceBytes == crypto_secretbox_NONCEBYTES);
static_assert(SecretStore::tagBytes == crypto_secretbox_MACBYTES);
static_assert(SecretStore::keyBytes == crypto_secretbox_KEYBYTES);

// "/a/key" gives "/a", "/key" gives "/" and a bare "key" gives ".", so the result is never empty.
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// write() may take fewer bytes than asked: if 20 of 32 go out, the next turn sends the remaining
// 12. A result of 0 counts as failure, so the loop cannot spin.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool readAll(int fd, std::uint8_t* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // 0 is the end of the file: it holds fewer bytes than the caller asked for.
        if (got <= 0) {
            return false;
        }
        data += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// The crypto library is opened when the first secret is met, not linked: most runs never meet one,
// and a linked library is mapped and readied by every start, the console's and the desktop's.
struct Crypto {
    decltype(&randombytes_buf) random = nullptr;
    decltype(&crypto_secretbox_easy) seal = nullptr;
    decltype(&crypto_secretbox_open_easy) open = nullptr;
};

// The library's functions, or null when it cannot be opened or readied: no secret is then sealed
// or opened, as when the key cannot be read.
const Crypto* crypto()
{
    static const Crypto loaded = [] {
        void* library = ::dlopen(VESKAR_CRYPTO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            return Crypto{};
        }
        const auto init = reinterpret_cast<decltype(&sodium_init)>(::dlsym(library, "sodium_init"));
        Crypto found{
            .random = reinterpret_cast<decltype(&randombytes_buf)>(::dlsym(library, "randombytes_buf")),
            .seal =
                reinterpret_cast<decltype(&crypto_secretbox_easy)>(::dlsym(library, "crypto_secretbox_easy")),
            .open = reinterpret_cast<decltype(&crypto_secretbox_open_easy)>(
                ::dlsym(library, "crypto_secretbox_open_easy")),
        };
        if (init == nullptr || found.random == nullptr || found.seal == nullptr || found.open == nullptr ||
            init() < 0) {
            return Crypto{};
        }
        return found;
    }();
    return loaded.seal != nullptr ? &loaded : nullptr;
}

// Key bytes cleared so that no later read of freed memory finds them.
void wipe(void* data, std::size_t size)
{
    ::explicit_bzero(data, size);
}

// Syncing the folder makes the new file name itself last through a crash, which fsync() on the
// file does not promise. It is a best effort: the key is already in place, so a failure is not
// reported.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

SecretStore::SecretStore(std::string keyPath) : m_keyPath(std::move(keyPath)) {}

SecretStore::~SecretStore()
{
    if (m_writeKey) {
        wipe(m_writeKey->data(), m_writeKey->size());
    }
    for (Key& key : m_readKeys) {
        wipe(key.data(), key.size());
    }
}

// 46 bytes (6 + 24 + 16) is a sealed empty text, the shortest sealed form. The size is tested
// first so that std::equal cannot read past a short value.
bool SecretStore::isSealed(std::span<const std::uint8_t> stored)
{
    return stored.size() >= sealedOverheadBytes &&
           std::equal(sealedPrefix.begin(), sealedPrefix.end(), stored.begin());
}

void SecretStore::loadKey()
{
    if (m_state != KeyState::Unknown) {
        return;
    }
    // The library is opened and readied on the first secret, not at start: most runs never meet
    // one, and its start-up (processor checks, the random source) would otherwise be paid by all.
    if (crypto() == nullptr) {
        m_state = KeyState::Refused;
        return;
    }
    const int fd = ::open(m_keyPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A symbolic link or an unreadable file is not a key this user made for himself.
        m_state = errno == ENOENT ? KeyState::Missing : KeyState::Refused;
        return;
    }
    struct stat info {};
    Key key{};
    const bool statOk = ::fstat(fd, &info) == 0;
    const bool ours = statOk && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    const bool complete =
        ours && info.st_size == static_cast<off_t>(keyBytes) && readAll(fd, key.data(), key.size());
    ::close(fd);
    if (!ours) {
        m_state = KeyState::Refused;
        return;
    }
    if (!complete) {
        // Ours but damaged (a cut write, an edit): it opens nothing, so a fresh one takes its place.
        wipe(key.data(), key.size());
        m_writeKey = createKeyFile(true);
        m_state = m_writeKey ? KeyState::Ready : KeyState::Refused;
        if (m_writeKey) {
            m_readKeys.push_back(*m_writeKey);
        }
        return;
    }
    m_readKeys.push_back(key);
    m_state = KeyState::Ready;
    if ((info.st_mode & groupOtherBits) == 0) {
        m_writeKey = key;
        wipe(key.data(), key.size());
        return;
    }
    // Others could have read it: keep it for opening what it sealed, seal from now on with a new one.
    m_writeKey = createKeyFile(true);
    if (m_writeKey) {
        m_readKeys.push_back(*m_writeKey);
        m_keyReplaced = true;
    } else {
        m_writeKey = key;
    }
    wipe(key.data(), key.size());
}

std::optional<SecretStore::Key> SecretStore::createKeyFile(bool replace)
{
    const std::string folder = folderOf(m_keyPath);
    if (!makeFolders(folder, keyFolderMode)) {
        return std::nullopt;
    }
    const std::string temp = m_keyPath + ".new." + std::to_string(::getpid());
    ::unlink(temp.c_str()); // a leftover of an earlier run that stopped half way
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, keyFileMode);
    if (fd < 0) {
        return std::nullopt;
    }
    Key key{};
    crypto()->random(key.data(), key.size());
    const bool written =
        ::fchmod(fd, keyFileMode) == 0 && writeAll(fd, key.data(), key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    bool placed = false;
    if (written) {
        // A first key goes in with link(), which fails when another process made one meanwhile:
        // both would otherwise seal under keys that only one of them kept.
        placed = replace ? ::rename(temp.c_str(), m_keyPath.c_str()) == 0
                         : ::link(temp.c_str(), m_keyPath.c_str()) == 0;
    }
    ::unlink(temp.c_str());
    if (!placed) {
        wipe(key.data(), key.size());
        return std::nullopt;
    }
    syncFolder(folder);
    return key;
}

bool SecretStore::ensureWriteKey()
{
    loadKey();
    if (m_writeKey) {
        return true;
    }
    if (m_state != KeyState::Missing) {
        return false;
    }
    m_writeKey = createKeyFile(false);
    if (m_writeKey) {
        m_readKeys.push_back(*m_writeKey);
        m_state = KeyState::Ready;
        return true;
    }
    // Another process may have made the key first: use that one.
    m_state = KeyState::Unknown;
    loadKey();
    return m_writeKey.has_value();
}

std::optional<std::vector<std::uint8_t>> SecretStore::seal(std::string_view text)
{
    if (text.size() > secretBytesMax || !ensureWriteKey()) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> sealed(sealedOverheadBytes + text.size());
    std::copy(sealedPrefix.begin(), sealedPrefix.end(), sealed.begin());
    std::uint8_t* nonce = sealed.data() + prefixBytes;
    crypto()->random(nonce, nonceBytes);
    crypto()->seal(nonce + nonceBytes, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                   nonce, m_writeKey->data());
    return sealed;
}

SecretStore::Revealed SecretStore::reveal(std::span<const std::uint8_t> stored)
{
    Revealed revealed;
    if (stored.empty()) {
        return revealed;
    }
    if (!isSealed(stored)) {
        const auto end = std::find(stored.begin(), stored.end(), std::uint8_t{0});
        revealed.text.assign(stored.begin(), end);
        revealed.form = Form::Plain;
        return revealed;
    }
    revealed.form = Form::Unreadable;
    if (stored.size() - sealedOverheadBytes > secretBytesMax) {
        return revealed;
    }
    if (stored.size() == sealedOverheadBytes) {
        // A sealed empty text (every password left unset is stored so): whichever key opened it,
        // it could only give the empty text, so no key is read and the library is not readied.
        revealed.form = Form::Sealed;
        return revealed;
    }
    loadKey();
    const std::uint8_t* nonce = stored.data() + prefixBytes;
    const std::uint8_t* cipher = nonce + nonceBytes;
    const std::size_t cipherBytes = stored.size() - prefixBytes - nonceBytes;
    std::vector<std::uint8_t> plain(cipherBytes - tagBytes);
    for (const Key& key : m_readKeys) {
        if (crypto()->open(plain.data(), cipher, cipherBytes, nonce, key.data()) == 0) {
            revealed.text.assign(plain.begin(), plain.end());
            revealed.form = Form::Sealed;
            break;
        }
    }
    wipe(plain.data(), plain.size());
    return revealed;
}

} // namespace veskar::platform
