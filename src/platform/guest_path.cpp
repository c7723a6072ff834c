#include "platform/guest_path.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace veskar::platform {

UniqueFd::~UniqueFd()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = other.release();
    }
    return *this;
}

namespace {

bool g_forceWalk = false;
bool g_noOpenat2 = false; // learnt from the first ENOSYS

bool sameAsciiNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) {
            return false;
        }
    }
    return true;
}

GuestPathError errorFromErrno(int error)
{
    switch (error) {
    case ENOENT:
        return GuestPathError::NotFound;
    case ENOTDIR:
        return GuestPathError::NotFound;
    case EXDEV:
        return GuestPathError::Escapes; // RESOLVE_BENEATH caught a way out
    case ELOOP:
        return GuestPathError::Escapes; // O_NOFOLLOW met a symlink
    case ENAMETOOLONG:
        return GuestPathError::TooLong;
    default:
        return GuestPathError::Unreadable;
    }
}

// What the walk found: the root handle, the parent folder's handle and the on-disk names.
struct Located {
    UniqueFd root;
    UniqueFd parent;
    std::string rootText;
    std::vector<std::string> names;
    bool fileSystemRoot = false;

    std::string joined() const
    {
        std::string path;
        for (const auto& name : names) {
            if (!path.empty()) {
                path += '/';
            }
            path += name;
        }
        return path;
    }
};

// Opens relative (never empty, never absolute, no "..") beneath the root handle. With openat2
// symlinks that stay inside are followed and every way out fails; without it the caller walks.
int openBeneath(const Located& at, const std::string& relative, int flags)
{
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    how.resolve = RESOLVE_NO_MAGICLINKS | (at.fileSystemRoot ? RESOLVE_IN_ROOT : RESOLVE_BENEATH);
    const long fd = ::syscall(SYS_openat2, at.root.get(), relative.c_str(), &how, sizeof how);
    return static_cast<int>(fd);
}

bool useOpenat2()
{
    return !g_forceWalk && !g_noOpenat2;
}

// The entry of dir whose name equals wanted: the exact name when it exists, else the first entry
// that differs only in case.
std::optional<std::string> findEntry(int dir, const std::string& wanted, int& error)
{
    struct stat info {};
    if (::fstatat(dir, wanted.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        return wanted;
    }
    if (errno != ENOENT) {
        error = errno;
        return std::nullopt;
    }
    const int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        error = errno;
        return std::nullopt;
    }
    DIR* stream = ::fdopendir(listing);
    if (!stream) {
        error = errno;
        ::close(listing);
        return std::nullopt;
    }
    std::optional<std::string> found;
    while (const dirent* entry = ::readdir(stream)) {
        const std::string_view name(entry->d_name);
        if (name != "." && name != ".." && sameAsciiNoCase(name, wanted)) {
            found = std::string(name);
            break;
        }
    }
    ::closedir(stream);
    error = ENOENT;
    return found;
}

// An absolute guest path ("\\" or "/" separated) that names rootText or lies beneath it, as the
// part below rootText; compared without regard to ASCII case, as the peer's paths are.
std::optional<std::string> pathBelowRoot(const std::string& rootText, std::string_view guestPath)
{
    std::string path(guestPath);
    std::replace(path.begin(), path.end(), '\\', '/');
    std::size_t rest = 0;
    if (rootText != "/") {
        auto same = [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        };
        if (path.size() < rootText.size() ||
            !std::equal(rootText.begin(), rootText.end(), path.begin(), same)) {
            return std::nullopt;
        }
        if (path.size() > rootText.size() && path[rootText.size()] != '/') {
            return std::nullopt; // "/shared2" is not below "/shared"
        }
        rest = rootText.size();
    }
    rest = std::min(path.find_first_not_of('/', rest), path.size());
    return path.substr(rest);
}

