// Rooms and room chat: creating, joining and leaving rooms, chat text and action lines.
#include "chat/rooms.h"

#include "core/chat_views.h"
#include "core/dispatcher.h"
#include "core/model_listener.h"
#include "core/own_identity.h"
#include "core/packet_body.h"
#include "core/peer_user.h"
#include "core/port.h"
#include "core/presence.h"
#include "core/presence_bodies.h"
#include "core/room_bodies.h"
#include "core/settings.h"
#include "permissions/permission_table.h"
#include "permissions/request_actions.h"
#include "permissions/request_sender.h"
#include "platform/text_encoding.h"
#include "platform/utf8.h"

#include <algorithm>

namespace veskar::chat {

using namespace veskar::core;

namespace {

// Reduces rights bytes from a packet to 0 or 1 before they are stored, so any non-zero value
// counts as set.
std::uint8_t flag(std::uint8_t value)
{
    return value != 0 ? 1 : 0;
}

// "games", "GAMES" and "gAmEs" all become "Games": in the network's case table, character by
// character for a name written in UTF-8.
std::string roomNameCase(const platform::TextEncoding& encoding, std::string_view name)
{
    const std::string lower = encoding.toLower(name);
    // One byte is the first character in a single-byte encoding; the min keeps an empty name at 0,
    // so the substr calls stay in range.
    std::size_t firstBytes = std::min<std::size_t>(1, lower.size());
    if (platform::TextEncoding::readsAsUtf8(lower)) {
        // decode moves the position past the first character, which leaves its length in bytes.
        // For "élan" in UTF-8 that is 2, so the two bytes of "é" are raised together and not
        // split.
        firstBytes = 0;
        platform::utf8::decode(lower, firstBytes);
    }
    return encoding.toUpper(lower.substr(0, firstBytes)) + lower.substr(firstBytes);
}

} // namespace

// Connects the packet types to their handlers and fills two of the request actions. The callables
// stored here capture this object, so it must outlive both the table and the actions.
void Rooms::install(Dispatcher& table, permissions::RequestActions& actions)
{
    // Turns a member function of the common handler shape into a callable bound to this object.
    // Instant messages need their own lambdas because their handler takes a sender and a byte
    // range.
    auto bind = [this](void (Rooms::*handler)(Port&, const Packet&)) {
        return [this, handler](Port& port, const Packet& packet) { (this->*handler)(port, packet); };
    };
    table.on(PacketType::RoomText, HandleWhen::ActiveOnly, bind(&Rooms::onRoomText));
    table.on(PacketType::RoomCreate, HandleWhen::ActiveOnly, bind(&Rooms::onRoomCreate));
    table.on(PacketType::RoomJoin, HandleWhen::ActiveOnly, bind(&Rooms::onRoomJoin));
    table.on(PacketType::MemberState, HandleWhen::ActiveOnly, bind(&Rooms::onMemberState));
    table.on(PacketType::RoomPolicy, HandleWhen::ActiveOnly, bind(&Rooms::onRoomPolicy));
    table.on(PacketType::PrivateChat, HandleWhen::ActiveOnly, bind(&Rooms::onPrivateChat));
    table.on(PacketType::Notice, HandleWhen::ActiveOnly, bind(&Rooms::onNotice));
    table.on(PacketType::Kick, HandleWhen::ActiveOnly, bind(&Rooms::onKick));
    table.on(PacketType::InstantMessage, HandleWhen::ActiveOnly, [this](Port& port, const Packet& packet) {
        onInstantMessage(port, senderOf(packet), packet.bytes());
    });
    // A message too long for an ordinary packet arrives as a LargePacket. Both forms are reduced
    // to sender and bytes, so one handler parses them.
    table.onLarge(PacketType::InstantMessage, [this](Port& port, const LargePacket& packet) {
        onInstantMessage(port, UserId{packet.senderAddress(), packet.senderSlot()}, packet.bytes());
    });
    actions.openPrivateChat = [this](Port& port, Packet& packet) { startPrivateChat(port, packet); };
    actions.sendRoomPolicy = [this](Port& port, Room& room, std::uint8_t access, std::uint8_t chat) {
        sendRoomPolicy(port, room, access, chat);
    };
}

// ---- helpers ----

bool Rooms::active(const Port& port) const
{
    return port.link() && port.link()->active();
}

// Without a link this is a default UserId, so callers that put it into a packet or key check the
// link or active() first.
UserId Rooms::ownId(const Port& port) const
{
    return port.link() ? UserId{port.link()->ownAddress(), port.link()->ownSlot()} : UserId{};
}

// Compares object identity, not names or addresses. While port.me is null, no user is taken for
// this one.
bool Rooms::isMe(const Port& port, const PeerUser& user) const
{
    return port.me == &user;
}

// Drops the packet silently when there is no link. It does not test whether the link is active;
// operations that must tell the user so check active() beforehand.
void Rooms::send(Port& port, Packet& packet)
{
    if (port.link()) {
        port.link()->send(packet);
    }
}

// A command typed in a room is answered in that room; with no such room the text goes into a
// message box.
void Rooms::tell(Room* typedIn, std::string_view text)
{
    if (typedIn) {
        m_feed.notice(*typedIn, text, true);
    } else {
        m_uses.view.messageBox(text);
    }
}

bool Rooms::mayTalk(const Room& room, const PeerUser& user)
{
    const RoomMember* member = room.findMember(user);
    return member && member->talk;
}

// ---- model changes ----

void Rooms::roomRemoved(Room& room)
{
    // The budget and the away partners are keyed by the room's serial. Both entries must go with
    // the room, or a vanished chat would keep its place in the budget.
    m_peerChats.closed(room.serial());
    m_awayPartners.erase(room.serial());
    m_feed.forget(room);
}

void Rooms::portRemoved(Port& port)
{
    m_peerChats.portClosed(port.serial());
    // Away partners are stored per room and not per port, so the port's rooms are walked to find
    // them.
    for (const auto& room : port.rooms()) {
        m_awayPartners.erase(room->serial());
    }
    m_feed.forget(port.mainRoom());
}

void Rooms::userChanged(PeerUser& user)
{
    // A private chat is named after its peer and follows the peer's nick.
    if (!user.port) {
        return;
    }
    for (const auto& room : user.port->rooms()) {
        if (room->privatePeer != &user) {
            continue;
        }
        const std::string before = room->name();
        room->setName("Chat with " + user.nick);
        // A user change that leaves the nick alone gives the same name again, and the listener is
        // then not bothered.
        if (room->name() != before) {
            m_uses.listener.roomChanged(*room);
        }
    }
}

void Rooms::memberRemoved(Room& room, PeerUser& user)
{
    // The leaving user is passed along so that it is not counted as present even if the member
    // list still holds it. The rest applies only to a joined private chat that has just lost its
    // partner.
    if (!room.privateChat || !room.joined || &user == room.port().me || partnerPresent(room, &user)) {
        return;
    }
    // Leaving the whole port may be a restart or a lost connection, so nick and computer name are
    // copied for userAdded to recognise the partner's new instance. Leaving just this room ends
    // the chat, and no entry is kept.
    if (room.port().leavingPort() == &user) {
        m_awayPartners[room.serial()] = AwayPartner{std::string(user.nick), std::string(user.computerName)};
        m_feed.notice(room, partnerAwayText, true);
    } else {
        m_awayPartners.erase(room.serial());
        m_feed.notice(room, partnerGoneText, true);
    }
}

// True if the room has a member other than this user and the one given as leaving. Callers that
// pass no leaving user ask about the list as it stands.
bool Rooms::partnerPresent(const Room& room, const PeerUser* leaving)
{
    const PeerUser* self = room.port().me;
    return std::any_of(room.members().begin(), room.members().end(), [&](const RoomMember& member) {
        return member.user != nullptr && member.user != self && member.user != leaving;
    });
}

// ---- creating ----

void Rooms::createRoom(Port& port, Room* typedIn, std::string_view name)
{
    if (!active(port)) {
        tell(typedIn, notConnectedText);
        return;
    }
    if (name.empty()) {
        tell(typedIn, parameterRequiredText);
        return;
    }
    // This limit holds for the create command alone. joinRoomByName can also create a room, but
    // meets only the roomNameCharsMax check in createNamedRoom.
    if (name.size() > createNameCharsMax) {
        tell(typedIn, "Room name is too long");
        return;
    }
    if (port.findRoomByName(name)) {
        tell(typedIn, "There is another room with this name. Use JOIN command");
        return;
    }
    createNamedRoom(port, typedIn, name);
}

// Joins the room if one of that name is found, and creates it otherwise. The password matters only
// for joining.
void Rooms::joinRoomByName(Port& port, Room* typedIn, std::string_view name, std::string_view password)
{
    if (!active(port)) {
        tell(typedIn, notConnectedText);
        return;
    }
    if (name.empty()) {
        tell(typedIn, parameterRequiredText);
        return;
    }
    // Two rooms of the same name made at the same time by different users both exist; the
    // first one found is joined.
    if (Room* room = port.findRoomByName(name)) {
        joinRoom(*room, password);
        return;
    }
    createNamedRoom(port, typedIn, name);
}

void Rooms::createNamedRoom(Port& port, Room* typedIn, std::string_view name)
{
    if (name.size() > roomNameCharsMax) {
        tell(typedIn, "Room name is too long");
        return;
    }
    const UserId own = ownId(port);
    const std::uint8_t start = port.roomNumberCounter;
    std::optional<std::uint8_t> number;
    // Looks for a number not yet used under this user's own address and slot, beginning at the
    // port's counter. The cast wraps the candidate: from 254 the tries are 254, 255, 0, 1 and so
    // on, until one is free or roomNumbersCount tries are spent.
    for (std::size_t step = 0; step < roomNumbersCount && !number; ++step) {
        const auto candidate = static_cast<std::uint8_t>(start + step);
        if (!port.findRoom(RoomKey{own.address, own.slot, candidate})) {
            number = candidate;
        }
    }
    if (!number) {
        m_feed.notice(port.mainRoom(), "Too many rooms", true);
        return;
    }
    const core::Settings& settings = m_uses.settings;
    Packet create(PacketType::RoomCreate);
    create.setRoomKey(RoomKey{own.address, own.slot, *number});
    BodyWriter body(create);
    // The creator enters its own room with both the owner and the talk right, and the two modes
    // start from the user's settings.
    body.u8(roomCreate::ownerOffset, 1);
    body.u8(roomCreate::talkOffset, 1);
    body.u8(roomCreate::accessModeOffset, settings.roomPrivacy);
    body.u8(roomCreate::chatModeOffset, settings.roomAuditPrivacy);
    body.textField(roomCreate::nameOffset, roomNameCase(port.network().encoding(), name));
    // Moved on before the packet returns. Until then findRoom does not know the new room, so a
    // second creation in between would otherwise pick the same number. After 255 the counter goes
    // back to 0.
    port.roomNumberCounter = static_cast<std::uint8_t>(*number + 1);
    // The room appears here when this packet comes back, as it does everywhere else.
    send(port, create);
}

void Rooms::onRoomCreate(Port& port, const Packet& packet)
{
    const RoomKey key = packet.roomKey();
    // A key that is already known is a duplicate, or an attempt to take over someone's room.
    if (key.ownerAddress.isZero() || port.findRoom(key)) {
        return;
    }
    BodyReader body(packet);
    const std::string name = body.textField(roomCreate::nameOffset);
    // The room limit is applied to creations arriving from the network, so the number of rooms
    // kept for a port stays bounded whoever creates them.
    if (name.empty() || port.rooms().size() >= portRoomsMax) {
        return;
    }
    PeerUser* sender = port.findUser(senderOf(packet));
    Room& room = port.createRoom(key, name);
    room.accessMode = code(permissions::privacyModeFrom(body.u8(roomCreate::accessModeOffset)));
    room.chatMode = code(permissions::privacyModeFrom(body.u8(roomCreate::chatModeOffset)));
    if (!sender) {
        return; // stays without members until someone joins or the port closes
    }
    const bool own = isMe(port, *sender);
    // For a room this user created, its own settings are applied and a window opens; another
    // user's room is merely added to the model.
    if (own) {
        permissions::applyOwnedRoomPolicy(room, m_uses.settings);
        m_feed.openWindow(room);
    }
    port.addMember(room, *sender, flag(body.u8(roomCreate::ownerOffset)),
                   flag(body.u8(roomCreate::talkOffset)));
    if (own) {
        m_feed.notice(room, "Connection established", true);
    }
}

// ---- joining and leaving ----

void Rooms::joinRoom(Room& room, std::string_view password)
{
    Port& port = room.port();
    if (room.isMain()) {
        m_uses.view.showRoom(room);
        return;
    }
    // Opened before the checks, so that the notice about a missing connection has a window to
    // appear in. For a room already joined, this is all that happens.
    m_feed.openWindow(room);
    if (room.joined) {
        return;
    }
    if (!active(port)) {
        m_feed.notice(room, notConnectedText, true);
        return;
    }
    Packet join(PacketType::RoomJoin);
    join.setRoomKey(room.key());
    BodyWriter body(join);
    body.u8(roomJoin::ownerOffset, 0);
    body.u8(roomJoin::talkOffset, 1);
    const RoomMember* owner = room.owner();
    // Another user's room is entered through a request to its owner, with the password. If there
    // is no owner, or the owner is this user, there is nobody to ask and the join goes out
    // directly.
    if (owner && !isMe(port, *owner->user)) {
        m_uses.requestSender.send(port, join, owner->user->id, code(PacketType::RoomJoin),
                                  permissions::requestTimeoutMs, false, password);
        return;
    }
    send(port, join);
}

void Rooms::onRoomJoin(Port& port, const Packet& packet)
{
    Room* room = port.findRoom(packet.roomKey());
    PeerUser* sender = port.findUser(senderOf(packet));
    // A repeated join from someone already in the room is dropped here, so it cannot change the
    // rights that member holds.
    if (!room || !sender || room->isMain() || room->findMember(*sender)) {
        return;
    }
    // Only its two parties are ever in a private chat.
    if (isPrivateChat(*room) && room->privatePeer != sender && !isMe(port, *sender)) {
        return;
    }
    // Nobody joins as an owner: admission hands out the talk right only, so an owner byte here
    // is a claim nobody granted.
    port.addMember(*room, *sender, 0, flag(BodyReader(packet).u8(roomJoin::talkOffset)));
    if (isMe(port, *sender)) {
        m_feed.notice(*room, "Connection established", true);
    }
}

void Rooms::leaveRoom(Room& room, std::string_view reason, bool forced)
{
    Port& port = room.port();
    if (room.isMain()) {
        m_uses.presence.closePort(port, forced, reason);
        return;
    }
    if (room.joined && port.me && active(port)) {
        // The right is handed over while this user is still a member. Once the leave is handled,
        // onMemberState would find no owner entry for the sender and ignore the promotion.
        if (room.owned) {
            handOver(room);
        }
        Packet leave(PacketType::RoomLeave);
        leave.setRoomKey(room.key());
        if (!reason.empty()) {
            // The reason may use the rest of the packet, from its offset to the end.
            BodyWriter(leave).text(leaveReasonOffset, reason, Packet::sizeBytes - leaveReasonOffset);
        }
        send(port, leave);
    }
    // The steps from here also run for a room that was never joined, such as one whose join
    // request is still open. They stand before removeMember because the room may not exist after
    // it.
    m_feed.closeWindow(room);
    m_peerChats.closed(room.serial());
    room.joined = false;
    if (port.me && room.findMember(*port.me)) {
        port.removeMember(room, *port.me); // may delete the room
    }
}

// ---- chat text and action lines ----

void Rooms::sayText(Room& room, std::string_view text)
{
    // The checks run from connection to partner to talk right, and the first that fails decides
    // the notice. An empty line is then ignored without a word. The text is not written to the
    // window here; onRoomText does that for lines that arrive.
    Port& port = room.port();
    if (!active(port) || !room.joined) {
        m_feed.notice(room, notConnectedText, true);
        return;
    }
    // In a private chat without its partner nobody would read the line. partnerAbsentText tells
    // whether the partner is gone, away or already asked back.
    if (room.privateChat && !partnerPresent(room)) {
        m_feed.notice(room, partnerAbsentText(room), true);
        return;
    }
    if (!room.myTalk) {
        m_feed.notice(room, "You don't have permissions to chat in this room. Use TALK command", true);
        return;
    }
    if (text.empty()) {
        return;
    }
    Packet line(PacketType::RoomText);
    line.setRoomKey(room.key());
    BodyWriter(line).text(roomText::textOffset, text, roomText::fieldBytes);
    send(port, line);
}

void Rooms::onRoomText(Port& port, const Packet& packet)
{
    Room* room = port.findRoom(packet.roomKey());
    PeerUser* sender = port.findUser(senderOf(packet));
    // A reader's lines are not shown: the talk right is what makes a member heard.
    if (!room || !sender || !room->joined || !mayTalk(*room, *sender)) {
        return;
    }
    m_feed.chatText(*room, *sender, BodyReader(packet).text(roomText::textOffset, roomText::fieldBytes));
}

void Rooms::sayAction(Room& room, std::string_view text)
{
    Port& port = room.port();
    if (!active(port) || !room.joined) {
        m_feed.notice(room, notConnectedText, true);
        return;
    }
    if (room.privateChat && !partnerPresent(room)) {
        m_feed.notice(room, partnerAbsentText(room), true);
        return;
    }
    // Unlike an empty chat line, an action without text is answered with a notice, and this comes
    // before the talk right is checked.
    if (text.empty()) {
        m_feed.notice(room, parameterRequiredText, true);
        return;
    }
    if (!room.myTalk) {
        m_feed.notice(room, "You don't have permissions to chat in this room. Use TALK command", true);
        return;
    }
    // Actions share the Notice packet type with the message and alert receipts. The kind byte
    // tells them apart in onNotice, which shows an action only if its sender may talk.
    Packet action(PacketType::Notice);
    action.setRoomKey(room.key());
    BodyWriter body(action);
    body.u8(noticeBody::kindOffset, NoticeKind::action);
    body.text(noticeBody::textOffset, text, noticeBody::textFieldBytes);
    send(port, action);
}

} // namespace veskar::chat
