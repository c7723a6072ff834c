/*
 * Keeps a port's users and rooms in step with its traffic and reports changes to the listener.
 * Packets enter through linkDeliver, which joins fragments and hands the result to the installed
 * handlers; the adding, removing, renaming and rights methods change the model and tell
 * m_listener. users() reads the main room's member list, so being on the port means being a member
 * there. A display name points into the user's own record or into m_sharedDisplayNames, so the
 * text it points to must stay alive as long as it is shown.
 */
#include "core/port.h"

#include "core/model_listener.h"
#include "core/network.h"
#include "core/settings.h"
#include "core/wire_text.h"

#include <algorithm>
#include <cstdio>

namespace veskar::core {

namespace {

// A member list grows by its size over this, and by at least the minimum.
constexpr std::size_t memberListGrowthDivisor = 8;
// Below 8 members the division yields 0; this minimum still makes room for more.
constexpr std::size_t memberListGrowthMin = 4;

std::string mainRoomName(std::uint8_t number)
{
    if (number == ovixPortNumber) {
        return "Ovix Port";
    }
    char name[16];
    // Pads to two digits: 5 gives "Port 05", 19 gives "Port 19". Even three digits fit the 16
    // bytes.
    std::snprintf(name, sizeof name, "Port %.2i", number);
    return name;
}

std::uint32_t flagsFromSettings(const core::Settings& settings)
{
    // One bit per setting: acceptOvix with internetAccess gives 0x01 | 0x08 = 0x09.
    std::uint32_t flags = 0;
    if (settings.acceptOvix)
        flags |= PortFlag::acceptOvix;
    if (settings.acceptOvixToLan)
        flags |= PortFlag::acceptOvixToLan;
    if (settings.acceptOvixProxy)
        flags |= PortFlag::acceptOvixProxy;
    if (settings.internetAccess)
        flags |= PortFlag::internetAccess;
    if (settings.delayedMsgServer)
        flags |= PortFlag::delayedMsgServer;
    return flags;
}

} // namespace

// m_serial is declared before m_messageIds, so it already has its value when the first message
// number is computed from it.
Port::Port(Network& network, std::uint8_t number, const core::Settings& settings, ModelListener& listener)
    : m_network(&network), m_number(number), m_listener(&listener),
      // Large-packet numbers start somewhere new for every port, so a re-opened port's numbers do
      // not collide with fragments of its earlier life still in flight.
      m_messageIds(static_cast<std::uint32_t>(m_serial * 2654435761u))
{
    const bool lan = network.kind() == NetworkKind::Lan;
    portFlags = lan ? flagsFromSettings(settings) : 0;

    m_mainRoom = std::make_unique<Room>(*this, RoomKey{}, mainRoomName(number));
    Room& main = *m_mainRoom;
    // Number 255 on a network other than the LAN falls to the second branch, since 255 is also at
    // least 19. Unowned ports, below 19, keep the modes a Room starts with.
    if (number == ovixPortNumber && lan) {
        main.accessMode = settings.ovixPrivacy;
        main.chatMode = settings.ovixAuditPrivacy;
    } else if (number >= firstOwnedPortNumber) {
        main.accessMode = settings.portPrivacy;
        main.chatMode = settings.portAuditPrivacy;
    }
    main.myTalk = 1;
    main.owned = number >= firstOwnedPortNumber ? 1 : 0;
}

Port::~Port()
{
    // Done here, while the whole port still exists: the link refers back to it, and members
    // declared after m_link, such as the assembler, would be destroyed before the link.
    detachLink();
}

void Port::attachLink(LanTransports& transports, const platform::Clock& clock, RelayCarrier* relay)
{
    detachLink();
    // The clock is borrowed and must outlive its use here. It and m_link are set before attach(),
    // so a delivery made during attaching finds both.
    m_clock = &clock;
    m_link = std::make_unique<PortLink>(transports, *this);
    const bool ovix = m_network->kind() == NetworkKind::Ovix;
    m_link->attach(m_number, ovix ? LinkKind::OvixPort : LinkKind::LanPort, relay);
}

void Port::detachLink()
{
    if (m_link) {
        // Detaching may send the farewell; the link object goes only after that.
        m_link->detach();
        m_link.reset();
    }
}

void Port::sendLarge(LargePacket& packet)
{
    // Without a link the packet is dropped and no message id is used up.
    if (!m_link) {
        return;
    }
    // The id is taken once for the whole loop, so the fragments share it.
    for (Packet& fragment : packet.toFragments(m_messageIds.take())) {
        m_link->send(fragment);
    }
}

void Port::linkDeliver(const Packet& packet)
{
    if (packet.type() == PacketType::Fragment) {
        if (!m_link || !m_link->active()) {
            return; // fragments count only once the port is active
        }
        const std::uint64_t now = m_clock ? m_clock->monotonicMs() : 0;
        // The assembler takes the fragment even when no handler is installed; the handler runs
        // only when receive() yields a large packet.
        if (auto large = m_assembler.receive(packet, now); large && handlers.largePacket) {
            handlers.largePacket(*this, *large);
        }
        // Fragment is itself a wire type, so without this return the raw piece would also reach
        // handlers.packet.
        return;
    }
    if (!isWireType(packet.typeCode())) {
        return; // unknown types are ignored
    }
    if (handlers.packet) {
        handlers.packet(*this, packet);
    }
}

void Port::linkNotify(LinkEvent event, std::uint32_t a, std::uint32_t b)
{
    if (handlers.linkEvent) {
        handlers.linkEvent(*this, event, a, b);
    }
}

PeerUser* Port::findUser(const UserId& id, const Room* within) const
{
    for (const auto& user : users()) {
        if (user->id == id) {
            // addUser keeps ids unique, so a match outside the given room ends the search.
            if (within && !within->findMember(*user)) {
                return nullptr;
            }
            return user.get();
        }
    }
    return nullptr;
}

PeerUser* Port::findUserByNick(std::string_view nick) const
{
    // When several users share the nick, the one who came first is found.
    for (const auto& user : users()) {
        if (sameName(*this, user->nick, nick)) {
            return user.get();
        }
    }
    return nullptr;
}

PeerUser* Port::findUserByNickAndComputer(std::string_view nick, std::string_view computer) const
{
    // With both criteria empty, the first user of the port is returned.
    for (const auto& user : users()) {
        if ((nick.empty() || sameName(*this, user->nick, nick)) &&
            (computer.empty() || sameName(*this, user->computerName, computer))) {
            return user.get();
        }
    }
    return nullptr;
}

Room* Port::findRoom(const RoomKey& key) const
{
    // A zero owner address stands for the main room, whatever else the key holds.
    if (key.ownerAddress.isZero()) {
        return m_mainRoom.get();
    }
    for (const auto& room : m_rooms) {
        if (room->key() == key) {
            return room.get();
        }
    }
    return nullptr;
}

Room* Port::findRoomByName(std::string_view name) const
{
    // The main room is not in m_rooms, so its name is not matched here.
    for (const auto& room : m_rooms) {
        if (sameName(*this, room->name(), name)) {
            return room.get();
        }
    }
    return nullptr;
}

Room* Port::findRoomBySerial(Serial serial) const
{
    if (m_mainRoom->serial() == serial) {
        return m_mainRoom.get();
    }
    for (const auto& room : m_rooms) {
        if (room->serial() == serial) {
            return room.get();
        }
    }
    return nullptr;
}

PeerUser* Port::findUserBySerial(Serial serial) const
{
    for (const auto& user : users()) {
        if (user->serial == serial) {
            return user.get();
        }
    }
    return nullptr;
}

Room& Port::createRoom(const RoomKey& key, std::string name)
{
    // The key is not checked for duplicates; findRoom would return only the earlier room. Rooms
    // are held by pointer, so the returned reference survives growth of m_rooms and ends with
    // deleteRoom.
    m_rooms.push_back(std::make_unique<Room>(*this, key, std::move(name)));
    Room& room = *m_rooms.back();
    m_listener->roomAdded(room);
    return room;
}

PeerUser& Port::addUser(const PeerUser& record, std::uint8_t owner, std::uint8_t talk, bool own)
{
    if (PeerUser* known = findUser(record.id)) {
        return *known;
    }
    PeerUser& added = m_users.add(record);
    // The record was copied whole, so its serial, port and counter are replaced. The serial must
    // be the user's own because it keys m_sharedDisplayNames.
    added.serial = nextSerial();
    added.port = this;
    added.pingCounter = PeerUser::pingCounterStart;
    showNick(added);
    if (own) {
        me = &added;
    }
    // Nobody owns the main room of a port below the first owned one, whatever a user claims.
    if (!mainRoomOwnable()) {
        owner = 0;
    }
    // Listed as a user of the port (a member of its main room) before anyone hears of it.
    appendMember(*m_mainRoom, RoomMember{&added, owner, talk});
    m_listener->userAdded(added);
    // Runs after the user is listed, since it scans users(), and before joinRoom, so the join line
    // already reads "Anna (PC2)" if another Anna is present.
    recomputeDisplayNames(added.nick, false);
    joinRoom(*m_mainRoom, added, owner, talk, true);
    return added;
}

void Port::addMember(Room& room, PeerUser& user, std::uint8_t owner, std::uint8_t talk)
{
    if (room.findMember(user)) {
        return;
    }
    joinRoom(room, user, owner, talk, false);
}

void Port::joinRoom(Room& room, PeerUser& user, std::uint8_t owner, std::uint8_t talk, bool listed)
{
    if (room.isMain() && !mainRoomOwnable()) {
        owner = 0;
    }
    if (!listed) {
        appendMember(room, RoomMember{&user, owner, talk});
    }
    if (room.isMain()) {
        user.mainOwner = owner;
        user.mainTalk = talk;
    }
    // The room mirrors this instance's own rights, which is why addUser sets me before joining.
    if (&user == me) {
        room.owned = owner;
        room.myTalk = talk;
        room.joined = true;
    }
    m_listener->memberAdded(room, user);
    m_listener->userLine(room, &user, std::string(user.displayName) + " joins chat room");
}

void Port::removeMember(Room& room, PeerUser& user, std::optional<std::string_view> reason)
{
    if (!room.findMember(user)) {
        return;
    }
    if (room.isMain()) {
        // Leaving the port: leave every other room first, silently.
        std::vector<Room*> others;
        // Collected first because removing the last member deletes the room from m_rooms, which
        // would break a loop over it.
        for (const auto& other : m_rooms) {
            if (other->findMember(user)) {
                others.push_back(other.get());
            }
        }
        m_leavingPort = &user;
        for (Room* other : others) {
            removeMember(*other, user, std::nullopt);
        }
        m_leavingPort = nullptr;
    }

    std::string line = std::string(user.displayName) + " leaves chat room";
    if (reason) {
        line += " (";
        line += *reason;
        line += ")";
    }
    // The listener is told while the user is still in the member list and its display name is
    // valid.
    m_listener->userLine(room, &user, line);
    m_listener->memberRemoved(room, user);
    std::erase_if(room.m_members, [&](const RoomMember& member) { return member.user == &user; });
    if (&user == me) {
        room.joined = false;
    }

    if (room.isMain()) {
        // Copied because eraseUser destroys the record. The recomputation then lets a sole
        // remaining namesake drop its computer name: "Anna (PC1)" becomes "Anna" again.
        const std::string nick(user.nick);
        eraseUser(user);
        recomputeDisplayNames(nick, false);
    } else if (room.m_members.empty()) {
        deleteRoom(room);
    }
}

// The caller must have taken the user off the main room's list already, or users() would yield a
// dead pointer. The reference is invalid afterwards.
void Port::eraseUser(PeerUser& user)
{
    m_listener->userRemoved(user);
    for (const auto& room : m_rooms) {
        if (room->privatePeer == &user) {
            room->privatePeer = nullptr;
        }
    }
    if (me == &user) {
        me = nullptr;
    }
    // Must precede the removal, which ends the record that holds the serial.
    m_sharedDisplayNames.erase(user.serial);
    m_users.remove(user);
}

void Port::appendMember(Room& room, RoomMember member)
{
    // A member list grows by an eighth, not by doubling: the main room's is the port's user list,
    // and half of it standing empty would cost a busy port more than its users' names.
    std::vector<RoomMember>& members = room.m_members;
    if (members.size() == members.capacity()) {
        // A full list of 100 gets room for 100 + 12 + 4 = 116; an empty one for 4.
        members.reserve(members.size() + members.size() / memberListGrowthDivisor + memberListGrowthMin);
    }
    members.push_back(member);
}

void Port::showNick(PeerUser& user)
{
    // Pointed at the nick before the kept text is erased, so the name never refers to freed text.
    user.displayName = DisplayName(user.nick.c_str());
    m_sharedDisplayNames.erase(user.serial);
}

void Port::showText(PeerUser& user, std::string text)
{
    // The text comes by value because renameUser passes the name shown now, which may live in this
    // very entry. Map entries stay in place when others are added, so other users' names remain
    // valid.
    std::string& kept = m_sharedDisplayNames[user.serial];
    kept = std::move(text);
    user.displayName = DisplayName(kept.c_str());
}

void Port::deleteRoom(Room& room)
{
    if (room.isMain()) {
        return;
    }
    // Told while the room still exists; its members are not reported one by one. The reference is
    // dead after the erase.
    m_listener->roomRemoved(room);
    std::erase_if(m_rooms, [&](const std::unique_ptr<Room>& entry) { return entry.get() == &room; });
}

void Port::setMemberRights(Room& room, PeerUser& user, std::uint8_t owner, std::uint8_t talk)
{
    RoomMember* member = room.findMember(user);
    if (!member) {
        return;
    }
    if (room.isMain() && !mainRoomOwnable()) {
        owner = 0;
    }
    // Rights are kept in the member entry, for the main room also in the user's record, and for
    // this instance also in the room; they must change together.
    member->owner = owner;
    member->talk = talk;
    if (room.isMain()) {
        user.mainOwner = owner;
        user.mainTalk = talk;
    }
    if (&user == me) {
        room.owned = owner;
        room.myTalk = talk;
    }
    m_listener->memberChanged(room, user);
}

void Port::setAway(PeerUser& user, std::uint8_t away)
{
    user.away = away;
    m_listener->userChanged(user);
}

void Port::renameUser(PeerUser& user, std::string_view newNick)
{
    const std::string oldNick(user.nick);
    // The name shown stays what it was until the names sharing the new nick are worked out.
    showText(user, std::string(user.displayName));
    user.nick = newNick.substr(0, ShortName::charsMax);
    m_listener->userChanged(user);
    // Announces the new name: "Anna (PC2) is known as Bob". If Bob was already taken, the other
    // Bob gains its computer name and is announced too.
    recomputeDisplayNames(user.nick, true);
    // When both nicks count as the same name, the call above has covered the group. Otherwise
    // those left with the old nick are updated without a chat line.
    if (!sameName(*this, oldNick, user.nick)) {
        recomputeDisplayNames(oldNick, false);
    }
}

void Port::recomputeDisplayNames(std::string_view nick, bool announce)
{
    std::vector<PeerUser*> sharing;
    for (const auto& user : users()) {
        if (sameName(*this, user->nick, nick)) {
            sharing.push_back(user.get());
        }
    }
    for (PeerUser* user : sharing) {
        // A copy, since the calls below may overwrite or free the text shown until now.
        const std::string before(user->displayName);
        if (sharing.size() == 1) {
            showNick(*user);
        } else {
            showText(*user, std::string(user->nick) + " (" + std::string(user->computerName) + ")");
        }
        // Compares the texts, not the pointers, so a name that merely moved is not reported.
        if (user->displayName == before) {
            continue;
        }
        m_listener->userChanged(*user);
        if (!announce) {
            continue;
        }
        const std::string line = before + " is known as " + std::string(user->displayName);
        m_listener->userLine(*m_mainRoom, user, line);
        for (const auto& room : m_rooms) {
            if (room->findMember(*user)) {
                m_listener->userLine(*room, user, line);
            }
        }
    }
}

void Port::clear()
{
    while (!m_rooms.empty()) {
        deleteRoom(*m_rooms.back());
    }
    // Every user goes silently, the last to come first.
    std::vector<PeerUser*> leaving;
    // Gathered before the member list is emptied, because users() reads that list.
    for (const auto& user : users()) {
        leaving.push_back(user.get());
    }
    // Emptied first, so a listener called from eraseUser cannot reach an already deleted user
    // through users().
    m_mainRoom->m_members.clear();
    for (auto user = leaving.rbegin(); user != leaving.rend(); ++user) {
        eraseUser(**user);
    }
}

} // namespace veskar::core
