#pragma once

#include "core/network.h"
#include "core/networks.h"
#include "core/peer_user.h"
#include "core/port.h"
#include "core/port_link.h"
#include "core/room.h"
#include "core/serial.h"

namespace veskar::ui {

// Windows keep serials; these find the model objects again (nullptr when gone) and answer the
// questions the menus and buttons ask of them.

inline core::Port* findPort(const core::Networks& networks, core::Serial network, core::Serial port)
{
    core::Network* found = networks.find(network);
    return found != nullptr ? found->findPortBySerial(port) : nullptr;
}

inline core::Room* findRoom(const core::Networks& networks, core::Serial network, core::Serial port,
                            core::Serial room)
{
    core::Port* found = findPort(networks, network, port);
    return found != nullptr ? found->findRoomBySerial(room) : nullptr;
}

inline core::PeerUser* findUser(const core::Port& port, core::Serial user)
{
    for (const auto& candidate : port.users()) {
        if (candidate->serial == user) {
            return candidate.get();
        }
    }
    return nullptr;
}

// This instance's own record on a port; nullptr while the port has no link yet.
inline core::PeerUser* ownUser(const core::Port& port)
{
    const core::PortLink* link = port.link();
    if (link == nullptr) {
        return nullptr;
    }
    return port.findUser(core::UserId{link->ownAddress(), link->ownSlot()});
}

inline bool isOwnUser(const core::PeerUser& user)
{
    return user.port != nullptr && ownUser(*user.port) == &user;
}

inline const core::RoomMember* ownMembership(const core::Room& room)
{
    core::PeerUser* own = ownUser(room.port());
    return own != nullptr ? room.findMember(*own) : nullptr;
}

inline bool joined(const core::Room& room)
{
    return ownMembership(room) != nullptr;
}

inline bool holdsOwnerRight(const core::Room& room)
{
    const core::RoomMember* own = ownMembership(room);
    return own != nullptr && own->owner != 0;
}

// The tree images: 0-7 a user (bit 0 away, bit 1 talk right, bit 2 owner right), 8-11 a room
// (+1 restricted talk, +2 restricted access), 12-15 a port's main room (likewise), 16 a network,
// 17 not in the room.
namespace treeImage {
constexpr int room = 8;
constexpr int port = 12;
constexpr int network = 16;
constexpr int notInRoom = 17;
constexpr int count = 18;
} // namespace treeImage

inline int userImage(const core::PeerUser& user, std::uint8_t owner, std::uint8_t talk)
{
    return 4 * (owner != 0 ? 1 : 0) + 2 * (talk != 0 ? 1 : 0) + (user.away != 0 ? 1 : 0);
}

inline int roomImage(const core::Room& room, bool asPort)
{
    return (asPort ? treeImage::port : treeImage::room) + 2 * (room.accessMode != 0 ? 1 : 0) +
           (room.chatMode != 0 ? 1 : 0);
}

// The user's image in a room: its rights there (the main room's for the port) and its away flag.
inline int memberImage(const core::Room& room, const core::PeerUser& user)
{
    const core::RoomMember* member = room.findMember(user);
    if (member == nullptr) {
        return userImage(user, room.isMain() ? user.mainOwner : 0, room.isMain() ? user.mainTalk : 0);
    }
    return userImage(user, member->owner, member->talk);
}

} // namespace veskar::ui
