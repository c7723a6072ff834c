#include "platform/file_copy.h"

#include "platform/guest_path.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace veskar::platform {

namespace {

constexpr std::size_t copyBufferBytes = 64 * 1024;

bool writeAll(int fd, const char* data, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, data, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

bool copyData(int from, int to)
{
    std::vector<char> buffer(copyBufferBytes);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (!writeAll(to, buffer.data(), static_cast<std::size_t>(got))) {
            return false;
        }
    }
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The process's file-creation mask, read without changing it (umask() would, for a moment, for
// every thread).
mode_t creationMask()
{
    constexpr mode_t usualMask = 022;
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr) {
        return usualMask;
    }
    mode_t mask = usualMask;
    std::array<char, 256> line{};
    while (std::fgets(line.data(), static_cast<int>(line.size()), status) != nullptr) {
        unsigned value = 0;
        if (std::sscanf(line.data(), "Umask: %o", &value) == 1) {
            mask = static_cast<mode_t>(value);
            break;
        }
    }
    std::fclose(status);
    return mask;
}

} // namespace

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool copyFileReplacing(const std::string& source, const std::string& target)
{
    if (source.empty() || target.empty() || sameFile(source, target)) {
        return false;
    }
    UniqueFd from(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (!from.valid() || ::fstat(from.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    std::string temporary = folderOf(target) + "/.veskar-copy-XXXXXX";
    UniqueFd to(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!to.valid()) {
        return false;
    }
    // The copy gets the source's permission bits as the user's file-creation mask allows them.
    const mode_t mask = creationMask();
    const bool copied = copyData(from.get(), to.get()) &&
                        ::fchmod(to.get(), info.st_mode & ~mask & (S_IRWXU | S_IRWXG | S_IRWXO)) == 0 &&
                        ::fsync(to.get()) == 0;
    const int toFd = to.release();
    const bool closed = ::close(toFd) == 0;
    if (!copied || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace veskar::platform
