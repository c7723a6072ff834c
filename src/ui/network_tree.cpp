/*
 * Keeps a tree of networks, ports, rooms and users in step with the model through added, changed
 * and removed calls, and hands double clicks, Enter and right clicks to the menus. An item stores
 * the serials of what it shows, and maps from serials to items let later calls find it again.
 * Nested trees need parents announced first: a port without its network's row, or a room or user
 * without its port's row, is ignored. Flat trees show one port's users, one port's rooms or one
 * room's members, and are refilled by the show functions. Items must leave the maps before they
 * are deleted, which drop() takes care of.
 */
#include "ui/network_tree.h"

#include "core/network.h"
#include "core/peer_user.h"
#include "core/port.h"
#include "core/room.h"
#include "platform/code_page.h"
#include "ui/model_lookup.h"
#include "ui/tree_images.h"
#include "ui/wire_text.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidgetItemIterator>

namespace veskar::ui {

namespace {

// The first five roles hold the fields of an ItemRef: newItem() writes them and refOf() reads them
// back, so the two must agree on role and type.
constexpr int kindRole = Qt::UserRole;
constexpr int networkRole = Qt::UserRole + 1;
constexpr int portRole = Qt::UserRole + 2;
constexpr int roomRole = Qt::UserRole + 3;
constexpr int userRole = Qt::UserRole + 4;
// Holds room.name(), which insertByName() sorts by; the visible text is displayName() and may
// differ. It is set on port and room rows only.
constexpr int wireNameRole = Qt::UserRole + 5;

// A user in the main room gets room 0, not the main room's serial. userChanged() and
// memberChanged() rely on this to tell a row that shows main room rights from one that shows the
// rights of another room.
ItemRef userRef(const core::Room& room, const core::PeerUser& user)
{
    const core::Port& port = room.port();
    return ItemRef{ItemRef::Kind::User, port.network().serial(), port.serial(),
                   room.isMain() ? 0 : room.serial(), user.serial};
}

ItemRef roomRef(const core::Room& room)
{
    const core::Port& port = room.port();
    return ItemRef{ItemRef::Kind::Room, port.network().serial(), port.serial(), room.serial(), 0};
}

ItemRef portRef(const core::Port& port)
{
    return ItemRef{ItemRef::Kind::Port, port.network().serial(), port.serial(), 0, 0};
}

QColor toColor(const core::ColorRef& color)
{
    return {color.red, color.green, color.blue};
}

} // namespace

NetworkTree::NetworkTree(Shows shows, const TreeMenus& menus, const core::ChatColors& colors, QWidget* parent)
    : QTreeWidget(parent), m_shows(shows), m_menus(menus), m_colors(colors)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setMouseTracking(true);
    setIconSize(QSize(19, 22));
    setUniformRowHeights(true);
    // flat() reads m_shows, which the initializer list has already set. Indentation and decoration
    // are chosen once here; resetFlat() does not adjust them when it changes m_shows.
    setRootIsDecorated(!flat());
    setIndentation(flat() ? 0 : 16);
    switch (shows) {
    case Shows::UserList:
        setAccessibleName(QStringLiteral("User list"));
        break;
    case Shows::RoomList:
        setAccessibleName(QStringLiteral("Room list"));
        break;
    default:
        setAccessibleName(QStringLiteral("Members"));
        break;
    }
    // The menus receive serials rather than the item, so what they hold does not depend on the row
    // staying alive.
    connect(this, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { m_menus.runFirst(refOf(item)); });
    // The first network cannot be collapsed.
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (item == topLevelItem(0) && !flat()) {
            item->setExpanded(true);
        }
    });
}

bool NetworkTree::flat() const
{
    return m_shows == Shows::PortUsers || m_shows == Shows::PortRooms || m_shows == Shows::RoomMembers;
}

// Rebuilds the reference from the item's data. A null item, such as no current row, gives a
// default ItemRef.
ItemRef NetworkTree::refOf(const QTreeWidgetItem* item)
{
    if (item == nullptr) {
        return {};
    }
    return ItemRef{
        static_cast<ItemRef::Kind>(item->data(0, kindRole).toInt()),
        item->data(0, networkRole).value<core::Serial>(), item->data(0, portRole).value<core::Serial>(),
        item->data(0, roomRole).value<core::Serial>(), item->data(0, userRole).value<core::Serial>()};
}

