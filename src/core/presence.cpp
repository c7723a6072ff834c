/*
 * Keeps the user list of each port in step with the network: handlers registered by install()
 * react to incoming packets, and the public methods send this instance's own news. An opened port
 * runs through attachLink, a SlotAssigned event and sendAnnounce; the own announce then comes back
 * twice to onAnnounce, first to activate the link and then to send the user record. That record,
 * received in onUserInfo, adds the own user and completes the connection. Users stay known while
 * their Alive packets refresh a counter that tick() lowers. Closing sends a leave before the link
 * is detached, and may be put off while stored messages are handed over.
 */
#include "core/presence.h"

#include "core/lan_transport.h"
#include "core/member_state.h"
#include "core/packet_body.h"
#include "core/presence_bodies.h"
#include "platform/event_loop.h"
#include "platform/host_info.h"

#include <algorithm>

namespace veskar::core {

namespace {

using platform::Ipv4Address;

// Texts in each part of a user-information reply; trailing empty ones do not travel, so the
// reader takes the count from the part.
constexpr std::size_t whoisPart0Texts = 7;
// Both counts must match the lists built in onWhoisQuery: seven texts from the nick to the phone
// number, then the address and the notes. A text added there without raising its count here would
// never be read.
constexpr std::size_t whoisPart1Texts = 2;

} // namespace

// Address and slot identify a user together, so two senders at one address differ by their slot.
UserId senderOf(const Packet& packet)
{
    return UserId{packet.senderAddress(), packet.senderSlot()};
}

void Presence::install()
{
    Dispatcher& table = m_uses.dispatcher;
    // The stored handlers capture this object by pointer, so the dispatcher must not call them
    // once this Presence is gone.
    auto bind = [this](void (Presence::*handler)(Port&, const Packet&)) {
        return [this, handler](Port& port, const Packet& packet) { (this->*handler)(port, packet); };
    };
    // Announce has to be handled on inactive ports too, because the own announce coming back is
    // what activates the link in onAnnounce.
    table.on(PacketType::Announce, HandleWhen::Always, bind(&Presence::onAnnounce));
    table.on(PacketType::UserInfo, HandleWhen::ActiveOnly, bind(&Presence::onUserInfo));
    table.on(PacketType::Alive, HandleWhen::ActiveOnly, bind(&Presence::onAlive));
    table.on(PacketType::RoomLeave, HandleWhen::ActiveOnly, bind(&Presence::onRoomLeave));
    table.on(PacketType::Bye, HandleWhen::ActiveOnly, bind(&Presence::onBye));
    table.on(PacketType::NickChange, HandleWhen::ActiveOnly, bind(&Presence::onNickChange));
    table.on(PacketType::WhoisQuery, HandleWhen::Always, bind(&Presence::onWhoisQuery));
    table.on(PacketType::WhoisReply, HandleWhen::ActiveOnly, bind(&Presence::onWhoisReply));
    table.onLinkEvent(
        [this](Port& port, LinkEvent e, std::uint32_t a, std::uint32_t b) { onLinkEvent(port, e, a, b); });
    table.onUnknownSender(bind(&Presence::onUnknownSender));
}

// False without a link, since there is then no own address to compare; the test has to stand
// before ownId(), which dereferences the link.
bool Presence::isOwn(const Port& port, const UserId& id) const
{
    return port.link() && id == ownId(port);
}

// Needs a link on the port: callers check for one first, or run where one must exist, as after
// SlotAssigned.
UserId Presence::ownId(const Port& port) const
{
    return UserId{port.link()->ownAddress(), port.link()->ownSlot()};
}

// Without a link the packet is silently dropped, which lets changeNick() go over all ports without
// checking each one.
void Presence::send(Port& port, Packet& packet)
{
    if (port.link()) {
        port.link()->send(packet);
    }
}

// ---- opening and announcing ----

OpenPortResult Presence::openPort(Network& network, int number)
{
    // addPort() fills this in for a new port and for one that is already open; after InvalidNumber
    // it must not be used.
    Port* port = nullptr;
    const OpenPortResult result = network.addPort(number, port);
    if (result == OpenPortResult::InvalidNumber) {
        m_uses.view.messageBox(Network::invalidPortText);
        return result;
    }
    if (result == OpenPortResult::AlreadyOpen) {
        network.currentMainRoom = &port->mainRoom();
        m_uses.view.showRoom(port->mainRoom());
        return result;
    }
    // The handlers go in before attachLink() below, which may raise SlotAssigned during the call;
    // installed later, they would miss it and no announce would be sent.
    m_uses.dispatcher.install(*port);
    if (network.isLan()) {
        m_uses.services.loadStoredMessages(*port);
    }
    network.currentMainRoom = &port->mainRoom();
    m_uses.view.showRoom(port->mainRoom());
    m_uses.feed.systemNotice(port->mainRoom(), "Establishing connections for " + port->mainRoom().name());
    // Attaching may report the own address at once (a fixed LAN address), which sends the announce.
    port->attachLink(m_uses.transports, m_uses.loop.clock(), network.relayCarrier);
    // The result covers only the adding of the port. A transport that fails to open is reported
    // through onLinkEvent instead.
    return result;
}

void Presence::sendAnnounce(Port& port)
{
    Packet announce(PacketType::Announce);
    const UserId own = ownId(port);
    // Addressed to this instance itself, so nobody else has to answer yet; onAnnounce repeats it
    // to all once it has come back and the link is active.
    announce.setTarget(own.address, own.slot);
    if (port.mainRoom().owned && m_uses.services.admissionRequest(port, announce)) {
        return; // the owners decide; a time-out sends the bare announce
    }
    send(port, announce);
}

// The same packet type drives three steps. An own announce on an inactive link activates it and is
// repeated to all; an own announce on an active link sends the user record to all; another user's
// announce is answered with this instance's record and rooms.
void Presence::onAnnounce(Port& port, const Packet& packet)
{
    const UserId sender = senderOf(packet);
    const bool own = isOwn(port, sender);
    if (!port.link()->active()) {
        if (own) {
            // The link is activated before the repeat goes out, so that the repeat finds it active
            // on its return and leads to the own record instead of another repeat.
            port.link()->control(LinkEvent::PortActive);
            Packet toAll = packet;
            toAll.setTarget(Ipv4Address{}, 0);
            send(port, toAll);
        }
        // Announces of other users are ignored until the link is active.
        return;
    }
    if (own) {
        sendOwnRecord(port, std::nullopt);
        return;
    }
    // Sent to the newcomer alone. That target is what its onUserInfo recognises as an answer to
    // its own announce.
    sendOwnRecord(port, sender);
    // Unlike the user record, these go to everybody on the port. Private chats are left out, so
    // their existence is not announced.
    for (const auto& room : port.rooms()) {
        if (room->joined && !room->privatePeer && !room->privateChat) {
            sendMembershipRecord(port, *room, std::nullopt);
        }
    }
}

// No room key is set on this record, which is how onUserInfo tells it from a membership record.
// Without a target it goes to all.
void Presence::sendOwnRecord(Port& port, std::optional<UserId> to)
{
    const OwnIdentity& own = m_uses.own;
    const Room& main = port.mainRoom();
    Packet record(PacketType::UserInfo);
    if (to) {
        record.setTarget(to->address, to->slot);
    }
    BodyWriter body(record);
    body.u8(userRecord::ownerOffset, main.owned);
    body.u8(userRecord::talkOffset, main.myTalk);
    body.u8(userRecord::awayOffset, own.away ? 1 : 0);
    // Nick and computer name travel in the encoding of the port's network, so the same identity
    // can give different bytes on two networks.
    const platform::TextEncoding& encoding = port.network().encoding();
    body.textField(userRecord::nickOffset, own.wireNick(encoding));
    body.textField(userRecord::computerNameOffset, own.wireComputerName(encoding));
    body.u32(userRecord::portFlagsOffset, port.portFlags);
    send(port, record);
}

void Presence::sendMembershipRecord(Port& port, const Room& room, std::optional<UserId> to)
{
    Packet record(PacketType::UserInfo);
    if (to) {
        record.setTarget(to->address, to->slot);
    }
    // The key sends the receiver down the room branch of onUserInfo, where the body is read with
    // the membershipRecord offsets.
    record.setRoomKey(room.key());
    BodyWriter body(record);
    body.u8(membershipRecord::ownerOffset, room.owned);
    body.u8(membershipRecord::talkOffset, room.myTalk);
    body.u8(membershipRecord::accessModeOffset, room.accessMode);
    body.u8(membershipRecord::chatModeOffset, room.chatMode);
    body.textField(membershipRecord::roomNameOffset, room.name());
    send(port, record);
}

void Presence::sendMemberState(Port& port, const Room& room, const UserId& member, std::uint8_t owner,
                               std::uint8_t talk, std::uint8_t away)
{
    Packet state = makeMemberState(room, member, owner, talk, away);
    send(port, state);
}

// ---- learning about users ----

void Presence::onUserInfo(Port& port, const Packet& packet)
{
    const UserId sender = senderOf(packet);
    const RoomKey key = packet.roomKey();
    BodyReader body(packet);
    // Null for a sender not yet known. In the main room that leads to a new user; in another room
    // the sender is not added as a member.
    PeerUser* user = port.findUser(sender);

    // A record addressed to this instance alone answers its own announce: its sender was on the
    // port first, so its owner right stands against this newcomer's (it clears the newcomer's).
    const bool answersMyAnnounce =
        port.link() && UserId{packet.targetAddress(), packet.targetSlot()} == ownId(port);

    if (key.isMainRoom()) {
        // This instance took the owner right only because nobody answered its admission in time;
        // the owner who was here first keeps it. One that came at the same moment was already
        // heard announcing itself and is known by now: neither then gives way to the other.
        if (answersMyAnnounce && !user && body.u8(userRecord::ownerOffset) && port.mainRoom().owned) {
            // Gives up the own owner right by naming this instance with owner 0, while the two
            // unchangedByte values leave talk and away as they are.
            sendMemberState(port, port.mainRoom(), ownId(port), 0, unchangedByte, unchangedByte);
        }
        // A repeated record from a known user only has its claims checked; its nick, computer
        // name, away state and port flags are not taken over.
        if (user) {
            checkClaimedRights(port, port.mainRoom(), *user, body.u8(userRecord::ownerOffset),
                               body.u8(userRecord::talkOffset), false, answersMyAnnounce);
            return;
        }
        PeerUser record;
        record.id = sender;
        record.nick = body.textField(userRecord::nickOffset);
        record.computerName = body.textField(userRecord::computerNameOffset);
        // Any nonzero byte counts as away, so the stored value is only ever 0 or 1.
        record.away = body.u8(userRecord::awayOffset) ? 1 : 0;
        record.portFlags = body.u32(userRecord::portFlagsOffset);
        const bool own = isOwn(port, sender);
        const std::uint8_t claimsOwner = body.u8(userRecord::ownerOffset);
        const std::uint8_t claimsTalk = body.u8(userRecord::talkOffset);
        PeerUser& added = port.addUser(record, claimsOwner, claimsTalk, own);
        // Checked after addUser(), because checkClaimedRights looks the sender up among the room's
        // members and gives up if it is not there.
        checkClaimedRights(port, port.mainRoom(), added, claimsOwner, claimsTalk, true, answersMyAnnounce);
        // The own record has come back, which is the end of the opening sequence.
        if (own) {
            m_uses.feed.systemNotice(port.mainRoom(), "Connection established");
            if (port.portFlags & PortFlag::delayedMsgServer) {
                m_uses.feed.systemNotice(port.mainRoom(), "Delayed messaging server enabled");
            }
        }
        // The user just added may be the recipient of a stored message.
        m_uses.services.deliverStoredMessages(port);
        return;
    }

    Room* room = port.findRoom(key);
    // The room is created before it is known whether the sender may be added; the check for an
    // empty room at the end removes it again if nobody was.
    if (!room) {
        room = &port.createRoom(key, body.textField(membershipRecord::roomNameOffset));
        room->accessMode = body.u8(membershipRecord::accessModeOffset);
        room->chatMode = body.u8(membershipRecord::chatModeOffset);
    }
    const std::uint8_t claimsOwner = body.u8(membershipRecord::ownerOffset);
    const std::uint8_t claimsTalk = body.u8(membershipRecord::talkOffset);
    // Nobody else enters a private chat by claiming to be in it.
    if (user && room->privateChat && user != room->privatePeer && user != port.me) {
        return;
    }
    if (user) {
        // Has to be read before addMember(), after which the sender would be found and could no
        // longer be told from a newcomer.
        const bool arriving = room->findMember(*user) == nullptr;
        port.addMember(*room, *user, claimsOwner, claimsTalk);
        checkClaimedRights(port, *room, *user, claimsOwner, claimsTalk, arriving, answersMyAnnounce);
    }
    // A room that an unknown user named and nobody is in is not kept.
    if (room->members().empty()) {
        port.deleteRoom(*room);
    }
}

void Presence::checkClaimedRights(Port& port, Room& room, const PeerUser& sender, std::uint8_t claimsOwner,
                                  std::uint8_t claimsTalk, bool arriving, bool answersMyAnnounce)
{
    // Only the room's first owner speaks for the room's rights.
    if (&sender == port.me || !room.owned || !port.me) {
        // The own record is not checked against itself, and without the owner right, or before the
        // own user is known, this instance has nothing to enforce.
        return;
    }
    const RoomMember* first = room.owner();
    const RoomMember* member = room.findMember(sender);
    // With several owners, only the one that room.owner() returns answers, so a wrong claim does
    // not draw a correction from each of them.
    if (!first || first->user != port.me || !member) {
        return;
    }
    // Both start as unchanged, and a packet goes out only if one is set. A newcomer claiming owner
    // 1 and talk 1 to all is answered with owner 0 and talk unchanged. A known member holding talk
    // 0 that claims talk 1 is answered with talk 0. An owner claim that answers this instance's
    // announce is left alone.
    std::uint8_t owner = unchangedByte;
    std::uint8_t talk = unchangedByte;
    if (claimsOwner && !answersMyAnnounce) {
        owner = 0;
    }
    // A member already known holds the rights this instance saw it given; a record that claims
    // the talk right beyond them is told what it holds. A newcomer's talk right is its own record's.
    if (!arriving && claimsTalk && !member->talk) {
        talk = 0;
    }
    if (owner != unchangedByte || talk != unchangedByte) {
        sendMemberState(port, room, sender.id, owner, talk, unchangedByte);
    }
}

void Presence::onUnknownSender(Port& port, const Packet& packet)
{
    const UserId sender = senderOf(packet);
    const PacketType type = packet.type();
    // Announces and main-room user records are how users become known; a leave is no reason to
    // ask after anybody.
    const bool mainRoom = packet.roomKey().ownerAddress.isZero();
    // Own packets come back too and must not start a question to oneself. A membership record or a
    // leave of another room passes this test, since it shows a user on the port who is not known
    // here.
    if (isOwn(port, sender) || type == PacketType::Announce || type == PacketType::Bye ||
        (mainRoom && (type == PacketType::UserInfo || type == PacketType::RoomLeave))) {
        return;
    }
    const std::uint64_t nowMs = m_uses.loop.clock().monotonicMs();
    // Drops the entries whose time is up, so the list doubles as the rate limit. A user asked at
    // 5000 ms is still held back at 14999 ms and can be asked again at 15000 ms.
    std::erase_if(m_reasked, [&](const Reasked& asked) { return nowMs - asked.atMs >= reaskIntervalMs; });
    const bool asked = std::any_of(m_reasked.begin(), m_reasked.end(), [&](const Reasked& entry) {
        return entry.port == port.serial() && entry.user == sender;
    });
    // The limit covers all ports together: with 64 entries less than ten seconds old, a 65th user
    // is not asked until one of them expires.
    if (asked || m_reasked.size() >= reaskedUsersMax) {
        return;
    }
    // Appending keeps the list in order of time.
    m_reasked.push_back(Reasked{port.serial(), sender, nowMs});
    // An announce addressed to the user: it answers with its user record and its rooms.
    Packet announce(PacketType::Announce);
    announce.setTarget(sender.address, sender.slot);
    send(port, announce);
}

void Presence::onAlive(Port& port, const Packet& packet)
{
    // Puts the full count back, undoing what tick() has taken off since the last Alive. A sender
    // that is not known is not added here.
    if (PeerUser* user = port.findUser(senderOf(packet))) {
        user->pingCounter = PeerUser::pingCounterStart;
    }
}

void Presence::onRoomLeave(Port& port, const Packet& packet)
{
    PeerUser* user = port.findUser(senderOf(packet));
    Room* room = port.findRoom(packet.roomKey());
    // A leave of this instance's own user is ignored; closePort() removes the port itself.
    if (!user || !room || user == port.me) {
        return;
    }
    // The reason may fill the packet from its offset to the end, the same limit that closePort()
    // uses when writing it.
    const std::string reason =
        BodyReader(packet).text(leaveReasonOffset, Packet::sizeBytes - leaveReasonOffset);
    // An empty text is passed on as no reason at all. The view points into the local string and is
    // valid only during this call.
    port.removeMember(*room, *user, reason.empty() ? std::nullopt : std::optional<std::string_view>(reason));
}

void Presence::onBye(Port& port, const Packet& packet)
{
    PeerUser* user = port.findUser(senderOf(packet));
    if (user && user != port.me) {
        // Removal from the main room takes the user off the port, as tick() does with silent
        // users; only the reason differs.
        port.removeMember(port.mainRoom(), *user, connectionFailedReason);
    }
}

void Presence::onNickChange(Port& port, const Packet& packet)
{
    PeerUser* user = port.findUser(senderOf(packet));
    if (!user) {
        return;
    }
    // The own user is not excluded: changeNick() does not touch its entry, so it is renamed here
    // when the own packet comes back.
    port.renameUser(*user, BodyReader(packet).textField(newNickOffset));
    // The new nick may be the name a stored message is waiting for.
    if (port.portFlags & PortFlag::delayedMsgServer) {
        m_uses.services.deliverStoredMessages(port);
    }
}

void Presence::onWhoisQuery(Port& port, const Packet& packet)
{
    const UserId asker = senderOf(packet);
    const OwnIdentity& own = m_uses.own;
    const core::Settings& settings = m_uses.settings;
    const platform::TextEncoding& encoding = port.network().encoding();
    // Order and number of these texts are the wire format: the reader knows them only by position,
    // so they must agree with the two counts at the top.
    const std::vector<std::string> parts[2] = {
        {own.wireNick(encoding), own.wireComputerName(encoding), encoding.fromUtf8(settings.realName),
         encoding.fromUtf8(settings.companyName), encoding.fromUtf8(settings.email),
         encoding.fromUtf8(settings.webUrl), encoding.fromUtf8(settings.phoneNumber)},
        {encoding.fromUtf8(settings.address), encoding.fromUtf8(settings.notes)},
    };
    // Both parts are sent even when their texts are empty, because the asker keeps its query open
    // until it has seen part 0 and part 1.
    for (std::uint8_t part = 0; part < 2; ++part) {
        Packet reply(PacketType::WhoisReply);
        reply.setTarget(asker.address, asker.slot);
        BodyWriter body(reply);
        body.u8(whoisReply::partOffset, part);
        platform::ByteWriter run = body.writerAt(whoisReply::stringsOffset);
        for (const std::string& text : parts[part]) {
            // Cut to what still fits, keeping room for the NULs of the texts after it.
            if (!run.cStringCut(text, run.size())) {
                // Once a text cannot be written, the rest of this part is left out; the reader
                // then simply gets fewer texts.
                break;
            }
        }
        send(port, reply);
    }
}

void Presence::onWhoisReply(Port& port, const Packet& packet)
{
    BodyReader body(packet);
    // Any nonzero byte becomes 1, which keeps the index into partSeen in range whatever the sender
    // wrote.
    const int part = body.u8(whoisReply::partOffset) ? 1 : 0;
    platform::ByteReader run = body.readerAt(whoisReply::stringsOffset);
    // Checked before the view is called, so a reply that was not asked for, is late or repeats a
    // part shows nothing.
    if (!takeWhoisPart(port, senderOf(packet), part)) {
        return;
    }
    std::vector<std::string> texts;
    const std::size_t count = part == 0 ? whoisPart0Texts : whoisPart1Texts;
    // Ends at the expected count or at the first text that cannot be read, so the view may get a
    // shorter list than the count.
    while (texts.size() < count) {
        auto text = run.cString();
        if (!text) {
            break;
        }
        texts.push_back(port.network().encoding().toUtf8(*text));
    }
    m_uses.view.userInfoReply(port, senderOf(packet), part, texts);
}

void Presence::requestWhois(Port& port, const PeerUser& user)
{
    requestWhois(port, user.id);
}

// Registers the question before sending it, since takeWhoisPart() accepts only replies that match
// an entry.
void Presence::requestWhois(Port& port, const UserId& user)
{
    const std::uint64_t nowMs = m_uses.loop.clock().monotonicMs();
    auto same = [&](const WhoisAsked& asked) { return asked.port == port.serial() && asked.user == user; };
    // Asking the same user again replaces the earlier question, so both parts are expected anew
    // and the waiting time starts over.
    std::erase_if(m_whoisAsked, same);
    if (m_whoisAsked.size() >= whoisQueriesWaitingMax) {
        // New questions are appended, so the first entry is the one sent longest ago.
        m_whoisAsked.erase(m_whoisAsked.begin()); // the oldest question gives way
    }
    m_whoisAsked.push_back(WhoisAsked{.port = port.serial(), .user = user, .sentMs = nowMs});
    Packet query(PacketType::WhoisQuery);
    query.setTarget(user.address, user.slot);
    send(port, query);
}

// Accepts each part once per question, in either order. If part 1 comes first and then part 0,
// both are accepted and the entry is removed; a second part 1 in between is refused by its flag,
// and one after that finds no entry.
bool Presence::takeWhoisPart(const Port& port, const UserId& from, int part)
{
    const std::uint64_t nowMs = m_uses.loop.clock().monotonicMs();
    // A reply exactly 30000 ms after the question still counts; from 30001 ms on its entry is
    // gone.
    std::erase_if(m_whoisAsked,
                  [&](const WhoisAsked& asked) { return nowMs - asked.sentMs > whoisReplyWaitMs; });
    auto found = std::find_if(m_whoisAsked.begin(), m_whoisAsked.end(), [&](const WhoisAsked& asked) {
        return asked.port == port.serial() && asked.user == from;
    });
    if (found == m_whoisAsked.end() || found->partSeen[part]) {
        return false;
    }
    found->partSeen[part] = true;
    if (found->partSeen[0] && found->partSeen[1]) {
        // This invalidates found, which must not be used afterwards.
        m_whoisAsked.erase(found);
    }
    return true;
}

// ---- link events ----

void Presence::onLinkEvent(Port& port, LinkEvent event, std::uint32_t, std::uint32_t)
{
    Room& main = port.mainRoom();
    switch (event) {
    // The own address and slot are set by now, which sendAnnounce() needs for its target.
    case LinkEvent::SlotAssigned:
        sendAnnounce(port);
        break;
    case LinkEvent::Disconnected: {
        // Rooms are gathered first, so the feed and the view are not called while port.rooms() is
        // being iterated. The main room is added separately because rooms() does not hold it.
        std::vector<Room*> joined;
        if (main.joined) {
            joined.push_back(&main);
        }
        for (const auto& room : port.rooms()) {
            if (room->joined) {
                joined.push_back(room.get());
            }
        }
        for (Room* room : joined) {
            m_uses.feed.systemNotice(*room, "Disconnected from Ovix server !!!");
            // A main room marked this way gets no leave packet when closePort() runs later.
            room->joined = false;
            m_uses.view.roomChanged(*room);
        }
        break;
    }
    case LinkEvent::ServerNotFound:
        m_uses.feed.systemNotice(main, "Server not found !!!", true);
        break;
    case LinkEvent::ServerContacted:
        m_uses.feed.systemNotice(main, "Ovix server contacted. Waiting for reply...");
        break;
    case LinkEvent::Welcome:
        m_uses.feed.systemNotice(main, "Welcome to Ovix server " + port.network().name);
        break;
    case LinkEvent::ProxyContacted:
        m_uses.feed.systemNotice(main, "Proxy server contacted. Waiting for reply...");
        break;
    case LinkEvent::AccessDenied:
        m_uses.feed.systemNotice(main, "Access denied to server", true);
        break;
    case LinkEvent::LanUnreachable:
        m_uses.feed.systemNotice(main, "Connection aborted: LAN is unreacheable !", true);
        explainOpenFailure(port);
        break;
    case LinkEvent::TooManyConnections:
        m_uses.feed.systemNotice(main, "Connection aborted. Too many connections to this server!", true);
        break;
    default:
        break;
    }
}

void Presence::explainOpenFailure(Port& port)
{
    // The system's own notice says only that the LAN is unreachable; on Linux the cause is nearly
    // always one of these, and each has a fix the user can apply.
    const LanTransport* transport = m_uses.transports.findOpen(port.number());
    // Adds nothing when no transport exists for this number or its opening did not fail; the
    // general notice then stands alone.
    if (!transport || !transport->openFailed()) {
        return;
    }
    // The number shown is the base plus the port number. The advice below to use a port from 74 up
    // holds only while base plus 74 makes 1024, so a change of udpBasePort has to change that text
    // too.
    const std::string udp = "UDP port " + std::to_string(LanTransport::udpBasePort + port.number());
    std::string cause;
    switch (transport->openError()) {
    case platform::NetError::AccessDenied:
        cause = udp + " is below 1024 and this program may not bind it: install with ./build.sh install "
                      "as root (it grants cap_net_bind_service), or run as root, or use a port from 74 up";
        break;
    case platform::NetError::AddressInUse:
        cause = udp + " is in use by another program on this machine; close it or choose another port";
        break;
    case platform::NetError::AddressNotAvailable:
        cause = "no interface holds the address " + m_uses.own.currentLanAddress +
                "; correct or clear the \"LocalIP\" setting";
        break;
    default:
        cause = udp + " could not be opened: " + std::string(platform::describe(transport->openError()));
        break;
    }
    m_uses.feed.systemNotice(port.mainRoom(), "(" + cause + ")");
}

// ---- keep-alive, nick, away ----

void Presence::tick()
{
    for (const auto& network : m_uses.networks.all()) {
        for (const auto& port : network->ports()) {
            // Only active links send Alive, but the counters below are lowered on every port.
            if (port->link() && port->link()->active()) {
                Packet alive(PacketType::Alive);
                send(*port, alive);
            }
            // Gathered first because removeMember() on the main room changes the user list being
            // iterated here.
            std::vector<PeerUser*> silent;
            for (const auto& user : port->users()) {
                // The counter stops at 0, where the own user may stay without being dropped. Any
                // other user whose counter goes from 1 to 0 is removed in this same tick.
                if (user->pingCounter > 0) {
                    --user->pingCounter;
                }
                if (user->pingCounter == 0 && user.get() != port->me) {
                    silent.push_back(user.get());
                }
            }
            for (PeerUser* user : silent) {
                port->removeMember(port->mainRoom(), *user, pingTimeoutReason);
            }
        }
    }
}

void Presence::changeNick(std::string_view newNick)
{
    m_uses.settings.nickName = std::string(newNick); // the user's own text, UTF-8
    // Only the nick is taken from the derived identity; the away state and computer name in use
    // stay as they are.
    m_uses.own.nick =
        OwnIdentity::derive(m_uses.settings, m_uses.host.loginName(), m_uses.own.computerName).nick;
    for (const auto& network : m_uses.networks.all()) {
        for (const auto& port : network->ports()) {
            Packet change(PacketType::NickChange);
            // Encoded per network, as each may use a different encoding.
            BodyWriter(change).textField(newNickOffset, m_uses.own.wireNick(network->encoding()));
            send(*port, change);
        }
    }
}

void Presence::toggleAway()
{
    OwnIdentity& own = m_uses.own;
    own.away = !own.away;
    for (const auto& network : m_uses.networks.all()) {
        for (const auto& port : network->ports()) {
            // Inactive ports are skipped: they send the new state in the away byte of their own
            // record once they become active.
            if (port->link() && port->link()->active()) {
                sendMemberState(*port, port->mainRoom(), ownId(*port), unchangedByte, unchangedByte,
                                own.away ? 1 : 0);
                m_uses.view.roomChanged(port->mainRoom());
            }
        }
    }
}

// ---- leaving ----

bool Presence::closePort(Port& port, bool forced, std::string_view reason)
{
    Network& network = port.network();
    // Port 255 needs forced. On a LAN the request is refused; on an Ovix network the user is
    // asked, as closing it closes the whole network.
    if (port.number() == ovixPortNumber && !forced) {
        if (network.isLan()) {
            m_uses.feed.systemNotice(port.mainRoom(), "You can't close this port!", true);
        } else {
            m_uses.view.confirmCloseOvixNetwork(network);
        }
        return false;
    }
    // Comes before anything is sent or detached, so the port still works during the hand-over.
    if (m_uses.services.handOverStoredMessages(port, forced, reason)) {
        return false; // closes when the hand-over ends
    }
    Room& main = port.mainRoom();
    if (main.joined && port.link()) {
        if (main.owned && port.me) {
            if (RoomMember* auditor = main.auditor()) {
                // The owner right passes to the auditor before the leave goes out, while this
                // instance is still a member entitled to give it.
                sendMemberState(port, main, auditor->user->id, 1, unchangedByte, unchangedByte);
            }
        }
        Packet leave(PacketType::RoomLeave);
        if (!reason.empty()) {
            BodyWriter(leave).text(leaveReasonOffset, reason, Packet::sizeBytes - leaveReasonOffset);
        }
        send(port, leave);
        // Set inactive only after the leave has been sent.
        port.link()->control(LinkEvent::PortInactive);
    }
    // Worked out before closeLocally(), after which port is gone. The flag stops recursion: when
    // closeNetwork() itself closes port 255, it is already set and no second closeNetwork()
    // starts.
    const bool wholeNetwork = !network.isLan() && port.number() == ovixPortNumber && !m_closingNetwork;
    closeLocally(port);
    if (wholeNetwork) {
        // The network may be destroyed here, so nothing after this may use it.
        closeNetwork(network);
    }
    return true;
}

// Detaches first, so no packet or event reaches a port being removed. The reference is dead once
// removePort() returns.
void Presence::closeLocally(Port& port)
{
    port.detachLink();
    port.network().removePort(port);
}

// Takes ports from the back until none is left. Each forced closePort() either removes its port or
// returns false for a hand-over, so the loop cannot spin on one port.
void Presence::closeNetwork(Network& network, std::function<void()> done)
{
    const bool nested = m_closingNetwork;
    m_closingNetwork = true;
    while (!network.ports().empty()) {
        Port& port = *network.ports().back();
        // Kept as a serial because the port may be gone by the time the wait looks for it again.
        const Serial portSerial = port.serial();
        if (!closePort(port, true)) {
            // The port hands its stored messages over and closes when that ends; the rest of the
            // network closes after it.
            m_closingNetwork = nested;
            waitForPortThenClose(network.serial(), portSerial, std::move(done));
            return;
        }
    }
    m_closingNetwork = nested;
    // The reference is dead from here on, so done runs last and must not rely on the network.
    m_uses.networks.remove(network);
    if (done) {
        done();
    }
}

// Looks again every 50 ms, holding serials instead of pointers, since both network and port can
// disappear between two looks.
void Presence::waitForPortThenClose(Serial networkSerial, Serial portSerial, std::function<void()> done)
{
    std::weak_ptr<bool> alive = m_alive;
    m_uses.loop.startOneShot(closeRecheckIntervalMs,
                             [this, alive, networkSerial, portSerial, done = std::move(done)]() mutable {
                                 if (!alive.lock()) {
                                     return;
                                 }
                                 Network* network = m_uses.networks.find(networkSerial);
                                 // The network can already be gone, for example when its port 255
                                 // finished its hand-over and took the rest along; done still has
                                 // to run.
                                 if (!network) {
                                     if (done) {
                                         done();
                                     }
                                 } else if (network->findPortBySerial(portSerial)) {
                                     // Still handing over: a new one-shot is started and done
                                     // moves along with it.
                                     waitForPortThenClose(networkSerial, portSerial, std::move(done));
                                 } else {
                                     // The awaited port has closed, so closing goes on with the
                                     // remaining ports, and may wait again for another one.
                                     closeNetwork(*network, std::move(done));
                                 }
                             });
}

} // namespace veskar::core
