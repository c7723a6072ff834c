/*
 * Saves the delayed messages of a port as a file of checksummed entries and takes them back from
 * it. encodeStore and decodeStore work on bytes alone, while writeStoreFile, readStoreFile and
 * setStoreFileAside handle the disk, so a caller chains them: encode then write, or read then
 * decode. Decoding keeps the good entries around a bad one and records what was lost in
 * DecodedStore. Failures are returned as false or an empty optional.
 */
#include "messaging/store_file.h"

#include "platform/byte_io.h"
#include "platform/hive_file.h"
#include "platform/text_format.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veskar::messaging {

namespace {

// The held packet rebuilt from an entry's bytes: its header, and a body as long as the last
// non-zero byte, so a packet read and written again does not grow by its spare bytes each time.
core::LargePacket packetFrom(std::span<const std::uint8_t> held)
{
    const auto body = held.subspan(core::LargePacket::bodyOffset);
    const auto last = std::find_if(body.rbegin(), body.rend(), [](std::uint8_t b) { return b != 0; });
    // For a body of 48 69 00 00, last points at 69 and the length is 2. A body that is empty or
    // all zeros would give 0, so it is raised to 1.
    const std::size_t length = std::max<std::size_t>(1, static_cast<std::size_t>(body.rend() - last));
    core::LargePacket packet(held.first(core::LargePacket::bodyOffset), held[core::header::typeOffset],
                             length);
    // The length can be 1 while the held body is empty; the smaller of the two keeps the copy from
    // reading past it.
    std::copy_n(body.begin(), std::min(length, body.size()), packet.body().begin());
    return packet;
}

} // namespace

std::string storeFileName(std::uint8_t portNumber)
{
    // The number is written in lower-case hex, padded to three digits: port 255 gives
    // "VskDelMsg.0ff".
    return platform::formatText("VskDelMsg.%03x", static_cast<unsigned>(portNumber));
}

std::vector<std::uint8_t> encodeStore(const std::vector<StoredMessage>& messages)
{
    platform::ByteBuffer out;
    out.bytes(storeFile::magic);
    for (const StoredMessage& message : messages) {
        // The whole held packet is saved, header included, but the checksum starts at bodyOffset.
        // decodeStore must take the same range or no entry would match.
        const auto held = message.packet.bytes();
        out.u32(core::largePacketChecksum(held.subspan(core::LargePacket::bodyOffset)));
        out.u32(message.storedTime);
        out.u32(static_cast<std::uint32_t>(held.size()));
        out.bytes(held);
    }
    out.u32(0);
    return out.take();
}

DecodedStore decodeStore(std::span<const std::uint8_t> data)
{
    DecodedStore decoded;
    platform::ByteReader in(data);
    std::array<std::uint8_t, storeFile::magic.size()> magic{};
    // With a wrong or short magic the result keeps its defaults, so magicOk is false, the list is
    // empty and damaged() is true.
    if (!in.bytes(magic) || magic != storeFile::magic) {
        return decoded;
    }
    decoded.magicOk = true;
    while (in.remaining() >= storeFile::entryHeadBytes) {
        const std::uint32_t checksum = in.u32();
        if (checksum == 0) {
            decoded.ended = true;
            break;
        }
        const std::uint32_t storedTime = in.u32();
        const std::uint32_t length = in.u32();
        // The next entry's start is known only through this length, so nothing after it can be
        // located. ended stays false, which makes damaged() report the loss.
        if (length > in.remaining()) {
            break; // a short entry ends the file
        }
        // The bytes are taken before they are judged, so the reader already stands at the next
        // entry when a bad one is skipped.
        const auto held = in.view(length);
        // The lower bound must be tested before the checksum: subspan with an offset past the end
        // of held is undefined.
        if (length < core::LargePacket::bodyOffset || length > storeFile::entryBytesMax ||
            core::largePacketChecksum(held.subspan(core::LargePacket::bodyOffset)) != checksum) {
            ++decoded.skipped;
            continue;
        }
        decoded.messages.push_back(StoredMessage{packetFrom(held), storedTime});
    }
    return decoded;
}

bool writeStoreFile(const std::string& path, std::span<const std::uint8_t> data, const WriteFault& fault)
{
    const auto slash = path.find_last_of('/');
    // "name" gives ".", "/name" gives "/", and "/a/b/name" gives "/a/b". If the folder cannot be
    // made, no write is attempted.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    return platform::makeFolders(folder, storeFile::folderMode) &&
           platform::replaceFileAtomically(
               path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
               storeFile::fileMode, fault);
}

std::optional<std::vector<std::uint8_t>> readStoreFile(const std::string& path)
{
    // O_NOFOLLOW makes the open fail when the path itself is a symbolic link, so the result is
    // empty as for a missing file. storeFileExists can tell the two apart.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > storeFile::fileBytesMax) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<std::uint8_t> data;
    std::uint8_t chunk[65536];
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        data.insert(data.end(), chunk, chunk + n);
        // The size is checked again while reading, because the file can grow after fstat. At most
        // one chunk beyond the limit is held before giving up.
        if (data.size() > storeFile::fileBytesMax) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return data;
}

std::optional<std::string> setStoreFileAside(const std::string& path)
{
    // Number 0 is the plain suffix, followed by "-1" to "-99", so 100 names are tried before
    // giving up.
    for (int number = 0; number <= setAsideNumbersMax; ++number) {
        std::string aside = path + std::string(setAsideSuffix);
        if (number > 0) {
            aside += "-" + std::to_string(number);
        }
        // A link never replaces what is there, so an earlier copy set aside stays as it was.
        if (::link(path.c_str(), aside.c_str()) == 0) {
            // Until this unlink the file has two names. If the old one cannot be removed, the new
            // one is taken away again and the caller is told that nothing moved.
            if (::unlink(path.c_str()) != 0) {
                ::unlink(aside.c_str());
                return std::nullopt;
            }
            return aside;
        }
        // Only a taken name is worth another try; other errors, such as a missing source file, end
        // the search.
        if (errno != EEXIST) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool storeFileExists(const std::string& path)
{
    // lstat looks at the path itself, so a symbolic link counts as existing even when its target
    // is gone.
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace veskar::messaging
