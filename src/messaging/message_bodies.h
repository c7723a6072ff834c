#pragma once

#include "core/packet.h"
#include "core/packet_body.h"

#include <cstddef>
#include <cstdint>

namespace veskar::messaging {

// An alert's optional text fills the rest of the packet.
namespace alertBody {
constexpr std::size_t textOffset = 28;
constexpr std::size_t textFieldBytes = core::Packet::sizeBytes - textOffset;
} // namespace alertBody

// The delayed-message record that travels to the messaging server (type 30) and from it to the
// addressee (type 31), always as a large packet. Subject, text (both NUL-terminated) and the
// receipt wish follow the four names.
namespace delayedMessage {
constexpr std::size_t senderNickOffset = 28;
constexpr std::size_t senderWorkstationOffset = 44;
constexpr std::size_t recipientNickOffset = 60;
constexpr std::size_t recipientWorkstationOffset = 76;
constexpr std::size_t subjectOffset = 92;
// Body room besides subject and text: four names, two NULs, the receipt byte.
constexpr std::size_t fixedBodyBytes = 67;
static_assert(subjectOffset - senderNickOffset + 3 == fixedBodyBytes);
} // namespace delayedMessage

} // namespace veskar::messaging
