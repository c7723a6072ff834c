/*
 * Holds a tree of nodes that point at core objects and serves it to Qt's views as a model of one
 * column. The listener calls change the tree: they find nodes by serial in m_bySerial, then go
 * through insert, remove, resort or changed, which tell the views. Items for a user under a room,
 * or a room under a user, are not in that map and are found under their parent by object address
 * with childFor. A port's children are its users first and then its rooms, with the node's users
 * count as the border between them.
 */
#include "ui/lists/network_model.h"

#include "core/network.h"
#include "core/peer_user.h"
#include "core/port.h"
#include "core/room.h"
#include "core/settings.h"
#include "platform/text_encoding.h"
#include "ui/desktop/wire_text.h"
#include "ui/lists/tree_images.h"

#include <QBrush>
#include <QColor>
#include <algorithm>

namespace veskar::ui {

// One item: what it stands for (the object its kind names), where it sits, and its children.
struct NetworkModel::Node {
    Kind kind = Kind::Root;
    // Ports only: how many of the children are users (they come first; the rooms follow).
    std::uint32_t users = 0;
    // Not owned. The kind alone says which type this is, and the root has null here.
    void* object = nullptr;
    // Null for the root, and for a new node until insert sets it.
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;

    // These casts check nothing, so the kind must be looked at first: user() fits User and Member,
    // room() fits Room and Membership.
    core::Network& network() const { return *static_cast<core::Network*>(object); }
    core::Port& port() const { return *static_cast<core::Port*>(object); }
    core::PeerUser& user() const { return *static_cast<core::PeerUser*>(object); }
    core::Room& room() const { return *static_cast<core::Room*>(object); }

