#pragma once

#include "core/serial.h"
#include "core/settings.h"
#include "ui/tree_menus.h"

#include <QTreeWidget>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

namespace veskar::core {
class Network;
class Port;
class Room;
struct PeerUser;
} // namespace veskar::core

namespace veskar::ui {

// The tree of networks, ports, rooms and users. The User list and the Room list are whole trees
// that follow every change of the model item by item; a chat panel's member tree is flat and
// shows one level (a port's users or rooms, or a room's members), refilled when that level
// changes. Items carry serials (ItemRef), never pointers into the model.
class NetworkTree final : public QTreeWidget {
    Q_OBJECT
public:
    enum class Shows { UserList, RoomList, PortUsers, PortRooms, RoomMembers };

    NetworkTree(Shows shows, const TreeMenus& menus, const core::ChatColors& colors,
                QWidget* parent = nullptr);

    Shows shows() const { return m_shows; }
    static ItemRef refOf(const QTreeWidgetItem* item);

    // The model's changes (every tree takes every change and keeps what concerns it).
    void networkAdded(core::Network& network);
    void networkRemoved(core::Network& network);
    void networkRenamed(core::Network& network);
    void portAdded(core::Port& port);
    void portRemoved(core::Port& port);
    void roomAdded(core::Room& room);
    void roomChanged(core::Room& room);
    void roomRemoved(core::Room& room);
    void userAdded(core::PeerUser& user);
    void userChanged(core::PeerUser& user);
    void userRemoved(core::PeerUser& user);
    void memberAdded(core::Room& room, core::PeerUser& user);
    void memberChanged(core::Room& room, core::PeerUser& user);
    void memberRemoved(core::Room& room, core::PeerUser& user);

    // A flat tree: what it shows (none: empty).
    void showPortUsers(core::Port* port);
    void showPortRooms(core::Port* port);
    void showRoomMembers(core::Room* room);

    // The chat colours changed: rooms with unread lines take the new Users colour.
    void recolor();

    // For tests: the item of a user / room, or nullptr.
    QTreeWidgetItem* userItem(core::Serial user) const;
    QTreeWidgetItem* roomItem(core::Serial room) const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTreeWidgetItem* newItem(const ItemRef& ref, const QString& text, int image);
    void setRoomLook(QTreeWidgetItem* item, const core::Room& room, bool asPort);
    void insertByName(QTreeWidgetItem* parent, QTreeWidgetItem* child);
    void forget(QTreeWidgetItem* item);
    // Forgets an item with its children and deletes it.
    void drop(QTreeWidgetItem* item);
    // Drops the member rows whose (room, user) the predicate picks.
    void dropMembers(const std::function<bool(core::Serial room, core::Serial user)>& which);
    bool flat() const;
    // Empties a flat tree for what it shows next.
    void resetFlat(Shows shows, core::Serial port, core::Serial room);
    bool flatShowsPort(const core::Port& port, Shows shows) const;
    void addFlatUser(core::Port& port, core::PeerUser& user);
    void addFlatRoom(core::Room& room);
    void addFlatMember(core::Room& room, core::PeerUser& user);

    Shows m_shows;
    const TreeMenus& m_menus;
    const core::ChatColors& m_colors;
    std::unordered_map<core::Serial, QTreeWidgetItem*> m_networks;
    std::unordered_map<core::Serial, QTreeWidgetItem*> m_ports;
    std::unordered_map<core::Serial, QTreeWidgetItem*> m_rooms; // Room list: rooms; flat: rooms
    std::unordered_map<core::Serial, QTreeWidgetItem*> m_users; // User list: users; flat: users
    // (room, user) -> the member under its room (Room list) or the room under its user (User list).
    std::map<std::pair<core::Serial, core::Serial>, QTreeWidgetItem*> m_members;
    // What a flat tree shows: the port's (its users or rooms) or the room's (its members).
    core::Serial m_flatPort = 0;
    core::Serial m_flatRoom = 0;
};

} // namespace veskar::ui
