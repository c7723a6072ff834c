#include "app/single_instance.h"

#include "platform/hive_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace veskar::app {

namespace {

constexpr mode_t privateFolderMode = 0700;
constexpr mode_t privateFileMode = 0600;
constexpr mode_t groupOtherBits = 077;
constexpr mode_t groupOtherWriteBits = 022;

std::string parentOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::optional<sockaddr_un> socketAddress(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        return std::nullopt;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return address;
}

} // namespace

SingleInstance::SingleInstance(std::string runtimeDir)
    : m_runtimeDir(std::move(runtimeDir)), m_socketPath(m_runtimeDir + "/" + std::string(socketFileName))
{
}

SingleInstance::~SingleInstance()
{
    if (m_socketFd >= 0) {
        ::close(m_socketFd);
        // Still under the lock, so the file is ours and no later instance has bound it yet.
        ::unlink(m_socketPath.c_str());
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
    }
}

bool SingleInstance::prepareFolder() const
{
    if (!platform::makeFolders(m_runtimeDir, privateFolderMode)) {
        return false;
    }
    // Another user who could swap the folder could also answer in our name: its parent must be
    // ours or the system's, and not open to others unless sticky (like /tmp).
    struct stat parent {};
    if (::lstat(parentOf(m_runtimeDir).c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode) ||
        (parent.st_uid != ::geteuid() && parent.st_uid != 0) ||
        ((parent.st_mode & groupOtherWriteBits) != 0 && (parent.st_mode & S_ISVTX) == 0)) {
        return false;
    }
    struct stat folder {};
    if (::lstat(m_runtimeDir.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) ||
        folder.st_uid != ::geteuid()) {
        return false;
    }
    // Ours but open to others: close it; what others may have left in it is checked on use.
    if ((folder.st_mode & groupOtherBits) != 0 && ::chmod(m_runtimeDir.c_str(), privateFolderMode) != 0) {
        return false;
    }
    return true;
}

SingleInstance::Role SingleInstance::start()
{
    if (!prepareFolder()) {
        return m_role = Role::Unguarded;
    }
    const std::string lockPath = m_runtimeDir + "/" + std::string(lockFileName);
    const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, privateFileMode);
    struct stat info {};
    if (lockFd < 0) {
        return m_role = Role::Unguarded;
    }
    if (::fstat(lockFd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(lockFd);
        return m_role = Role::Unguarded;
    }
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(lockFd);
        if (!held) {
            return m_role = Role::Unguarded;
        }
        askToShow();
        return m_role = Role::Secondary;
    }
    m_lockFd = lockFd;
    // Holding the lock without a socket still keeps a second instance from running.
    listen();
    return m_role = Role::Primary;
}

bool SingleInstance::listen()
{
    const std::optional<sockaddr_un> address = socketAddress(m_socketPath);
    if (!address) {
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // Whatever lies there was left by an earlier run: the lock is ours, so nobody listens on it.
    ::unlink(m_socketPath.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        ::close(fd);
        return false;
    }
    m_socketFd = fd;
    return true;
}

void SingleInstance::askToShow()
{
    const std::optional<sockaddr_un> address = socketAddress(m_socketPath);
    if (!address) {
        return;
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    for (int attempt = 0; attempt < connectRetryCount; ++attempt) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
            m_showDelivered = ::send(fd, showRequest.data(), showRequest.size(), MSG_NOSIGNAL) ==
                              static_cast<ssize_t>(showRequest.size());
            break;
        }
        if (errno != ENOENT && errno != ECONNREFUSED) {
            break;
        }
        ::poll(nullptr, 0, connectRetryIntervalMs);
    }
    ::close(fd);
}

void SingleInstance::handlePending()
{
    if (m_socketFd < 0) {
        return;
    }
    for (std::size_t taken = 0; taken < requestsPerCallMax; ++taken) {
        char request[requestBytesMax];
        const ssize_t got = ::recv(m_socketFd, request, sizeof request, MSG_DONTWAIT);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return;
        }
        const std::string_view text(request, static_cast<std::size_t>(got));
        if (text == showRequest && m_onShow) {
            m_onShow();
        }
    }
}

} // namespace veskar::app
