#pragma once

#include "core/fragment.h"
#include "core/large_packet.h"
#include "core/packet.h"
#include "platform/ipv4.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace veskar::core {

// Memory all entries of one assembler may hold (bodies, range maps and bookkeeping); enough for
// a few of the largest packets at once.
inline constexpr std::size_t fragmentAssemblerBytesMax = 4u * 1024u * 1024u;
inline constexpr std::size_t fragmentAssemblerEntriesMax = 64;
// An entry that has not taken a new chunk for this long is given up.
inline constexpr std::uint64_t fragmentEntryIdleMsMax = 30000;
// Packets delivered lately, remembered for as long so that a late repeat of one of their
// fragments does not start (or, for a one-fragment packet, deliver) the packet again.
inline constexpr std::size_t fragmentCompletedKeysMax = 64;

static_assert(largePacketBodyBytesMax + largePacketBodyBytesMax / 8 + 1024 < fragmentAssemblerBytesMax,
              "one packet of the largest size must fit the assembler's budget");

// Why receive() took nothing from a fragment, for counters and tests.
enum class FragmentOutcome : std::uint8_t {
    Completed,
    Stored,       // a new chunk, or a consistent repeat of known bytes
    Repeat,       // belongs to a packet delivered lately
    Invalid,      // failed checkFragment
    Inconsistent, // total length, checksum or type differ from the entry's
    Conflicting,  // overlaps received bytes with different content
    BadChecksum,  // all bytes present but the sum is wrong: never delivered
};

// Rebuilds large packets from their fragments, one assembler per port. Entries are told apart by
// (messageId, senderAddress, senderSlot). Each body byte is counted once however often it arrives,
// so duplicates and overlaps neither stall nor fake completion; a packet is complete when every
// byte arrived and the checksum matches. Memory is bounded: idle entries expire, and a new entry
// that would pass the budget evicts the least recently fed ones first.
class FragmentAssembler {
public:
    FragmentAssembler();
    ~FragmentAssembler();
    FragmentAssembler(const FragmentAssembler&) = delete;
    FragmentAssembler& operator=(const FragmentAssembler&) = delete;

    // Takes one Fragment packet; returns the large packet it completes, if any.
    std::optional<LargePacket> receive(const Packet& fragment, std::uint64_t nowMs);
    // Drops entries idle for fragmentEntryIdleMsMax or longer (receive() does this too).
    void expire(std::uint64_t nowMs);

    FragmentOutcome lastOutcome() const { return m_lastOutcome; }
    std::size_t entryCount() const { return m_entries.size(); }
    std::size_t bytesHeld() const { return m_bytesHeld; }

private:
    struct Entry;
    struct Completed {
        std::uint32_t messageId;
        platform::Ipv4Address sender;
        std::uint8_t slot;
        std::uint64_t atMs;
    };

    Entry* find(std::uint32_t messageId, platform::Ipv4Address sender, std::uint8_t slot);
    bool makeRoom(std::size_t bytes);
    std::optional<LargePacket> take(std::size_t index);
    std::optional<LargePacket> fail(FragmentOutcome outcome);
    bool completedLately(std::uint32_t messageId, platform::Ipv4Address sender, std::uint8_t slot) const;
    void rememberCompleted(std::uint32_t messageId, platform::Ipv4Address sender, std::uint8_t slot,
                           std::uint64_t nowMs);

    std::vector<std::unique_ptr<Entry>> m_entries;
    std::vector<Completed> m_completed; // oldest first, at most fragmentCompletedKeysMax
    std::size_t m_bytesHeld = 0;
    FragmentOutcome m_lastOutcome = FragmentOutcome::Stored;
};

} // namespace veskar::core