    static std::unique_ptr<Node> make(Kind kind, void* object)
    {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->object = object;
        return node;
    }
};

namespace {

// Takes a port or a room only: whatever is not a Port is read as a Room, so a user or network node
// must not get here. sortedRow is therefore given ranges that hold just ports or just rooms.
const std::string& sortName(const NetworkModel::Kind kind, void* object)
{
    return kind == NetworkModel::Kind::Port ? static_cast<core::Port*>(object)->mainRoom().name()
                                            : static_cast<core::Room*>(object)->name();
}

} // namespace

NetworkModel::NetworkModel(QObject* parent)
    : QAbstractItemModel(parent), m_root(Node::make(Kind::Root, nullptr))
{
}

NetworkModel::~NetworkModel() = default;

void NetworkModel::setColors(const core::ChatColors* colors)
{
    // The pointer is kept and read again whenever a view asks for a colour, so the colours must
    // outlive the model or be replaced first.
    m_colors = colors;
    recolor();
}

void NetworkModel::recolor()
{
    // Only rooms with unread lines carry a colour of their own.
    for (const auto& [serial, node] : m_bySerial) {
        if ((node->kind == Kind::Port && node->port().mainRoom().unreadCount > 0) ||
            (node->kind == Kind::Room && node->room().unreadCount > 0)) {
            changed(node);
        }
    }
}

// ---------------------------------------------------------------- the tree

NetworkModel::Node* NetworkModel::nodeOf(const QModelIndex& index)
{
    // The pointer is the one createIndex stored, so the index must be this model's own. An index
    // of a filter has to go through mapToSource before it comes here.
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : nullptr;
}

// Rows are not stored, because an insertion or removal shifts the siblings; they are searched for
// each time. The node must have a parent, so the root may not be passed.
int NetworkModel::rowOf(const Node* node)
{
    const auto& siblings = node->parent->children;
    const auto found =
        std::find_if(siblings.begin(), siblings.end(),
                     [node](const std::unique_ptr<Node>& sibling) { return sibling.get() == node; });
    return static_cast<int>(found - siblings.begin());
}

QModelIndex NetworkModel::indexOf(const Node* node) const
{
    // Qt takes an invalid index for the top level, so insert and remove can name the root as
    // parent like any other node.
    if (node == nullptr || node == m_root.get()) {
        return {};
    }
    return createIndex(rowOf(node), 0, const_cast<Node*>(node));
}

// Networks, ports, users and rooms share this one map, so a serial must not be used twice among
// them.
NetworkModel::Node* NetworkModel::find(core::Serial serial) const
{
    const auto found = m_bySerial.find(serial);
    return found != m_bySerial.end() ? found->second : nullptr;
}

NetworkModel::Kind NetworkModel::kindOf(const QModelIndex& index)
{
    const Node* node = nodeOf(index);
    return node != nullptr ? node->kind : Kind::Root;
}

QModelIndex NetworkModel::indexOfSerial(core::Serial serial) const
{
    return indexOf(find(serial));
}

QModelIndex NetworkModel::indexOfMember(core::Serial room, core::Serial user) const
{
    const Node* roomNode = find(room);
    const Node* userNode = find(user);
    if (roomNode == nullptr || userNode == nullptr) {
        return {};
    }
    // The member item and the user's own item hold the same object pointer, which is what the
    // search compares. For a user who is not in the room childFor gives null, and that becomes an
    // invalid index.
    return indexOf(childFor(roomNode, userNode->object));
}

ItemRef NetworkModel::refOf(const QModelIndex& index)
{
    const Node* node = nodeOf(index);
    if (node == nullptr) {
        return {};
    }
    auto roomRef = [](const core::Room& room) {
        const core::Port& port = room.port();
        return ItemRef{ItemRef::Kind::Room, port.network().serial(), port.serial(), room.serial(), 0};
    };
    auto userRef = [](const core::PeerUser& user, const core::Room* room) {
        const core::Port& port = *user.port;
        return ItemRef{ItemRef::Kind::User, port.network().serial(), port.serial(),
                       room != nullptr ? room->serial() : 0, user.serial};
    };
    switch (node->kind) {
    case Kind::Root:
        return {};
    case Kind::Network:
        return ItemRef{ItemRef::Kind::Network, node->network().serial(), 0, 0, 0};
    case Kind::Port:
        return ItemRef{ItemRef::Kind::Port, node->port().network().serial(), node->port().serial(), 0, 0};
    case Kind::User:
        return userRef(node->user(), nullptr);
    case Kind::Member:
        // A member item sits directly under its room, so the parent supplies the room's serial; a
        // user's own item gives 0 there.
        return userRef(node->user(), &node->parent->room());
    case Kind::Room:
    case Kind::Membership:
        return roomRef(node->room());
    }
    return {};
}

QModelIndex NetworkModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* node = parent.isValid() ? nodeOf(parent) : m_root.get();
    // A row past the end gives an invalid index instead of reading outside the vector.
    if (column != 0 || row < 0 || node == nullptr || static_cast<std::size_t>(row) >= node->children.size()) {
        return {};
    }
    return createIndex(row, 0, node->children[static_cast<std::size_t>(row)].get());
}

QModelIndex NetworkModel::parent(const QModelIndex& child) const
{
    const Node* node = nodeOf(child);
    return node != nullptr ? indexOf(node->parent) : QModelIndex();
}

int NetworkModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention children hang under column 0 alone.
    if (parent.column() > 0) {
        return 0;
    }
    const Node* node = parent.isValid() ? nodeOf(parent) : m_root.get();
    return static_cast<int>(node->children.size());
}

int NetworkModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant NetworkModel::data(const QModelIndex& index, int role) const
{
    const Node* node = nodeOf(index);
    if (node == nullptr) {
        return {};
    }
    const core::Room* room = nullptr; // the room whose unread lines colour the item
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (node->kind) {
        case Kind::Root:
            return {};
        case Kind::Network:
            return fromWire(node->network(), node->network().name);
        case Kind::Port:
            return fromWire(node->port(), node->port().mainRoom().displayName());
        case Kind::User:
        case Kind::Member:
            return fromWire(*node->user().port, node->user().displayName);
        case Kind::Room:
        case Kind::Membership:
            return fromWire(node->room(), node->room().displayName());
        }
    } else if (role == Qt::DecorationRole || role == Qt::AccessibleDescriptionRole) {
        // The image, and for screen readers what it tells (rights, away, private, conference).
        int image = -1;
        switch (node->kind) {
        case Kind::Root:
            return {};
        case Kind::Network:
            image = treeImage::network;
            break;
        case Kind::Port:
            image = roomImage(node->port().mainRoom(), true);
            break;
        case Kind::User:
            // A user's own item shows the rights in the port's main room, while a member item
            // shows those in the room above it, so one user can have different images in different
            // places.
            image = memberImage(node->user().port->mainRoom(), node->user());
            break;
        case Kind::Member:
            image = memberImage(node->parent->room(), node->user());
            break;
        case Kind::Room:
        case Kind::Membership:
            image = roomImage(node->room(), false);
            break;
        }
        // Both roles start from the same image number, so the spoken description cannot drift from
        // the picture.
        return role == Qt::DecorationRole ? QVariant(treeIcon(image)) : QVariant(treeImageText(image));
    } else if (role == Qt::ForegroundRole && m_colors != nullptr) {
        if (node->kind == Kind::Port) {
            room = &node->port().mainRoom();
        } else if (node->kind == Kind::Room || node->kind == Kind::Membership) {
            room = &node->room();
        }
        // With no unread lines, or for a network or user where room stayed null, the empty value
        // below leaves the view its normal text colour.
        if (room != nullptr && room->unreadCount > 0) {
            const core::ColorRef& users = m_colors->users;
            return QBrush(QColor(users.red, users.green, users.blue));
        }
    }
    return {};
}

// ---------------------------------------------------------------- changes

NetworkModel::Node* NetworkModel::insert(Node& parent, int row, std::unique_ptr<Node> child)
{
    // Qt wants this call before the children change and endInsertRows after, with the parent's
    // index and row taken from the old state.
    beginInsertRows(indexOf(&parent), row, row);
    child->parent = &parent;
    // Taken before the move below, which leaves child empty.
    Node* added = child.get();
    parent.children.insert(parent.children.begin() + row, std::move(child));
    // Keeps the border between users and rooms right; member items under a room are of another
    // kind and do not count.
    if (added->kind == Kind::User) {
        ++parent.users;
    }
    endInsertRows();
    return added;
}

// Takes the node and all below it out of the serial map before they are destroyed, so find cannot
// return a dangling pointer. It reads the serials from the objects, which must therefore still
// exist.
void NetworkModel::forget(const Node& node)
{
    for (const auto& child : node.children) {
        forget(*child);
    }
    switch (node.kind) {
    case Kind::Network:
        m_bySerial.erase(node.network().serial());
        break;
    case Kind::Port:
        m_bySerial.erase(node.port().serial());
        break;
    case Kind::User:
        m_bySerial.erase(node.user().serial);
        break;
    case Kind::Room:
        m_bySerial.erase(node.room().serial());
        break;
    // Member and Membership items share their object with the user's or room's own item. Erasing
    // by serial here would lose that item's entry while it is still in the tree.
    default:
        break;
    }
}

void NetworkModel::remove(Node* node)
{
    // Callers pass the result of find or childFor straight in, so null simply means there is
    // nothing to remove.
    if (node == nullptr) {
        return;
    }
    Node& parent = *node->parent;
    const int row = rowOf(node);
    beginRemoveRows(indexOf(&parent), row, row);
    forget(*node);
    if (node->kind == Kind::User) {
        --parent.users;
    }
    // Destroys the node with its whole subtree; the node pointer must not be used after this.
    parent.children.erase(parent.children.begin() + row);
    endRemoveRows();
}

// Accepts null, so updates can be chained onto lookups that may fail. No roles are named, which
// tells the views that all of them may have changed.
void NetworkModel::changed(const Node* node)
{
    if (node != nullptr) {
        const QModelIndex index = indexOf(node);
        emit dataChanged(index, index);
    }
}

