/*
 * Stores a reception on disk so that it can be resumed. Each partial file starts with a
 * length-prefixed header that identifies the transfer, and the received bytes follow it. openFor
 * finds a file with a matching header or creates a numbered one, append and flush add data through
 * a memory buffer, and copyOut writes the finished data, without the header, to a new file. All
 * positions are counted from m_dataStart, and m_stored includes bytes still waiting in m_pending.
 */
#include "files/partial_file.h"

#include "platform/byte_io.h"
#include "platform/code_page.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace veskar::files {

namespace {

constexpr std::size_t headerFixedBytes = 10; // the size, five NULs and the port number
constexpr mode_t newFileMode = 0644;

bool sameWireText(const std::string& a, const std::string& b)
{
    return platform::CodePage::windows1252().equalNoCase(a, b);
}

// Writes at an explicit position, so the descriptor's own offset plays no part. A short write
// moves both the data and the position forward and the loop goes on; a write of zero bytes counts
// as failure, or the loop might never end.
bool writeAll(int fd, std::span<const std::uint8_t> data, off_t at)
{
    while (!data.empty()) {
        const ssize_t written = ::pwrite(fd, data.data(), data.size(), at);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data = data.subspan(static_cast<std::size_t>(written));
        at += written;
    }
    return true;
}

// Reads until count bytes or the end of the file; the number read, or -1 on an error.
ssize_t readUpTo(int fd, std::span<std::uint8_t> out, off_t at)
{
    std::size_t total = 0;
    while (total < out.size()) {
        const ssize_t got =
            ::pread(fd, out.data() + total, out.size() - total, at + static_cast<off_t>(total));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(total);
}

std::optional<ParsedHeader> readHeaderFrom(int fd)
{
    // The longest valid header takes 2 + 4999 bytes, so this buffer holds any of them. It is cut
    // to what was really read, otherwise the zero fill after a short file would pass for header
    // bytes.
    std::vector<std::uint8_t> start(PartialHeader::lengthFieldBytes + PartialHeader::lengthBytesMax);
    const ssize_t got = readUpTo(fd, start, 0);
    if (got < 0) {
        return std::nullopt;
    }
    start.resize(static_cast<std::size_t>(got));
    return parsePartialHeader(start);
}

std::uint64_t fileLength(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

} // namespace

std::optional<std::vector<std::uint8_t>> PartialHeader::encode() const
{
    // The length leaves out its own two bytes. With the file name "a.txt" and the other texts
    // empty it is 10 + 5 = 15, and the encoded header takes 17 bytes.
    const std::size_t length = headerFixedBytes + fileName.size() + folder.size() + peerNick.size() +
                               peerWorkstation.size() + networkName.size();
    // The same limit as in parsePartialHeader, so whatever is written here can be found again; it
    // also keeps the length within the 16-bit field.
    if (length >= lengthBytesMax) {
        return std::nullopt;
    }
    platform::ByteBuffer out;
    out.u16(static_cast<std::uint16_t>(length));
    out.u32(fileSize);
    out.cString(fileName);
    out.cString(folder);
    out.cString(peerNick);
    out.cString(peerWorkstation);
    out.u8(portNumber);
    out.cString(networkName);
    return out.take();
}

std::optional<ParsedHeader> parsePartialHeader(std::span<const std::uint8_t> fileStart)
{
    platform::ByteReader lengthField(fileStart);
    const std::uint16_t length = lengthField.u16();
    if (!lengthField.ok() || length >= PartialHeader::lengthBytesMax ||
        fileStart.size() < PartialHeader::lengthFieldBytes + length) {
        return std::nullopt;
    }
    // The reader sees the header bytes alone, so a text without its NUL cannot run on into the
    // file data behind it.
    platform::ByteReader in(fileStart.subspan(PartialHeader::lengthFieldBytes, length));
    ParsedHeader parsed;
    PartialHeader& h = parsed.header;
    h.fileSize = in.u32();
    auto fileName = in.cString();
    auto folder = in.cString();
    auto peerNick = in.cString();
    auto peerWorkstation = in.cString();
    h.portNumber = in.u8();
    auto networkName = in.cString();
    // Bytes left over mean that the length and the texts disagree, and the data start derived from
    // that length could not be relied on.
    if (!in.ok() || !fileName || !folder || !peerNick || !peerWorkstation || !networkName ||
        in.remaining() != 0) {
        return std::nullopt;
    }
    h.fileName = std::move(*fileName);
    h.folder = std::move(*folder);
    h.peerNick = std::move(*peerNick);
    h.peerWorkstation = std::move(*peerWorkstation);
    h.networkName = std::move(*networkName);
    parsed.totalBytes = PartialHeader::lengthFieldBytes + length;
    return parsed;
}

std::string partialFileName(int number)
{
    std::array<char, 32> name{};
    std::snprintf(name.data(), name.size(), "file%03i.Veskar", number);
    return name.data();
}

bool matchesPartialPattern(const std::string& name)
{
    constexpr std::string_view prefix = "file";
    constexpr std::string_view suffix = ".Veskar";
    // Keeps prefix and suffix from overlapping and the subtraction below from wrapping around.
    // Eleven characters are enough: "file.Veskar" matches with nothing in between.
    if (name.size() < prefix.size() + suffix.size()) {
        return false;
    }
    const auto& page = platform::CodePage::windows1252();
    return page.equalNoCase(name.substr(0, prefix.size()), prefix) &&
           page.equalNoCase(name.substr(name.size() - suffix.size()), suffix);
}

// Looks for a file to resume before creating one, and takes the first match in directory order.
// Nick, port number and network name are not compared, so a peer who changed nick can still
// resume.
PartialFile PartialFile::openFor(const std::string& downloadsFolder, const PartialHeader& header,
                                 const std::function<bool(const std::string& path)>& inUse)
{
    PartialFile result;
    std::error_code ignored;
    // A failure here needs no handling of its own: without the folder, the opens below fail too
    // and the result stays invalid.
    std::filesystem::create_directories(downloadsFolder, ignored);

    if (DIR* dir = ::opendir(downloadsFolder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (!matchesPartialPattern(name)) {
                continue;
            }
            const std::string path = downloadsFolder + "/" + name;
            if (inUse && inUse(path)) {
                continue; // two receptions writing one partial file would ruin it
            }
            // The name may belong to anything: O_NOFOLLOW refuses a symbolic link, O_NONBLOCK
            // keeps the open from waiting on a special file, and the check on the open descriptor
            // then admits regular files only.
            platform::UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat info {};
            if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
                continue;
            }
            auto parsed = readHeaderFrom(fd.get());
            if (!parsed || parsed->header.fileSize != header.fileSize ||
                !sameWireText(parsed->header.fileName, header.fileName) ||
                !sameWireText(parsed->header.folder, header.folder) ||
                !sameWireText(parsed->header.peerWorkstation, header.peerWorkstation)) {
                continue;
            }
            // What follows the header is data. For a 5000-byte file with a 60-byte header that is
            // 4940; if the transfer is only 4000 bytes long, the file is cut to 4060.
            std::uint64_t stored = fileLength(fd.get()) - parsed->totalBytes;
            if (stored > header.fileSize) {
                // More data than the file has cannot be ours; what lies beyond its size goes.
                stored = header.fileSize;
                if (::ftruncate(fd.get(), static_cast<off_t>(parsed->totalBytes + stored)) != 0) {
                    continue;
                }
            }
            result.m_fd = std::move(fd);
            result.m_path = path;
            result.m_dataStart = parsed->totalBytes;
            result.m_stored = static_cast<std::uint32_t>(stored);
            break;
        }
        ::closedir(dir);
    }
    if (result.valid()) {
        return result;
    }

    const auto bytes = header.encode();
    if (!bytes) {
        return result;
    }
    for (int number = 0; number < partialNumbersCount; ++number) {
        const std::string path = downloadsFolder + "/" + partialFileName(number);
        // O_EXCL makes the test for a free number and the creation one step, so an existing file
        // is never overwritten. A taken number leads to the next; any other error ends the search.
        platform::UniqueFd fd(
            ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newFileMode));
        if (!fd.valid()) {
            if (errno == EEXIST) {
                continue;
            }
            break;
        }
        // A file with half a header could not be matched later and would only occupy its number,
        // so it is removed.
        if (!writeAll(fd.get(), *bytes, 0)) {
            ::unlink(path.c_str());
            break;
        }
        result.m_fd = std::move(fd);
        result.m_path = path;
        result.m_dataStart = bytes->size();
        result.m_stored = 0;
        break;
    }
    return result;
}