// The new item has no parent, so the caller must insert it into the tree, which then owns it, and
// enter it in the matching map. Callers check for duplicates and missing parents before calling,
// so no item is left without an owner.
QTreeWidgetItem* NetworkTree::newItem(const ItemRef& ref, const QString& text, int image)
{
    auto* item = new QTreeWidgetItem();
    item->setText(0, text);
    item->setIcon(0, treeIcon(image));
    item->setData(0, kindRole, static_cast<int>(ref.kind));
    item->setData(0, networkRole, QVariant::fromValue<core::Serial>(ref.network));
    item->setData(0, portRole, QVariant::fromValue<core::Serial>(ref.port));
    item->setData(0, roomRole, QVariant::fromValue<core::Serial>(ref.room));
    item->setData(0, userRole, QVariant::fromValue<core::Serial>(ref.user));
    return item;
}

// Sets the text, sort name, icon and colour of a room row, or of a port row, which takes its look
// from the main room. It must run before insertByName(), which reads the sort name stored here.
void NetworkTree::setRoomLook(QTreeWidgetItem* item, const core::Room& room, bool asPort)
{
    item->setText(0, fromWire(room.displayName()));
    item->setData(0, wireNameRole, QString::fromStdString(room.name()));
    item->setIcon(0, treeIcon(roomImage(room, asPort)));
    // A room with unread lines is drawn in the Users colour.
    item->setForeground(0, room.unreadCount > 0 ? QBrush(toColor(m_colors.users)) : QBrush());
}

void NetworkTree::recolor()
{
    for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it) {
        // An unread row is recognized by its brush: setRoomLook() gives read rows an empty QBrush,
        // whose style is NoBrush. Those keep the default text colour.
        if ((*it)->foreground(0).style() != Qt::NoBrush) {
            (*it)->setForeground(0, QBrush(toColor(m_colors.users)));
        }
    }
}

// Inserts before the first sibling whose name sorts after the new one, ignoring case, and at the
// end if there is none. Equal names keep their order of arrival: "beta" added to "Alpha", "Beta",
// "gamma" first compares lower at "gamma" and lands at index 2. A null parent means the top level.
void NetworkTree::insertByName(QTreeWidgetItem* parent, QTreeWidgetItem* child)
{
    const std::string name = child->data(0, wireNameRole).toString().toStdString();
    const platform::CodePage& codePage = platform::CodePage::windows1252();
    const int count = parent != nullptr ? parent->childCount() : topLevelItemCount();
    int at = count;
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* sibling = parent != nullptr ? parent->child(i) : topLevelItem(i);
        const std::string other = sibling->data(0, wireNameRole).toString().toStdString();
        if (codePage.compareNoCase(name, other) < 0) {
            at = i;
            break;
        }
    }
    if (parent != nullptr) {
        parent->insertChild(at, child);
    } else {
        insertTopLevelItem(at, child);
    }
}

// Deleting an item also deletes its children and takes it out of the tree, so forget() must run
// first, while the children can still be visited.
void NetworkTree::drop(QTreeWidgetItem* item)
{
    forget(item);
    delete item;
}

void NetworkTree::dropMembers(const std::function<bool(core::Serial room, core::Serial user)>& which)
{
    for (auto it = m_members.begin(); it != m_members.end();) {
        if (which(it->first.first, it->first.second)) {
            QTreeWidgetItem* item = it->second;
            // The entry is erased before drop(), because forget() removes entries pointing to the
            // item from this same map. If it were still there, the iterator held here would become
            // invalid.
            it = m_members.erase(it);
            drop(item);
        } else {
            ++it;
        }
    }
}

// Removes an item and everything below it from the maps without deleting anything. Children go
// first, since deleting a network row, for example, also destroys its ports, rooms and users, and
// their map entries would be left dangling.
void NetworkTree::forget(QTreeWidgetItem* item)
{
    for (int i = 0; i < item->childCount(); ++i) {
        forget(item->child(i));
    }
    const ItemRef ref = refOf(item);
    // The pointer is compared as well as the serial, because a row can show a room or user without
    // being its entry in that map: a room listed under a user is held in m_members, not m_rooms.
    auto eraseIf = [item](auto& map, core::Serial key) {
        auto found = map.find(key);
        if (found != map.end() && found->second == item) {
            map.erase(found);
        }
    };
    switch (ref.kind) {
    case ItemRef::Kind::Network:
        eraseIf(m_networks, ref.network);
        break;
    case ItemRef::Kind::Port:
        eraseIf(m_ports, ref.port);
        break;
    case ItemRef::Kind::Room:
        eraseIf(m_rooms, ref.room);
        break;
    case ItemRef::Kind::User:
        eraseIf(m_users, ref.user);
        break;
    case ItemRef::Kind::None:
        break;
    }
    // Member entries are keyed by room and user together, and the row's kind does not tell whether
    // it is one, so the map is searched by pointer.
    for (auto it = m_members.begin(); it != m_members.end();) {
        it = it->second == item ? m_members.erase(it) : std::next(it);
    }
}

