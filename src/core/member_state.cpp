/*
 * Fills a MemberState packet with the room's key, the member's address and slot, and the three
 * state bytes, which are written exactly as the caller passes them, without any range check.
 */
#include "core/member_state.h"

#include "core/packet_body.h"
#include "core/presence_bodies.h"

namespace veskar::core {

Packet makeMemberState(const Room& room, const UserId& member, std::uint8_t owner, std::uint8_t talk,
                       std::uint8_t away)
{
    Packet state(PacketType::MemberState);
    state.setRoomKey(room.key());
    BodyWriter body(state);
    body.address(memberState::addressOffset, member.address);
    body.u8(memberState::slotOffset, member.slot);
    body.u8(memberState::ownerOffset, owner);
    body.u8(memberState::talkOffset, talk);
    body.u8(memberState::awayOffset, away);
    return state;
}

} // namespace veskar::core
