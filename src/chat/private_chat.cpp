// Private chats, instant messages and their receipts, notices and away.
#include "chat/rooms.h"
#include "core/chat_views.h"
#include "core/dispatcher.h"
#include "core/large_packet.h"
#include "core/model_listener.h"
#include "core/own_identity.h"
#include "core/packet_body.h"
#include "core/peer_user.h"
#include "core/port.h"
#include "core/presence.h"
#include "core/room_bodies.h"
#include "core/settings.h"
#include "core/wire_text.h"
#include "permissions/port_permissions.h"
#include "permissions/privacy_mode.h"
#include "permissions/request_actions.h"
#include "permissions/request_sender.h"

namespace veskar::chat {

using namespace veskar::core;

namespace {

constexpr std::string_view chatSoundEvent = "VskChat";
constexpr std::string_view messageSoundEvent = "VskMessage";
constexpr std::string_view privateChatPrefix = "Chat with ";
// Subject and text travel with their two NULs and the receipt byte.

} // namespace

// ---- private chat ----

void Rooms::chatWith(Room& typedIn, std::string_view nick, std::string_view password)
{
    // Both refusals below answer in the room where the command was typed, while openPrivateChat
    // has no such room and reports in the port's main room.
    Port& port = typedIn.port();
    if (nick.empty()) {
        m_feed.notice(typedIn, parameterRequiredText, true);
        return;
    }
    PeerUser* user = port.findUserByNick(nick);
    if (!user) {
        m_feed.notice(typedIn, unknownUserText, true);
        return;
    }
    openPrivateChat(port, *user, password);
}

// Creates no room: the invitation, naming the invited user in its body, goes to the request sender
// together with the password. The room comes into being in onPrivateChat.
void Rooms::openPrivateChat(Port& port, PeerUser& user, std::string_view password)
{
    if (!active(port)) {
        m_feed.notice(port.mainRoom(), notConnectedText, true);
        return;
    }
    if (isMe(port, user)) {
        m_feed.notice(port.mainRoom(), "Impossible to chat with yourself", true, true);
        return;
    }
    Packet invitation(PacketType::PrivateChat);
    invitation.setTarget(user.id.address, user.id.slot);
    BodyWriter body(invitation);
    body.address(privateChat::invitedAddressOffset, user.id.address);
    body.u8(privateChat::invitedSlotOffset, user.id.slot);
    m_uses.requestSender.send(port, invitation, user.id, code(PacketType::PrivateChat),
                              permissions::requestTimeoutMs, false, password);
}

// Runs the inviter's own packet through the same handler as a received one, so both sides build
// the room by the same steps.
void Rooms::startPrivateChat(Port& port, Packet& packet)
{
    if (!port.link()) {
        return;
    }
    const UserId own = ownId(port);
    // onPrivateChat looks up the inviter by the packet's sender fields. They must hold our own id
    // before that call, or this side would not be recognised as the inviting one.
    packet.setSenderAddress(own.address);
    packet.setSenderSlot(own.slot);
    // Handled here before it is sent, so our room already exists when the invited side answers
    // with its RoomJoin.
    onPrivateChat(port, packet);
    send(port, packet);
}

void Rooms::onPrivateChat(Port& port, const Packet& packet)
{
    BodyReader body(packet);
    PeerUser* inviter = port.findUser(senderOf(packet));
    PeerUser* invited = port.findUser(
        UserId{body.address(privateChat::invitedAddressOffset), body.u8(privateChat::invitedSlotOffset)});
    if (!inviter || !invited || inviter == invited || !port.me) {
        return;
    }
    const bool inviting = isMe(port, *inviter);
    if (!inviting && !isMe(port, *invited)) {
        return;
    }
    const RoomKey key = packet.roomKey();
    if (Room* known = key.ownerAddress.isZero() ? nullptr : port.findRoom(key)) {
        if (known->privateChat && !partnerPresent(*known)) {
            resumePrivateChat(*known, *inviter, *invited, inviting);
        }
        return;
    }
    if (key.ownerAddress.isZero() || port.rooms().size() >= portRoomsMax) {
        return;
    }
    if (!inviting && !admitInvitation(port, *inviter)) {
        return;
    }
    PeerUser& peer = inviting ? *invited : *inviter;
    Room& room = port.createRoom(key, std::string(privateChatPrefix) + peer.nick);
    room.privatePeer = &peer;
    room.accessMode = 0;
    room.chatMode = 0;
    room.privateChat = true;
    m_uses.listener.roomChanged(room);
    if (inviting) {
        m_feed.openWindow(room);
    }
    m_feed.playSound(chatSoundEvent);
    port.addMember(room, *inviter, 0, 1);
    if (inviting) {
        m_feed.notice(room, "Connection established", true);
    } else {
        m_peerChats.opened(port.serial(), room.serial(), inviter->id);
        joinRoom(room); // the room has no owner: the RoomJoin goes out at once
    }
}

// ---- a partner back on the port ----

const Rooms::AwayPartner* Rooms::awayPartner(const Room& room, const PeerUser& user) const
{
    auto found = m_awayPartners.find(room.serial());
    if (found == m_awayPartners.end() || !sameName(room.port(), found->second.nick, user.nick) ||
        !sameName(room.port(), found->second.computerName, user.computerName)) {
        return nullptr;
    }
    return &found->second;
}

void Rooms::userAdded(PeerUser& user)
{
    Port* port = user.port;
    if (!port || isMe(*port, user) || !active(*port)) {
        return;
    }
    for (const auto& room : port->rooms()) {
        if (!room->privateChat || !room->joined || partnerPresent(*room)) {
            continue;
        }
        auto found = m_awayPartners.find(room->serial());
        if (found == m_awayPartners.end() || found->second.asked || !awayPartner(*room, user)) {
            continue;
        }
        // The partner's new instance knows nothing of the chat: it is offered again, as any private
        // chat is, with its own key so both sides go on in the same room.
        found->second.asked = true;
        m_feed.notice(*room, user.displayName + std::string(partnerBackText), true);
        Packet invitation(PacketType::PrivateChat);
        invitation.setTarget(user.id.address, user.id.slot);
        invitation.setRoomKey(room->key());
        BodyWriter body(invitation);
        body.address(privateChat::invitedAddressOffset, user.id.address);
        body.u8(privateChat::invitedSlotOffset, user.id.slot);
        m_uses.requestSender.send(*port, invitation, user.id, code(PacketType::PrivateChat),
                                  permissions::requestTimeoutMs, false, {});
    }
}

void Rooms::resumePrivateChat(Room& room, PeerUser& inviter, PeerUser& invited, bool inviting)
{
    PeerUser& partner = inviting ? invited : inviter;
    // Both sides may have asked at once: the partner's own question can come after this side's was
    // answered.
    const bool resumedHere = room.privatePeer == &partner;
    if (!resumedHere && !awayPartner(room, partner)) {
        return; // not the user this chat was with
    }
    if (!inviting && !admitInvitation(room.port(), inviter)) {
        return;
    }
    m_awayPartners.erase(room.serial());
    room.privatePeer = &partner;
    m_uses.listener.roomChanged(room);
    if (!inviting) {
        // Both kept the chat (each lost the other for a while): the inviter is taken back in, and
        // hears of this instance again.
        room.port().addMember(room, inviter, 0, 1);
        sendJoin(room);
    }
}

void Rooms::sendJoin(Room& room)
{
    Packet join(PacketType::RoomJoin);
    join.setRoomKey(room.key());
    BodyWriter body(join);
    body.u8(roomJoin::ownerOffset, 0);
    body.u8(roomJoin::talkOffset, 1);
    send(room.port(), join);
}

std::string_view Rooms::partnerAbsentText(const Room& room) const
{
    auto found = m_awayPartners.find(room.serial());
    if (found == m_awayPartners.end()) {
        return partnerGoneText;
    }
    return found->second.asked ? partnerAskedText : partnerAwayText;
}

bool Rooms::admitInvitation(Port& port, const PeerUser& inviter)
{
    // A chat is opened here only when this user agreed to it: its request was granted (by the
    // setting or by the user's click), or every user is allowed anyway. A bare PrivateChat, or one
    // sent while the question is still open, is not taken.
    permissions::PortPermissions& permissions = permissions::portPermissions(port);
    const bool allowAll =
        permissions::privacyModeFrom(m_uses.settings.chatPrivacy) == permissions::PrivacyMode::AllowAll;
    // Tested before the budget, so an invitation without consent is dropped silently: it draws no
    // notice and uses no entry in the list of told senders.
    if (!allowAll && !permissions.chatGranted.contains(inviter.serial)) {
        return false;
    }
    switch (m_peerChats.admit(port.serial(), inviter.id)) {
    case PeerChatBudget::Verdict::Open:
        break;
    case PeerChatBudget::Verdict::RefuseAndTell:
        m_feed.systemNotice(port.mainRoom(), "Private chat with " + inviter.displayName +
                                                 " refused: too many chat windows are open");
        return false;
    case PeerChatBudget::Verdict::RefuseQuietly:
        return false;
    }
    // Reached only when the chat is admitted. An inviter refused for too many windows keeps the
    // grant for a later try. The grant goes by the user's serial, while the budget goes by user
    // id.
    permissions.takeChatGrant(inviter.serial);
    return true;
}

// ---- instant messages ----

void Rooms::sendInstantMessage(Room& typedIn, PeerUser& to, std::string_view text)
{
    Port& port = typedIn.port();
    // Without text the compose window opens with the recipient filled in; with text the message
    // goes out directly, under an empty subject.
    if (text.empty()) {
        m_uses.messages.openCompose(port, &to);
        return;
    }
    m_uses.messages.sendMessage(port, to, std::string(), std::string(text), false);
}

void Rooms::onInstantMessage(Port& port, const UserId& sender, std::span<const std::uint8_t> record)
{
    PeerUser* from = port.findUser(sender);
    if (!from) {
        return;
    }
    // One reader walks the record, so the order of reads matters: subject, then text, then the
    // receipt byte, each starting where the last ended.
    platform::ByteReader run = BodyReader(record).readerAt(instantMessage::subjectOffset);
    const auto subject = run.cString();
    const auto text = subject ? run.cString() : std::nullopt;
    // Either part may be empty, but not both. A message dropped here makes no sound and sends no
    // receipt.
    if (!subject || !text || (subject->empty() && text->empty())) {
        return;
    }
    // The receipt byte is optional: a record that ends after the text counts as not asking, and
    // the length test keeps the read inside the record.
    const bool wantsReceipt = run.remaining() > 0 && run.u8() != 0;
    m_uses.messages.messageArrived(port, *from, *subject, *text, wantsReceipt);
    m_feed.playSound(messageSoundEvent);
    // The receipt goes back whatever the sender wished.
    Packet receipt(PacketType::Notice);
    receipt.setTarget(sender.address, sender.slot);
    BodyWriter(receipt).u8(noticeBody::kindOffset, NoticeKind::messageReceipt);
    send(port, receipt);
}

// ---- notices ----

void Rooms::onNotice(Port& port, const Packet& packet)
{
    // A notice is shown only if its sender is known and its room has a window; it does not open
    // one.
    PeerUser* sender = port.findUser(senderOf(packet));
    Room* room = port.findRoom(packet.roomKey());
    if (!sender || !room || !m_feed.hasWindow(*room)) {
        return;
    }
    BodyReader body(packet);
    switch (body.u8(noticeBody::kindOffset)) {
    case NoticeKind::action:
        // An action line is chat like any other: only members who may talk are heard.
        if (room->joined && mayTalk(*room, *sender)) {
            // The sender's name is put in front here, so the text "waves" from Anna reads "Anna
            // waves".
            m_feed.notice(*room,
                          sender->displayName + " " +
                              body.text(noticeBody::textOffset, noticeBody::textFieldBytes),
                          false);
        }
        break;
    case NoticeKind::messageReceipt:
        m_feed.userLine(*room, *sender, "receives your message");
        break;
    case NoticeKind::alertReceipt:
        // One notice kind carries both answers: a nonzero flag means the alert was received, zero
        // that the peer has alerts disabled.
        m_feed.userLine(*room, *sender,
                        body.u8(noticeBody::flagOffset) ? "receives your alert message"
                                                        : "disabled alert messages");
        break;
    default:
        break;
    }
}

// ---- away ----

void Rooms::toggleAway()
{
    m_uses.presence.toggleAway();
}

} // namespace veskar::chat