// ---------------------------------------------------------------- whole trees

void NetworkTree::networkAdded(core::Network& network)
{
    if (flat() || m_networks.count(network.serial()) != 0) {
        return;
    }
    QTreeWidgetItem* item = newItem(ItemRef{ItemRef::Kind::Network, network.serial(), 0, 0, 0},
                                    fromWire(network.name), treeImage::network);
    addTopLevelItem(item); // networks in the order they were joined
    m_networks[network.serial()] = item;
}

void NetworkTree::networkRemoved(core::Network& network)
{
    if (auto found = m_networks.find(network.serial()); found != m_networks.end()) {
        drop(found->second);
    }
}

void NetworkTree::networkRenamed(core::Network& network)
{
    auto found = m_networks.find(network.serial());
    if (found != m_networks.end()) {
        found->second->setText(0, fromWire(network.name));
    }
}

void NetworkTree::portAdded(core::Port& port)
{
    if (flat()) {
        return;
    }
    auto network = m_networks.find(port.network().serial());
    if (network == m_networks.end() || m_ports.count(port.serial()) != 0) {
        return;
    }
    // A port is drawn as its main room, with images 12 to 15: restricted access alone gives 12 + 2
    // = 14, and restricted talk as well gives 15.
    QTreeWidgetItem* item = newItem(portRef(port), QString(), roomImage(port.mainRoom(), true));
    setRoomLook(item, port.mainRoom(), true);
    insertByName(network->second, item);
    // This runs for each new port, so a network the user had collapsed opens again when a port
    // arrives.
    network->second->setExpanded(true);
    m_ports[port.serial()] = item;
}

void NetworkTree::portRemoved(core::Port& port)
{
    if (flat()) {
        if (m_flatPort == port.serial()) {
            showPortUsers(nullptr);
        }
        return;
    }
    if (auto found = m_ports.find(port.serial()); found != m_ports.end()) {
        drop(found->second);
    }
}

void NetworkTree::roomAdded(core::Room& room)
{
    // The main room has no row of its own; the port's row stands for it, and roomChanged() updates
    // that row instead.
    if (room.isMain()) {
        return;
    }
    if (flat()) {
        if (flatShowsPort(room.port(), Shows::PortRooms)) {
            addFlatRoom(room);
        }
        return;
    }
    if (m_shows != Shows::RoomList || m_rooms.count(room.serial()) != 0) {
        return;
    }
    auto port = m_ports.find(room.port().serial());
    if (port == m_ports.end()) {
        return;
    }
    QTreeWidgetItem* item = newItem(roomRef(room), QString(), roomImage(room, false));
    setRoomLook(item, room, false);
    insertByName(port->second, item);
    port->second->setExpanded(true);
    m_rooms[room.serial()] = item;
}

void NetworkTree::roomChanged(core::Room& room)
{
    if (room.isMain()) {
        if (auto port = m_ports.find(room.port().serial()); port != m_ports.end()) {
            setRoomLook(port->second, room, true);
        }
    } else if (auto found = m_rooms.find(room.serial()); found != m_rooms.end()) {
        setRoomLook(found->second, room, false);
    }
    // In the user list a room appears once under each member that has a row, so a single change
    // may have to redraw several items.
    if (m_shows == Shows::UserList) {
        for (auto& [key, item] : m_members) {
            if (key.first == room.serial()) {
                setRoomLook(item, room, false);
            }
        }
    }
}

void NetworkTree::roomRemoved(core::Room& room)
{
    if (flat() && m_flatRoom == room.serial()) {
        showRoomMembers(nullptr);
        return;
    }
    if (auto found = m_rooms.find(room.serial()); found != m_rooms.end()) {
        drop(found->second);
    }
    // In the room list the member rows went with the room's row above. This call is for the user
    // list, where the room's rows sit under different users and have to be found one by one.
    dropMembers([&](core::Serial inRoom, core::Serial) { return inRoom == room.serial(); });
}

