#pragma once

#include <cstddef>
#include <cstdint>

namespace veskar::core {

// Offsets of the bodies that presence and rights travel in (offsets from the packet's start).
namespace userRecord {
constexpr std::size_t ownerOffset = 28;
constexpr std::size_t talkOffset = 29;
constexpr std::size_t awayOffset = 30;
constexpr std::size_t nickOffset = 31;
constexpr std::size_t computerNameOffset = 47;
constexpr std::size_t portFlagsOffset = 76;
} // namespace userRecord

// A user record with a room key set: one room membership of the sender.
namespace membershipRecord {
constexpr std::size_t ownerOffset = 28;
constexpr std::size_t talkOffset = 29;
constexpr std::size_t accessModeOffset = 30;
constexpr std::size_t chatModeOffset = 31;
constexpr std::size_t roomNameOffset = 32;
} // namespace membershipRecord

namespace memberState {
constexpr std::size_t addressOffset = 28;
constexpr std::size_t slotOffset = 32;
constexpr std::size_t ownerOffset = 33;
constexpr std::size_t talkOffset = 34;
constexpr std::size_t awayOffset = 35;
} // namespace memberState

namespace whoisReply {
constexpr std::size_t partOffset = 28;
constexpr std::size_t stringsOffset = 29;
} // namespace whoisReply

constexpr std::size_t leaveReasonOffset = 28; // RoomLeave
constexpr std::size_t newNickOffset = 28;     // NickChange

// In packets that change rights, modes or the away flag this byte means "leave as it is".
constexpr std::uint8_t unchangedByte = 112;

} // namespace veskar::core
