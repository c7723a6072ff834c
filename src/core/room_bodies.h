#pragma once

#include "core/packet.h"

#include <cstddef>
#include <cstdint>

namespace veskar::core {

// Offsets (from the packet's start) of the bodies that rooms, private chats, notices and roles
// travel in. The room key is always in the header.
namespace roomCreate {
constexpr std::size_t ownerOffset = 28;
constexpr std::size_t talkOffset = 29;
constexpr std::size_t accessModeOffset = 30;
constexpr std::size_t chatModeOffset = 31;
constexpr std::size_t nameOffset = 32;
} // namespace roomCreate

namespace roomJoin {
constexpr std::size_t ownerOffset = 28;
constexpr std::size_t talkOffset = 29;
} // namespace roomJoin

namespace roomText {
constexpr std::size_t textOffset = 28;
// The line and its NUL fill the body; a longer line is cut.
constexpr std::size_t fieldBytes = Packet::sizeBytes - textOffset;
constexpr std::size_t textCharsMax = fieldBytes - 1;
static_assert(textCharsMax == 407);
} // namespace roomText

namespace noticeBody {
constexpr std::size_t kindOffset = 28;
constexpr std::size_t flagOffset = 29; // alert receipts: whether the receiver shows alerts
constexpr std::size_t textOffset = 30; // action lines only
constexpr std::size_t textFieldBytes = Packet::sizeBytes - textOffset;
} // namespace noticeBody

// The kinds of Notice this program shows; every other kind is ignored.
namespace NoticeKind {
constexpr std::uint8_t action = 7;
constexpr std::uint8_t messageReceipt = 24;
constexpr std::uint8_t alertReceipt = 29;
} // namespace NoticeKind

// The inviter travels in the header's sender fields (0 and 8), the invited user here.
namespace privateChat {
constexpr std::size_t invitedAddressOffset = 28;
constexpr std::size_t invitedSlotOffset = 32;
} // namespace privateChat

namespace roomPolicy {
constexpr std::size_t accessModeOffset = 28;
constexpr std::size_t chatModeOffset = 29;
} // namespace roomPolicy

namespace kickBody {
constexpr std::size_t reasonOffset = 28;
constexpr std::size_t reasonFieldBytes = Packet::sizeBytes - reasonOffset;
} // namespace kickBody

// Subject, text (both NUL-terminated) and the receipt wish follow one another from here.
namespace instantMessage {
constexpr std::size_t subjectOffset = 28;
// Subject, text and their three extra bytes below this travel as one packet; more as a large one.
constexpr std::size_t singlePacketBytesMax = 400;
} // namespace instantMessage

} // namespace veskar::core
