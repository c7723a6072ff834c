#pragma once

#include "platform/guest_path.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veskar::files {

// What a partial file's header says about the reception it belongs to. Texts are wire texts.
struct PartialHeader {
    // The length field counts the header bytes after it and must stay below this.
    static constexpr std::size_t lengthBytesMax = 5000;
    static constexpr std::size_t lengthFieldBytes = 2;

    std::uint32_t fileSize = 0;
    std::string fileName;
    std::string folder;
    std::string peerNick;
    std::string peerWorkstation;
    std::uint8_t portNumber = 0;
    std::string networkName;

    // The whole header, length field first; nothing when it would be too long to be read back.
    std::optional<std::vector<std::uint8_t>> encode() const;
    bool operator==(const PartialHeader&) const = default;
};

struct ParsedHeader {
    PartialHeader header;
    std::size_t totalBytes = 0; // length field and header: where the data starts
};

// Reads a header from the first bytes of a partial file. Valid only when the length is below
// the limit, all of it is there, and the network name's NUL is exactly its last byte.
std::optional<ParsedHeader> parsePartialHeader(std::span<const std::uint8_t> fileStart);

// The partial files are file000.Veskar to file999.Veskar in the downloads folder.
constexpr int partialNumbersCount = 1000;
std::string partialFileName(int number);
// "file*.Veskar" in any case.
bool matchesPartialPattern(const std::string& name);

// The open partial file of one reception: found again by its header, or newly made.
class PartialFile {
public:
    // Appended bytes are written in pieces of this size: a reception takes one block of a few
    // hundred bytes at a time, and a system call per block would cost as much as the block's trip.
    // What a crash loses of the buffer is simply fetched again on resume.
    static constexpr std::size_t writeBufferBytes = 64 * 1024;

    PartialFile() = default;
    ~PartialFile() { flush(); }
    PartialFile(PartialFile&&) = default;
    PartialFile& operator=(PartialFile&& other)
    {
        flush();
        m_fd = std::move(other.m_fd);
        m_path = std::move(other.m_path);
        m_dataStart = other.m_dataStart;
        m_stored = other.m_stored;
        m_pending = std::move(other.m_pending);
        other.m_pending.clear();
        return *this;
    }

    // Adopts a partial file of the downloads folder whose header names the same file (same size;
    // name, folder and workstation without regard to case) and is not in use, else creates the
    // first free number. Invalid when neither worked. inUse tells which paths running receptions
    // hold already.
    static PartialFile openFor(const std::string& downloadsFolder, const PartialHeader& header,
                               const std::function<bool(const std::string& path)>& inUse);
    // Reads the header of a partial file on disk; nothing when it cannot be opened or is invalid.
    static std::optional<ParsedHeader> readHeader(const std::string& path);

    bool valid() const { return m_fd.valid(); }
    const std::string& path() const { return m_path; }
    // Data bytes already stored (written, or waiting in the buffer).
    std::uint32_t storedBytes() const { return m_stored; }
    // Appends at the end of the stored data; false when a write failed (what it held is not
    // counted then).
    bool append(std::span<const std::uint8_t> data);
    // Writes what waits in the buffer; false when that failed.
    bool flush();
    // Copies the stored data into a new file of the folder named name (then "name(1).ext"...);
    // returns the name used, or nothing when no target could be made or written.
    std::optional<std::string> copyOut(const std::string& folder, const std::string& name);
    void close()
    {
        flush();
        m_fd = platform::UniqueFd();
    }

private:
    platform::UniqueFd m_fd;
    std::string m_path;
    std::size_t m_dataStart = 0;
    std::uint32_t m_stored = 0;
    std::vector<std::uint8_t> m_pending; // the last bytes of m_stored, not yet written
};

// The target name for a finished file: "report.txt", then "report(1).txt" ... "report(99).txt";
// without a ".", the number is appended.
std::string numberedName(const std::string& name, int number);
constexpr int targetNumbersMax = 99;
// The final copy moves data in blocks of this size.
constexpr std::size_t copyBlockBytes = 10000;

} // namespace veskar::files