NetworkModel::Node* NetworkModel::childFor(const Node* parent, const void* object) const
{
    if (parent == nullptr) {
        return nullptr;
    }
    for (const auto& child : parent->children) {
        // Compares addresses, not serials or names. memberAdded checks here first, so a parent
        // does not get the same object twice.
        if (child->object == object) {
            return child.get();
        }
    }
    return nullptr;
}

// Walks the siblings from first to end, which must already be in order, and stops at the first one
// that sorts after the name. With rooms Alpha, Echo and Kilo in rows 2 to 4, Golf passes two of
// them and gets row 4. An empty range gives first.
int NetworkModel::sortedRow(const Node& parent, int first, int end, const std::string& name, const Node* skip,
                            const platform::TextEncoding& encoding)
{
    int row = first;
    for (int at = first; at < end; ++at) {
        const Node& sibling = *parent.children[static_cast<std::size_t>(at)];
        if (&sibling == skip) {
            continue;
        }
        // Strictly less, so a name equal to a sibling's goes after it.
        if (encoding.compareNoCase(name, sortName(sibling.kind, sibling.object)) < 0) {
            break;
        }
        ++row;
    }
    return row;
}

void NetworkModel::resort(Node& room)
{
    Node& port = *room.parent;
    const int end = static_cast<int>(port.children.size());
    const int from = rowOf(&room);
    // Its place among the others, counted without it.
    const int to = sortedRow(port, static_cast<int>(port.users), end, room.room().name(), &room,
                             room.room().port().network().encoding());
    // Qt does not accept a move of a row onto its own place, so this case must not reach
    // beginMoveRows.
    if (to == from) {
        return;
    }
    const QModelIndex parentIndex = indexOf(&port);
    // Qt counts the target row with the moving row still in place, while to is counted without it.
    // Moving row 3 to the end of rows 3 to 5 gives to = 5, but Qt has to be told 6; upwards the
    // two counts agree.
    beginMoveRows(parentIndex, from, from, parentIndex, to > from ? to + 1 : to);
    std::unique_ptr<Node> moving = std::move(port.children[static_cast<std::size_t>(from)]);
    port.children.erase(port.children.begin() + from);
    port.children.insert(port.children.begin() + to, std::move(moving));
    endMoveRows();
}

void NetworkModel::networkAdded(core::Network& network)
{
    if (find(network.serial()) != nullptr) {
        return;
    }
    Node* added =
        insert(*m_root, static_cast<int>(m_root->children.size()), Node::make(Kind::Network, &network));
    // The map learns of the node after insert has returned, so a view that reacts to the new row
    // cannot yet find it by serial. The same holds for ports, users and rooms.
    m_bySerial[network.serial()] = added;
}

void NetworkModel::networkRemoved(core::Network& network)
{
    remove(find(network.serial()));
}

void NetworkModel::networkChanged(core::Network& network)
{
    // A new name, or a new encoding that every name below is read through.
    changedBelow(find(network.serial()));
}

void NetworkModel::changedBelow(const Node* node)
{
    if (node == nullptr) {
        return;
    }
    changed(node);
    for (const auto& child : node->children) {
        changedBelow(child.get());
    }
}

void NetworkModel::portAdded(core::Port& port)
{
    Node* network = find(port.network().serial());
    if (network == nullptr || find(port.serial()) != nullptr) {
        return;
    }
    // A network's children are all ports, so the whole range is searched.
    const int row = sortedRow(*network, 0, static_cast<int>(network->children.size()), port.mainRoom().name(),
                              nullptr, port.network().encoding());
    m_bySerial[port.serial()] = insert(*network, row, Node::make(Kind::Port, &port));
}

void NetworkModel::portRemoved(core::Port& port)
{
    remove(find(port.serial()));
}

void NetworkModel::userAdded(core::PeerUser& user)
{
    Node* port = user.port != nullptr ? find(user.port->serial()) : nullptr;
    if (port == nullptr || find(user.serial) != nullptr) {
        return;
    }
    // The count is also the row just after the last user. With three users in rows 0 to 2, the new
    // one takes row 3 and the rooms move down by one.
    m_bySerial[user.serial] = insert(*port, static_cast<int>(port->users), Node::make(Kind::User, &user));
}