std::optional<ParsedHeader> PartialFile::readHeader(const std::string& path)
{
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        return std::nullopt;
    }
    return readHeaderFrom(fd.get());
}

bool PartialFile::append(std::span<const std::uint8_t> data)
{
    if (!valid()) {
        return false;
    }
    // The bytes are counted as stored at once, although they may wait in memory. True therefore
    // means accepted, not written; a later flush can still fail and lower the count.
    m_pending.insert(m_pending.end(), data.begin(), data.end());
    m_stored += static_cast<std::uint32_t>(data.size());
    return m_pending.size() < writeBufferBytes || flush();
}

bool PartialFile::flush()
{
    if (m_pending.empty()) {
        return true;
    }
    const auto waiting = static_cast<std::uint32_t>(m_pending.size());
    // m_stored already includes the waiting bytes, so they are subtracted to find where they
    // belong. With data starting at 60, 70000 stored and 65536 waiting, the write goes to 4524.
    const bool written =
        valid() && writeAll(m_fd.get(), m_pending, static_cast<off_t>(m_dataStart + m_stored - waiting));
    if (!written) {
        m_stored -= waiting; // never reached the file
    }
    // Emptied after a failure too: the count was lowered by the same amount, so both agree again
    // and the next append continues from there.
    m_pending.clear();
    return written;
}

