#pragma once

#include "core/fragment.h"
#include "core/large_packet.h"
#include "platform/hive_file.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace veskar::messaging {

// One delayed message a messaging server holds: the large packet as it arrived and when it was
// stored (whole seconds since 1970).
struct StoredMessage {
    core::LargePacket packet;
    std::uint32_t storedTime = 0;
};

// The file a messaging server leaves its messages in when it closes a port and no other server
// takes them: "VskDelMsg.%03x" in the program's data folder, one per port number.
//
//   "VDM" 0x01
//   entries: checksum (u32, never 0), storedTime (u32), length N (u32), N bytes of the held
//            large packet (header, body, spare zero bytes)
//   0 (u32) in place of the next checksum
//
// The checksum is the large-packet checksum over the held packet from its body's start to its end.
namespace storeFile {
inline constexpr std::array<std::uint8_t, 4> magic = {'V', 'D', 'M', 0x01};
inline constexpr std::size_t entryHeadBytes = 12;
// Nothing longer can have arrived as a large packet, so a longer entry is not one we wrote.
inline constexpr std::size_t entryBytesMax =
    core::LargePacket::bodyOffset + core::largePacketBodyBytesMax + core::LargePacket::spareBytes;
// A bigger file is left alone unread rather than taken into memory.
inline constexpr std::size_t fileBytesMax = 256u * 1024u * 1024u;
// The "hidden" attribute of the system: here the file is readable by its owner only.
inline constexpr mode_t fileMode = 0600;
inline constexpr mode_t folderMode = 0700;
} // namespace storeFile

// "VskDelMsg.019" for port 25.
std::string storeFileName(std::uint8_t portNumber);

std::vector<std::uint8_t> encodeStore(const std::vector<StoredMessage>& messages);

struct DecodedStore {
    bool magicOk = false;                // false: the file is not a store file and is not read
    std::vector<StoredMessage> messages; // the entries whose checksum matched, in file order
    std::size_t skipped = 0;             // entries dropped for a wrong checksum or length
    bool ended = false;                  // the terminator was found: nothing was cut off

    // Anything in the file that could not be taken back.
    bool damaged() const { return !magicOk || skipped > 0 || !ended; }
};
// Reads entries until the terminator or the data's end; a damaged entry is skipped and the rest is
// still read. Never reads outside the span.
DecodedStore decodeStore(std::span<const std::uint8_t> data);

// The steps of replacing a store file, so that tests can fail each of them.
using WriteStep = platform::ReplaceStep;
using WriteFault = platform::ReplaceFault;

// Replaces path with data atomically (platform::replaceFileAtomically): whatever step fails, path
// holds either its old or its new content, never a mixture. The folder is created when missing.
bool writeStoreFile(const std::string& path, std::span<const std::uint8_t> data,
                    const WriteFault& fault = {});

// The whole file; nothing when it does not exist, cannot be read or is bigger than fileBytesMax.
std::optional<std::vector<std::uint8_t>> readStoreFile(const std::string& path);
bool storeFileExists(const std::string& path);

// A store file that could not be read whole is never deleted: it is renamed to
// "VskDelMsg.019.damaged" (then ".damaged-1" and on when that is taken) and the new name is
// returned; nothing when it could not be moved.
inline constexpr std::string_view setAsideSuffix = ".damaged";
inline constexpr int setAsideNumbersMax = 99;
std::optional<std::string> setStoreFileAside(const std::string& path);

} // namespace veskar::messaging