void NetworkModel::userChanged(core::PeerUser& user)
{
    Node* node = find(user.serial);
    if (node == nullptr) {
        return;
    }
    changed(node);
    // Its items in the port's rooms show the same name and away flag.
    for (const auto& child : node->parent->children) {
        if (child->kind == Kind::Room) {
            // For rooms the user is not in, childFor gives null and changed does nothing.
            changed(childFor(child.get(), &user));
        }
    }
}

void NetworkModel::userRemoved(core::PeerUser& user)
{
    Node* node = find(user.serial);
    if (node == nullptr) {
        return;
    }
    Node& port = *node->parent;
    for (const auto& child : port.children) {
        if (child->kind == Kind::Room) {
            // This changes the room's children, not the port's list being walked, so the loop
            // stays valid. The items go first because they point at the user too; the rooms listed
            // under the user go with its own node below.
            remove(childFor(child.get(), &user));
        }
    }
    remove(node);
}

void NetworkModel::roomAdded(core::Room& room)
{
    Node* port = find(room.port().serial());
    // The main room gets no item, since the port stands for it. That also keeps its serial out of
    // the map.
    if (room.isMain() || port == nullptr || find(room.serial()) != nullptr) {
        return;
    }
    const int row = sortedRow(*port, static_cast<int>(port->users), static_cast<int>(port->children.size()),
                              room.name(), nullptr, room.port().network().encoding());
    m_bySerial[room.serial()] = insert(*port, row, Node::make(Kind::Room, &room));
}

void NetworkModel::roomChanged(core::Room& room)
{
    if (room.isMain()) {
        changed(find(room.port().serial()));
        return;
    }
    Node* node = find(room.serial());
    if (node == nullptr) {
        return;
    }
    // A move hands over the owning pointer and leaves the node where it is in memory, so node and
    // its map entry stay good.
    resort(*node);
    changed(node);
    // The room's items under its members show the same name, unread count and modes.
    for (const core::RoomMember& member : room.members()) {
        if (member.user != nullptr) {
            changed(childFor(find(member.user->serial), &room));
        }
    }
}

void NetworkModel::roomRemoved(core::Room& room)
{
    Node* node = find(room.serial());
    if (node == nullptr) {
        return;
    }
    Node& port = *node->parent;
    // The users are the port's first children, and taking the room from under them changes neither
    // their number nor their rows.
    for (std::uint32_t i = 0; i < port.users; ++i) {
        remove(childFor(port.children[i].get(), &room));
    }
    remove(node);
}

void NetworkModel::memberAdded(core::Room& room, core::PeerUser& user)
{
    if (room.isMain()) {
        changed(find(user.serial)); // its image shows its rights in the main room
        return;
    }
    Node* roomNode = find(room.serial());
    Node* userNode = find(user.serial);
    // Membership is shown twice, as the user under the room and the room under the user. Each side
    // is checked by itself, so a repeated call adds nothing and one unknown side does not keep the
    // other out.
    if (roomNode != nullptr && childFor(roomNode, &user) == nullptr) {
        insert(*roomNode, static_cast<int>(roomNode->children.size()), Node::make(Kind::Member, &user));
    }
    if (userNode != nullptr && childFor(userNode, &room) == nullptr) {
        insert(*userNode, static_cast<int>(userNode->children.size()), Node::make(Kind::Membership, &room));
    }
}

void NetworkModel::memberChanged(core::Room& room, core::PeerUser& user)
{
    if (room.isMain()) {
        changed(find(user.serial));
        return;
    }
    // The room's item under the user shows nothing of the user, so it needs no update.
    changed(childFor(find(room.serial()), &user));
}

void NetworkModel::memberRemoved(core::Room& room, core::PeerUser& user)
{
    if (room.isMain()) {
        changed(find(user.serial));
        return;
    }
    // Both items of the pair have to go, or the one left would show a membership that has ended.
    remove(childFor(find(room.serial()), &user));
    remove(childFor(find(user.serial), &room));
}

} // namespace veskar::ui