GuestResult<Located> locate(std::string_view root, std::string_view guestPath, std::size_t charsMax)
{
    GuestResult<Located> result;
    if (guestPath.size() > charsMax) {
        result.error = GuestPathError::TooLong;
        return result;
    }
    Located at;
    at.rootText = root.empty() ? std::string("/") : std::string(root);
    while (at.rootText.size() > 1 && at.rootText.back() == '/') {
        at.rootText.pop_back();
    }
    // A peer resuming a transfer names the file by the full path this machine gave it: an
    // absolute path is taken as what it says below the root, and refused anywhere else.
    std::string belowRoot;
    if (!guestPath.empty() && (guestPath.front() == '\\' || guestPath.front() == '/')) {
        auto below = pathBelowRoot(at.rootText, guestPath);
        if (!below) {
            result.error = GuestPathError::Escapes;
            return result;
        }
        belowRoot = std::move(*below);
        guestPath = belowRoot;
    }
    auto parts = GuestPath::components(guestPath);
    if (!parts) {
        result.error = GuestPathError::Escapes;
        return result;
    }
    at.fileSystemRoot = at.rootText == "/";
    at.root = UniqueFd(::open(at.rootText.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!at.root.valid()) {
        result.error = GuestPathError::RootMissing;
        return result;
    }
    at.parent = UniqueFd(::fcntl(at.root.get(), F_DUPFD_CLOEXEC, 0));

    for (std::size_t i = 0; i < parts->size(); ++i) {
        int error = 0;
        auto name = findEntry(at.parent.get(), (*parts)[i], error);
        if (!name) {
            result.error = errorFromErrno(error);
            return result;
        }
        at.names.push_back(*name);
        if (i + 1 == parts->size()) {
            break;
        }
        int next = -1;
        if (useOpenat2()) {
            next = openBeneath(at, at.joined(), O_PATH | O_DIRECTORY);
            if (next < 0 && errno == ENOSYS) {
                g_noOpenat2 = true;
            }
        }
        if (!useOpenat2()) {
            struct stat info {};
            if (::fstatat(at.parent.get(), name->c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(info.st_mode)) {
                result.error = GuestPathError::Escapes; // the walk follows no symlink at all
                return result;
            }
            next = ::openat(at.parent.get(), name->c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            result.error = errorFromErrno(errno);
            return result;
        }
        at.parent = UniqueFd(next);
    }

    const std::string relative = at.joined();
    const std::size_t localChars = at.rootText.size() + (at.fileSystemRoot ? 0 : 1) + relative.size();
    if (localChars > charsMax) {
        result.error = GuestPathError::TooLong;
        return result;
    }
    result.value = std::move(at);
    return result;
}

// Opens what the walk found with the given flags.
int openFound(const Located& at, int flags)
{
    if (at.names.empty()) {
        return ::openat(at.root.get(), ".", flags | O_CLOEXEC);
    }
    if (useOpenat2()) {
        const int fd = openBeneath(at, at.joined(), flags);
        if (fd >= 0 || errno != ENOSYS) {
            return fd;
        }
        g_noOpenat2 = true;
    }
    // The walk has no openat2 to keep a symlink inside, so it follows none at all.
    return ::openat(at.parent.get(), at.names.back().c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

std::optional<std::vector<std::string>> GuestPath::components(std::string_view guestPath)
{
    if (!guestPath.empty() && (guestPath.front() == '\\' || guestPath.front() == '/')) {
        return std::nullopt; // absolute (or a share name): only paths below the root are taken
    }
    if (guestPath.size() >= 2 && guestPath[1] == ':') {
        return std::nullopt; // a drive prefix, with or without a separator after it
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= guestPath.size()) {
        std::size_t end = guestPath.find_first_of("\\/", start);
        if (end == std::string_view::npos) {
            end = guestPath.size();
        }
        const std::string_view part = guestPath.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) {
                return std::nullopt;
            }
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            if (part.find('\0') != std::string_view::npos) {
                return std::nullopt;
            }
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    return parts;
}

GuestResult<GuestEntry> GuestPath::resolve(std::string_view root, std::string_view guestPath,
                                           std::size_t charsMax)
{
    GuestResult<GuestEntry> result;
    auto found = locate(root, guestPath, charsMax);
    if (!found) {
        result.error = found.error;
        return result;
    }
    const Located& at = *found.value;
    UniqueFd handle(openFound(at, O_PATH));
    if (!handle.valid()) {
        result.error = errorFromErrno(errno);
        return result;
    }
    struct stat info {};
    if (::fstat(handle.get(), &info) != 0) {
        result.error = GuestPathError::Unreadable;
        return result;
    }
    if (S_ISLNK(info.st_mode)) {
        result.error = GuestPathError::Escapes; // only the walk can end on one, and it follows none
        return result;
    }
    GuestEntry entry;
    entry.handle = std::move(handle);
    entry.relative = at.joined();
    entry.localPath = at.rootText;
    if (!entry.relative.empty()) {
        entry.localPath += at.fileSystemRoot ? entry.relative : "/" + entry.relative;
    }
    if (at.names.empty()) {
        entry.folder = at.rootText;
    } else {
        entry.name = at.names.back();
        entry.folder = entry.localPath.substr(0, entry.localPath.size() - entry.name.size());
        if (entry.folder.size() > 1 && entry.folder.back() == '/') {
            entry.folder.pop_back();
        }
    }
    entry.isDirectory = S_ISDIR(info.st_mode);
    entry.sizeBytes = static_cast<std::uint64_t>(info.st_size);
    result.value = std::move(entry);
    return result;
}

GuestResult<UniqueFd> GuestPath::openFile(std::string_view root, std::string_view guestPath,
                                          std::size_t charsMax)
{
    GuestResult<UniqueFd> result;
    auto found = locate(root, guestPath, charsMax);
    if (!found) {
        result.error = found.error;
        return result;
    }
    if (found.value->names.empty()) {
        result.error = GuestPathError::NotAFile;
        return result;
    }
    // Non-blocking so that a FIFO cannot stall the loop in open(); checked to be a file below.
    UniqueFd fd(openFound(*found.value, O_RDONLY | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) {
        result.error = errno == EISDIR ? GuestPathError::NotAFile : errorFromErrno(errno);
        return result;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        result.error = GuestPathError::NotAFile;
        return result;
    }
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    }
    result.value = std::move(fd);
    return result;
}

GuestResult<UniqueFd> GuestPath::openDirectory(std::string_view root, std::string_view guestPath,
                                               std::size_t charsMax)
{
    GuestResult<UniqueFd> result;
    auto found = locate(root, guestPath, charsMax);
    if (!found) {
        result.error = found.error;
        return result;
    }
    UniqueFd fd(openFound(*found.value, O_RDONLY | O_DIRECTORY));
    if (!fd.valid()) {
        result.error = errno == ENOTDIR ? GuestPathError::NotAFolder : errorFromErrno(errno);
        return result;
    }
    result.value = std::move(fd);
    return result;
}

void GuestPath::forceComponentWalk(bool on)
{
    g_forceWalk = on;
}

} // namespace veskar::platform
