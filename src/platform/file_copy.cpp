/*
 * Copies a regular file by streaming its bytes into a temporary file that replaceFileAtomically
 * then puts in the target's place. copyFileReplacing checks and opens the source, derives the new
 * permission bits and passes copyData as the writer callback. A false from that callback makes the
 * whole replacement fail, so a short copy does not reach the target's name.
 */
#include "platform/file_copy.h"

#include "platform/guest_path.h"
#include "platform/hive_file.h"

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

// Reads from until its end and writes it all to to.
bool copyData(int from, int to)
{
    std::vector<char> buffer(copyBufferBytes);
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means end of file and counts as success, so an empty source gives an empty copy; a
        // negative result is a real error.
        if (got <= 0) {
            return got == 0;
        }
        // write() may take less than asked: with 65536 bytes read and 40000 taken, the next round
        // writes 25536 from offset 40000.
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = ::write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return false;
            }
            done += written;
        }
    }
}

// The process's file-creation mask, read without changing it (umask() would, for a moment, for
// every thread).
mode_t creationMask()
{
    // Stays the answer when /proc cannot be opened or has no Umask line.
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
    // Asking the open descriptor, not the path, ties type and mode to the very file that is read.
    if (!from.valid() || ::fstat(from.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    // The copy gets the source's permission bits as the user's file-creation mask allows them.
    const mode_t mode = info.st_mode & ~creationMask() & (S_IRWXU | S_IRWXG | S_IRWXO);
    // A source of 04755 under a mask of 027 gives 0750, as the set-user-ID bit lies outside the
    // three permission groups.
    return replaceFileAtomically(
        target, [&from](int to) { return copyData(from.get(), to); }, mode);
}

} // namespace veskar::platform