std::string numberedName(const std::string& name, int number)
{
    // The tag goes before the last dot: "a.tar.gz" with 1 becomes "a.tar(1).gz", and ".profile"
    // becomes "(1).profile".
    const std::string tag = "(" + std::to_string(number) + ")";
    const auto dot = name.rfind('.');
    if (dot == std::string::npos) {
        return name + tag;
    }
    return name.substr(0, dot) + tag + name.substr(dot);
}

std::optional<std::string> PartialFile::copyOut(const std::string& folder, const std::string& name)
{
    // The copy below reads from the file, so buffered bytes have to be written first.
    if (!valid() || !flush()) {
        return std::nullopt;
    }
    platform::UniqueFd target;
    std::string used;
    // Number 0 tries the plain name, which makes 100 attempts in all. Only a name already taken
    // leads to the next one.
    for (int number = 0; number <= targetNumbersMax && !target.valid(); ++number) {
        used = number == 0 ? name : numberedName(name, number);
        const std::string path = folder + "/" + used;
        target = platform::UniqueFd(
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, newFileMode));
        if (!target.valid() && errno != EEXIST) {
            return std::nullopt;
        }
    }
    if (!target.valid()) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> block(copyBlockBytes);
    std::uint64_t copied = 0;
    bool ok = true;
    // 25000 stored bytes go in blocks of 10000, 10000 and 5000. With nothing stored the loop is
    // skipped and the empty target counts as a success. Reaching the end of the file early is a
    // failure.
    while (copied < m_stored) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), m_stored - copied));
        const ssize_t got =
            readUpTo(m_fd.get(), std::span(block).first(want), static_cast<off_t>(m_dataStart + copied));
        if (got <= 0 || !writeAll(target.get(), std::span(block).first(static_cast<std::size_t>(got)),
                                  static_cast<off_t>(copied))) {
            ok = false;
            break;
        }
        copied += static_cast<std::uint64_t>(got);
    }
    if (!ok || copied != m_stored) {
        // A half-written target would pass for a finished file; the partial file stays instead.
        ::unlink((folder + "/" + used).c_str());
        return std::nullopt;
    }
    return used;
}

} // namespace veskar::files