void NetworkTree::userAdded(core::PeerUser& user)
{
    if (user.port == nullptr) {
        return;
    }
    if (flat()) {
        if (flatShowsPort(*user.port, Shows::PortUsers)) {
            addFlatUser(*user.port, user);
        }
        return;
    }
    if (m_shows != Shows::UserList || m_users.count(user.serial) != 0) {
        return;
    }
    auto port = m_ports.find(user.port->serial());
    if (port == m_ports.end()) {
        return;
    }
    // The icon shows the user's rights in the main room. Users are appended as they come, unlike
    // rooms and ports, which are sorted by name.
    QTreeWidgetItem* item = newItem(userRef(user.port->mainRoom(), user), fromWire(user.displayName),
                                    memberImage(user.port->mainRoom(), user));
    port->second->addChild(item); // users in the order they arrive
    port->second->setExpanded(true);
    m_users[user.serial] = item;
}

void NetworkTree::userChanged(core::PeerUser& user)
{
    if (auto found = m_users.find(user.serial); found != m_users.end()) {
        found->second->setText(0, fromWire(user.displayName));
        if (user.port != nullptr) {
            const ItemRef ref = refOf(found->second);
            core::Room* room = ref.room != 0 ? user.port->findRoomBySerial(ref.room) : &user.port->mainRoom();
            if (room != nullptr) {
                found->second->setIcon(0, treeIcon(memberImage(*room, user)));
            }
        }
    }
    // Only in these two trees does a member row show a user. In the user list the same map holds
    // room rows, and writing the user's name there would overwrite the room's.
    if (m_shows == Shows::RoomList || m_shows == Shows::RoomMembers) {
        for (auto& [key, item] : m_members) {
            if (key.second == user.serial && user.port != nullptr) {
                item->setText(0, fromWire(user.displayName));
                if (core::Room* room = user.port->findRoomBySerial(key.first)) {
                    item->setIcon(0, treeIcon(memberImage(*room, user)));
                }
            }
        }
    }
}

void NetworkTree::userRemoved(core::PeerUser& user)
{
    if (auto found = m_users.find(user.serial); found != m_users.end()) {
        drop(found->second);
    }
    // In the room list a user may have a row in several rooms, and all of them go. In the user
    // list the rooms under the user were already removed with the user's row, so nothing is left
    // to match.
    dropMembers([&](core::Serial, core::Serial member) { return member == user.serial; });
}

// The same membership is drawn in two ways: the room list puts the user under the room, the user
// list puts the room under the user. Both use the key of room and user, so memberRemoved() works
// for either. Joining the main room adds no row and only refreshes the rights on the user's icon.
void NetworkTree::memberAdded(core::Room& room, core::PeerUser& user)
{
    if (room.isMain()) {
        memberChanged(room, user);
        return;
    }
    const std::pair<core::Serial, core::Serial> key{room.serial(), user.serial};
    if (m_members.count(key) != 0) {
        return;
    }
    if (m_shows == Shows::RoomMembers) {
        if (m_flatRoom == room.serial()) {
            addFlatMember(room, user);
        }
        return;
    }
    if (m_shows == Shows::RoomList) {
        auto parent = m_rooms.find(room.serial());
        if (parent == m_rooms.end()) {
            return;
        }
        QTreeWidgetItem* item =
            newItem(userRef(room, user), fromWire(user.displayName), memberImage(room, user));
        parent->second->addChild(item);
        m_members[key] = item;
    } else if (m_shows == Shows::UserList) {
        auto parent = m_users.find(user.serial);
        if (parent == m_users.end()) {
            return;
        }
        QTreeWidgetItem* item = newItem(roomRef(room), QString(), roomImage(room, false));
        setRoomLook(item, room, false);
        parent->second->addChild(item);
        m_members[key] = item;
    }
}

void NetworkTree::memberChanged(core::Room& room, core::PeerUser& user)
{
    if (room.isMain()) {
        if (auto found = m_users.find(user.serial); found != m_users.end()) {
            const ItemRef ref = refOf(found->second);
            if (ref.room == 0) {
                found->second->setIcon(0, treeIcon(memberImage(room, user)));
            }
        }
        return;
    }
    auto found = m_members.find({room.serial(), user.serial});
    // A member row in the user list shows the room, so the user's rights there do not change its
    // icon.
    if (found != m_members.end() && m_shows != Shows::UserList) {
        found->second->setIcon(0, treeIcon(memberImage(room, user)));
    }
}

void NetworkTree::memberRemoved(core::Room& room, core::PeerUser& user)
{
    if (auto found = m_members.find({room.serial(), user.serial}); found != m_members.end()) {
        QTreeWidgetItem* item = found->second;
        m_members.erase(found);
        drop(item);
    }
}

// ---------------------------------------------------------------- flat trees

bool NetworkTree::flatShowsPort(const core::Port& port, Shows shows) const
{
    // Both the kind of tree and the port must match, so events from other ports leave a flat tree
    // alone.
    return m_shows == shows && m_flatPort == port.serial();
}

