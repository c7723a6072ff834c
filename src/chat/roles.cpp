// Room roles and rights: MemberState, RoomPolicy and Kick, the owner's operations and the
// member's own.
#include "chat/rooms.h"
#include "core/chat_views.h"
#include "core/dispatcher.h"
#include "core/member_state.h"
#include "core/model_listener.h"
#include "core/own_identity.h"
#include "core/packet_body.h"
#include "core/peer_user.h"
#include "core/port.h"
#include "core/presence.h"
#include "core/presence_bodies.h"
#include "core/room_bodies.h"
#include "core/settings.h"
#include "permissions/privacy_mode.h"
#include "permissions/request_actions.h"
#include "permissions/request_sender.h"

namespace veskar::chat {

using namespace veskar::core;

namespace {

constexpr std::string_view kickSoundEvent = "VskKick";

// Folds a wire byte to 0 or 1, so 7 becomes 1. It would fold unchangedByte as well, so callers
// must test for that value first.
std::uint8_t flag(std::uint8_t value)
{
    return value != 0 ? 1 : 0;
}

// A user with no member entry in the room counts as holding no right. This accepts a member whose
// own entry has the owner flag, while onKick compares the sender with room.owner() and is
// stricter.
bool holdsOwnerRight(const Room& room, const PeerUser& user)
{
    const RoomMember* member = room.findMember(user);
    return member && member->owner;
}

} // namespace

// A field passed as unchangedByte leaves that flag as it is when onMemberState reads the packet,
// so one packet can change a single right.
Packet Rooms::memberState(const Room& room, const UserId& member, std::uint8_t owner, std::uint8_t talk,
                          std::uint8_t away) const
{
    return makeMemberState(room, member, owner, talk, away);
}

// ---- the owner's operations ----

void Rooms::makeOwner(Room& room, PeerUser& member)
{
    Port& port = room.port();
    if (!room.owned || !room.joined || !active(port) || isMe(port, member)) {
        return; // only an owner hands the right on, and it gives up its own in the same step
    }
    // The promotion must go out before the step down. onMemberState takes a change about another
    // member only from a sender that still holds the owner right, so with the order reversed the
    // promotion would be dropped and the right lost.
    Packet promote = memberState(room, member.id, 1, unchangedByte, unchangedByte);
    send(port, promote);
    Packet stepDown = memberState(room, ownId(port), 0, unchangedByte, unchangedByte);
    send(port, stepDown);
}

// Grants the talk right and leaves the owner flag alone. Nothing is changed in the model here;
// onMemberState writes the rights when it handles the packet. A caller that is not an owner gets
// no notice.
void Rooms::makeAuditor(Room& room, PeerUser& member)
{
    if (room.owned && room.joined && active(room.port())) {
        Packet state = memberState(room, member.id, unchangedByte, 1, unchangedByte);
        send(room.port(), state);
    }
}

void Rooms::makeReader(Room& room, PeerUser& member)
{
    if (room.owned && room.joined && active(room.port())) {
        Packet state = memberState(room, member.id, unchangedByte, 0, unchangedByte);
        send(room.port(), state);
    }
}

// Only asks: the leaving is done by the kicked member's own instance, in onKick. Unlike the other
// owner operations, a refusal here is shown to the user.
void Rooms::kick(Room& room, PeerUser& member, std::string_view reason)
{
    Port& port = room.port();
    if (!room.joined || !room.owned || !active(port)) {
        m_feed.notice(room, permissionDeniedText, true, true);
        return;
    }
    Packet kick(PacketType::Kick);
    kick.setRoomKey(room.key());
    kick.setTarget(member.id.address, member.id.slot);
    if (!reason.empty()) {
        BodyWriter(kick).text(kickBody::reasonOffset, reason, kickBody::reasonFieldBytes);
    }
    send(port, kick);
}

// leaveRoom calls this before it sends RoomLeave. If the room has no auditor, nothing is sent and
// the owner right is not passed on.
void Rooms::handOver(Room& room)
{
    if (RoomMember* auditor = room.auditor()) {
        makeOwner(room, *auditor->user);
    }
}

// Either mode may be unchangedByte, which onRoomPolicy skips, so one can be changed without
// knowing the other. Also reached through the RequestActions hook set in install.
void Rooms::sendRoomPolicy(Port& port, Room& room, std::uint8_t accessMode, std::uint8_t chatMode)
{
    if (!room.owned || !active(port)) {
        return;
    }
    Packet policy(PacketType::RoomPolicy);
    policy.setRoomKey(room.key());
    BodyWriter body(policy);
    body.u8(roomPolicy::accessModeOffset, accessMode);
    body.u8(roomPolicy::chatModeOffset, chatMode);
    send(port, policy);
}

// ---- the member's own ----

void Rooms::degrade(Room& room)
{
    Port& port = room.port();
    if (!active(port) || !room.joined) {
        m_feed.notice(room, notConnectedText, true);
        return;
    }
    // Gives up both rights in one packet. It is about the sender itself, so onMemberState accepts
    // it without an owner right, and the owner byte 0 passes the check against self-promotion.
    Packet state = memberState(room, ownId(port), 0, 0, unchangedByte);
    send(port, state);
}

void Rooms::requestTalk(Room& room, std::string_view password)
{
    Port& port = room.port();
    if (!active(port) || !room.joined) {
        m_feed.notice(room, notConnectedText, true);
        return;
    }
    if (room.myTalk) {
        m_feed.notice(room, "You already have permissions to chat in this room", true);
        return;
    }
    // The same packet serves both routes below: handed to the request sender when somebody else
    // owns the room, or sent directly otherwise.
    Packet state = memberState(room, ownId(port), unchangedByte, 1, unchangedByte);
    const RoomMember* owner = room.owner();
    // With another user as owner the right has to be asked for, and the password goes along with
    // the request. A room whose owner is this user takes the direct route, as an ownerless one
    // does.
    if (owner && !isMe(port, *owner->user)) {
        m_uses.requestSender.send(port, state, owner->user->id, code(PacketType::TalkRight),
                                  permissions::requestTimeoutMs, false, password);
        return;
    }
    send(port, state); // nobody owns the room: the right is taken at once
}

// ---- handlers ----

void Rooms::onMemberState(Port& port, const Packet& packet)
{
    // The user the packet is about is named in its body and the sender in its header. They may
    // differ, and what the sender may change depends on whether they do.
    BodyReader body(packet);
    Room* room = port.findRoom(packet.roomKey());
    PeerUser* member =
        port.findUser(UserId{body.address(memberState::addressOffset), body.u8(memberState::slotOffset)});
    PeerUser* sender = port.findUser(senderOf(packet));
    if (!room || !member || !sender) {
        return;
    }
    const bool aboutItself = sender == member;
    if (!aboutItself && !holdsOwnerRight(*room, *sender)) {
        return;
    }
    std::uint8_t owner = body.u8(memberState::ownerOffset);
    const std::uint8_t talk = body.u8(memberState::talkOffset);
    std::uint8_t away = body.u8(memberState::awayOffset);
    if (aboutItself && owner != unchangedByte && owner != 0) {
        owner = unchangedByte; // nobody makes itself owner
    }
    if (!aboutItself) {
        away = unchangedByte; // a user's away flag is its own business
    }

    // Away belongs to the user on the whole port, not to one room. It is therefore handled before
    // the membership check below and takes effect even if the user is not in the room the packet
    // names, though that room must exist.
    if (away != unchangedByte) {
        const std::uint8_t value = flag(away);
        port.setAway(*member, value);
        if (isMe(port, *member)) {
            // Keeps the program's own away state in step with what the port now shows for this
            // user.
            m_uses.own.away = value != 0;
        }
        const std::string_view line = value ? "is marked as AWAY" : "is no longer AWAY";
        m_feed.userLine(port.mainRoom(), *member, line);
        for (const auto& other : port.rooms()) {
            if (other->findMember(*member)) {
                m_feed.userLine(*other, *member, line);
            }
        }
    }

    if (owner == unchangedByte && talk == unchangedByte) {
        return;
    }
    const RoomMember* entry = room->findMember(*member);
    if (!entry) {
        return;
    }
    // A right left unchanged is filled in from the member's current entry. For a talker without
    // the owner right, a packet with owner 1 and talk unchangedByte gives owner 1 and talk 1.
    port.setMemberRights(*room, *member, owner == unchangedByte ? entry->owner : flag(owner),
                         talk == unchangedByte ? entry->talk : flag(talk));
    // The owner is looked up after the new rights are set, and the line names that owner, not the
    // packet's sender. Nothing is said when the room has no owner or this user is the one found.
    if (isMe(port, *member)) {
        const RoomMember* first = room->owner();
        if (first && !isMe(port, *first->user)) {
            m_feed.userLine(*room, *first->user, "changes your permissions");
        }
    }
}

void Rooms::onRoomPolicy(Port& port, const Packet& packet)
{
    Room* room = port.findRoom(packet.roomKey());
    PeerUser* sender = port.findUser(senderOf(packet));
    if (!room || !sender || !holdsOwnerRight(*room, *sender)) {
        return;
    }
    BodyReader body(packet);
    const std::uint8_t access = body.u8(roomPolicy::accessModeOffset);
    const std::uint8_t chat = body.u8(roomPolicy::chatModeOffset);
    if (access == unchangedByte && chat == unchangedByte) {
        return;
    }
    // Each mode is applied on its own, and passes through privacyModeFrom so that the room stores
    // the code of a PrivacyMode and not the raw byte.
    if (access != unchangedByte) {
        room->accessMode = code(permissions::privacyModeFrom(access));
    }
    if (chat != unchangedByte) {
        room->chatMode = code(permissions::privacyModeFrom(chat));
    }
    m_uses.listener.roomChanged(*room);
    if (const RoomMember* first = room->owner()) {
        m_feed.userLine(*room, *first->user, "changes room policies");
    }
}

void Rooms::onKick(Port& port, const Packet& packet)
{
    PeerUser* sender = port.findUser(senderOf(packet));
    Room* room = port.findRoom(packet.roomKey());
    if (!sender || !room || !room->joined) {
        return;
    }
    // A kick names its one member; a kick sent to everybody kicks nobody.
    if (UserId{packet.targetAddress(), packet.targetSlot()} != ownId(port)) {
        return;
    }
    const RoomMember* first = room->owner();
    if (!first || first->user != sender) {
        return; // only the room's first owner may kick
    }
    // Two texts are built from the same parts. For sender Ann and reason "spam", the box ends in
    // "(spam)" and the leave reason reads "Kicked by Ann: spam"; without a reason both end before
    // that part.
    const std::string reason = BodyReader(packet).text(kickBody::reasonOffset, kickBody::reasonFieldBytes);
    const std::string name = sender->displayName;
    std::string box = "User " + name + " kicked you from room " + core::roomDescription(*room);
    std::string leaveReason = "Kicked by " + name;
    if (!reason.empty()) {
        box += " (" + reason + ")";
        leaveReason += ": " + reason;
    }
    // The box is converted to UTF-8 for display, while leaveReason stays in the network's encoding
    // because leaveRoom puts it into a packet.
    m_uses.view.messageBox(port.network().encoding().toUtf8(box));
    m_feed.playSound(kickSoundEvent);
    leaveRoom(*room, leaveReason, true); // a main room closes the port: nothing of it is touched after
}

} // namespace veskar::chat
