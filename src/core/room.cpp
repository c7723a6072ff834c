/*
 * Keeps a room's name within its limit, builds the texts shown for it and searches its members.
 * The searches scan m_members in order and return null when nobody fits. What they return points
 * into that vector, so don't hold it across a membership change.
 */
#include "core/room.h"

#include "core/network.h"
#include "core/peer_user.h"
#include "core/port.h"

namespace veskar::core {

Room::Room(Port& port, RoomKey key, std::string name) : m_port(&port), m_key(key)
{
    // Goes through setName so that the 15-character cut applies here too.
    setName(std::move(name));
}

void Room::setName(std::string name)
{
    if (name.size() > nameCharsMax) {
        name.resize(nameCharsMax);
    }
    m_name = std::move(name);
}

std::string Room::displayName() const
{
    if (unreadCount == 0) {
        return m_name;
    }
    return m_name + " (" + std::to_string(unreadCount) + ")";
}

const RoomMember* Room::ownMember() const
{
    const PeerUser* me = m_port->me;
    return me != nullptr ? findMember(*me) : nullptr;
}

RoomMember* Room::findMember(const PeerUser& user)
{
    for (auto& member : m_members) {
        // Compares identity, not content: a copy of the PeerUser is not found.
        if (member.user == &user) {
            return &member;
        }
    }
    return nullptr;
}

const RoomMember* Room::findMember(const PeerUser& user) const
{
    // The cast is sound because the other overload changes nothing itself.
    return const_cast<Room*>(this)->findMember(user);
}

RoomMember* Room::owner()
{
    for (auto& member : m_members) {
        if (member.owner) {
            return &member;
        }
    }
    return nullptr;
}

RoomMember* Room::auditor()
{
    for (auto& member : m_members) {
        if (member.talk && !member.owner) {
            return &member;
        }
    }
    return nullptr;
}

std::string roomDescription(const Room& room)
{
    const Port& port = room.port();
    const std::string& network = port.network().name;
    if (room.isMain()) {
        return room.name() + " @ " + network;
    }
    return room.name() + " (" + port.mainRoom().name() + " @ " + network + ")";
}

} // namespace veskar::core
