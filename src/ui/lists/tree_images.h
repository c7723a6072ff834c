#pragma once

#include <QIcon>
#include <cstdint>

namespace veskar::core {
class Room;
struct PeerUser;
} // namespace veskar::core

namespace veskar::ui {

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

// One of the tree images, drawn from the program's icons.
QIcon treeIcon(int index);
// What a tree image tells, in words, for screen readers: "Owner, May talk, Away", "Room, Private".
QString treeImageText(int index);

int userImage(const core::PeerUser& user, std::uint8_t owner, std::uint8_t talk);
int roomImage(const core::Room& room, bool asPort);
// The user's image in a room: its rights there (the main room's for the port) and its away flag.
int memberImage(const core::Room& room, const core::PeerUser& user);

} // namespace veskar::ui
