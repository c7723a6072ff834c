#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace veskar::messaging {

// One received message as it is kept between runs: who wrote it, from which port, when it
// arrived and what it says. The writer is named, never referred to: after a restart nobody is
// present until seen again.
struct KeptMessage {
    std::string senderNick;
    std::string senderWorkstation;
    std::string portDescription;
    std::string subject;
    std::string messageText;
    std::string arrivalText;          // as it was shown on arrival
    std::uint64_t arrivalSeconds = 0; // seconds since 1970 (UTC)

    bool operator==(const KeptMessage&) const = default;
};

// The file of received messages in the program's data folder: the signature "VSKM", a format
// byte, the count (u32), then per message its arrival time (u64) and six texts in the order of
// KeptMessage, each a u32 length and its bytes. Little-endian; the file is owner-only and is
// always replaced whole.
namespace keptMessagesFile {
inline constexpr std::string_view fileName = "messages.vsk";
inline constexpr std::string_view damagedSuffix = ".damaged";
inline constexpr std::uint8_t formatVersion = 1;
inline constexpr std::size_t signatureBytes = 4;
inline constexpr std::uint8_t signature[signatureBytes] = {'V', 'S', 'K', 'M'};
inline constexpr std::size_t messagesMax = 10000;
// No text of one message comes near this; a longer length is damage.
inline constexpr std::size_t textBytesMax = 1024 * 1024;
inline constexpr std::size_t fileBytesMax = 64u * 1024u * 1024u;
inline constexpr mode_t fileMode = 0600;
inline constexpr mode_t folderMode = 0700;
} // namespace keptMessagesFile

std::vector<std::uint8_t> encodeKeptMessages(const std::vector<KeptMessage>& messages);
// nullopt when the bytes are not a whole file of this format (wrong signature or version, a count
// or length past its limit, bytes missing or left over).
std::optional<std::vector<KeptMessage>> decodeKeptMessages(std::span<const std::uint8_t> bytes);

// What reading the file found.
struct KeptMessagesRead {
    enum class State : std::uint8_t {
        Read,      // messages holds the file's messages
        Missing,   // no file yet
        SetAside,  // the file was damaged: renamed to "<file>.damaged", a new one begins
        Unreadable // the file could not be read (or set aside): it is left alone and never written
    };
    State state = State::Missing;
    std::vector<KeptMessage> messages;
    std::string setAsidePath; // SetAside: where the damaged file now is
};
KeptMessagesRead readKeptMessages(const std::string& path);
// Replaces the file atomically (the folder is made when missing); false when it was not written.
bool writeKeptMessages(const std::string& path, const std::vector<KeptMessage>& messages);

} // namespace veskar::messaging
