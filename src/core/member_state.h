#pragma once

#include "core/packet.h"
#include "core/room.h"
#include "core/user_id.h"

#include <cstdint>

namespace veskar::core {

// A MemberState about a member of a room: bytes of 112 leave that part unchanged. Built here only,
// for presence and the rooms alike.
Packet makeMemberState(const Room& room, const UserId& member, std::uint8_t owner, std::uint8_t talk,
                       std::uint8_t away);

} // namespace veskar::core
