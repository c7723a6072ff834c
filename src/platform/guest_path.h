#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::platform {

// An owned file descriptor; closed when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd = -1;
};

// Why a path from another user was not resolved.
enum class GuestPathError : std::uint8_t {
    TooLong,     // the path, or the local path it names, is longer than allowed
    Escapes,     // "..", an absolute path, a drive prefix or a symlink would leave the root
    NotFound,    // a component does not exist (in any spelling)
    NotAFile,    // a folder where a file was wanted, or something that is neither
    NotAFolder,  // a file where a folder was wanted
    RootMissing, // the root folder itself cannot be opened
    Unreadable,  // it exists but cannot be opened
};

// A resolved path beneath the root: an O_PATH handle pinned to what was found, and the names it
// has on disk.
struct GuestEntry {
    UniqueFd handle;       // O_PATH, for fstat; not for reading
    std::string localPath; // the root, then the components as stored on disk, "/"-separated
    std::string relative;  // the components as stored on disk below the root, "/"-separated
    std::string folder;    // localPath without its last component (the root for the root)
    std::string name;      // the last component as stored on disk (empty for the root itself)
    bool isDirectory = false;
    std::uint64_t sizeBytes = 0;
};

template <class T> struct GuestResult {
    std::optional<T> value;
    GuestPathError error = GuestPathError::NotFound;

    explicit operator bool() const { return value.has_value(); }
};

// Paths that other users send name files beneath this machine's "Root folder for guests". They
// come in the peer's style ("\" separators, names in any case), so they are mapped onto the local
// file system here, and whatever they say they can never reach outside the root: ".." is resolved
// lexically and may not climb above the root, an absolute path is taken only when it names the
// root or lies beneath it (a peer resuming a transfer names the file by the full path this machine
// gave it), drive prefixes are refused, and the files are opened from a handle on the root with
// openat2(RESOLVE_BENEATH), or, where the kernel lacks it, by a walk that refuses every symlink. An
// empty root is the root of the file system. Texts are local (UTF-8); the caller converts them from the
// wire's code page.
class GuestPath {
public:
    // The longest guest path accepted, and the longest local path it may name, for fetching and
    // for the first check of a run; a run itself allows a longer local path.
    static constexpr std::size_t pathCharsMax = 400;
    static constexpr std::size_t runPathCharsMax = 500;

    // Splits a guest path into its components: "\" and "/" both separate, empty and "." parts go,
    // ".." takes back one part. Nothing when it is absolute (the look-ups below take the part of
    // an absolute path beneath the root first), has a drive prefix, or climbs above the root.
    static std::optional<std::vector<std::string>> components(std::string_view guestPath);

    // Finds what the path names beneath root, mapping each component onto the spelling on disk
    // when the exact name is missing (compared without regard to ASCII case).
    static GuestResult<GuestEntry> resolve(std::string_view root, std::string_view guestPath,
                                           std::size_t charsMax = pathCharsMax);
    // A regular file opened for reading (never blocking on a FIFO or device: those are refused).
    static GuestResult<UniqueFd> openFile(std::string_view root, std::string_view guestPath,
                                          std::size_t charsMax = pathCharsMax);
    // A folder opened for listing.
    static GuestResult<UniqueFd> openDirectory(std::string_view root, std::string_view guestPath,
                                               std::size_t charsMax = pathCharsMax);

    // For tests: act as if the kernel had no openat2, to exercise the component walk.
    static void forceComponentWalk(bool on);
};

} // namespace veskar::platform