void NetworkTree::addFlatUser(core::Port& port, core::PeerUser& user)
{
    if (m_users.count(user.serial) != 0) {
        return;
    }
    QTreeWidgetItem* item = newItem(userRef(port.mainRoom(), user), fromWire(user.displayName),
                                    memberImage(port.mainRoom(), user));
    addTopLevelItem(item);
    m_users[user.serial] = item;
}

void NetworkTree::addFlatRoom(core::Room& room)
{
    if (m_rooms.count(room.serial()) != 0) {
        return;
    }
    QTreeWidgetItem* item = newItem(roomRef(room), QString(), roomImage(room, false));
    setRoomLook(item, room, false);
    insertByName(nullptr, item);
    m_rooms[room.serial()] = item;
}

// There is no check for an existing row here: memberAdded() makes it before calling, and
// showRoomMembers() starts from empty maps.
void NetworkTree::addFlatMember(core::Room& room, core::PeerUser& user)
{
    QTreeWidgetItem* item = newItem(userRef(room, user), fromWire(user.displayName), memberImage(room, user));
    addTopLevelItem(item);
    m_members[{room.serial(), user.serial}] = item;
}

// clear() deletes the items, so the maps that point to them are emptied with it. m_networks and
// m_ports need no clearing, because networkAdded() and portAdded() add nothing to a flat tree. A
// serial of 0 stands for no port or room.
void NetworkTree::resetFlat(Shows shows, core::Serial port, core::Serial room)
{
    clear();
    m_users.clear();
    m_rooms.clear();
    m_members.clear();
    m_shows = shows;
    m_flatPort = port;
    m_flatRoom = room;
}

// Shows the port's current users, after which userAdded() and userRemoved() keep the list up to
// date. A null port leaves the tree empty.
void NetworkTree::showPortUsers(core::Port* port)
{
    resetFlat(Shows::PortUsers, port != nullptr ? port->serial() : 0, 0);
    if (port != nullptr) {
        for (const auto& user : port->users()) {
            addFlatUser(*port, *user);
        }
    }
}

void NetworkTree::showPortRooms(core::Port* port)
{
    resetFlat(Shows::PortRooms, port != nullptr ? port->serial() : 0, 0);
    if (port != nullptr) {
        for (const auto& room : port->rooms()) {
            if (!room->isMain()) {
                addFlatRoom(*room);
            }
        }
    }
}

void NetworkTree::showRoomMembers(core::Room* room)
{
    resetFlat(Shows::RoomMembers, room != nullptr ? room->port().serial() : 0,
              room != nullptr ? room->serial() : 0);
    if (room != nullptr) {
        for (const core::RoomMember& member : room->members()) {
            // A member entry may have no user; it gets no row.
            if (member.user != nullptr) {
                addFlatMember(*room, *member.user);
            }
        }
    }
}

// Looks for the user's own row first, then among the member rows. The kind check skips the user
// list's room rows, which carry the user in their key but show a room. In the room list a user in
// several rooms has several rows, and the first one found is returned.
QTreeWidgetItem* NetworkTree::userItem(core::Serial user) const
{
    if (auto found = m_users.find(user); found != m_users.end()) {
        return found->second;
    }
    for (const auto& [key, item] : m_members) {
        if (key.second == user && refOf(item).kind == ItemRef::Kind::User) {
            return item;
        }
    }
    return nullptr;
}

// Finds rooms that have a row in m_rooms. It gives nullptr for a main room and for rooms that
// appear only under users in the user list.
QTreeWidgetItem* NetworkTree::roomItem(core::Serial room) const
{
    auto found = m_rooms.find(room);
    return found != m_rooms.end() ? found->second : nullptr;
}

// ---------------------------------------------------------------- input

void NetworkTree::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidgetItem* item = itemAt(event->pos());
    if (item == nullptr) {
        return;
    }
    setCurrentItem(item);
    auto* menu = new QMenu(this);
    // popup() returns while the menu is still open, so the menu lives on the heap and deletes
    // itself on closing. An empty one is never shown and so never closes, which is why it is
    // deleted by hand below.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Item menu"));
    m_menus.fill(*menu, refOf(item));
    if (menu->actions().isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(event->globalPos());
}

void NetworkTree::keyPressEvent(QKeyEvent* event)
{
    // Return and the keypad's Enter run the same first menu entry as a double click. The event
    // stops here; other keys, and Return without a current row, go to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem() != nullptr) {
        m_menus.runFirst(refOf(currentItem()));
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

} // namespace veskar::ui
