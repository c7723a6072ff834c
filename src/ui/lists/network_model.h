#pragma once

#include "core/model_listener.h"
#include "core/serial.h"
#include "ui/lists/item_ref.h"

#include <QAbstractItemModel>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace veskar::core {
struct ChatColors;
}

namespace veskar::platform {
class TextEncoding;
}

namespace veskar::ui {

// Every network the program has joined as one tree: the networks in the order they were joined,
// their ports by name (a port stands for its main room), and under each port first its users in
// the order they came, then its other rooms by name. Under a user are the rooms it is a member
// of; under a room, its members. The model listener feeds it item by item; the User list, the
// Room list and each chat panel's members are views on it through a NetworkFilter.
//
// Items point at the model's objects; the listener removes an item before its object goes.
class NetworkModel final : public QAbstractItemModel, public core::ModelListener {
    Q_OBJECT
public:
    enum class Kind : std::uint8_t {
        Root,
        Network,
        Port,
        User,
        Room,
        Member,     // a user under a room
        Membership, // a room under a user
    };

    explicit NetworkModel(QObject* parent = nullptr);
    ~NetworkModel() override;

    // Rooms with unread lines are drawn in the Users colour of these colours (none: plain).
    void setColors(const core::ChatColors* colors);
    // The colours changed: the rooms with unread lines are drawn again.
    void recolor();

    static Kind kindOf(const QModelIndex& index);
    // What an item stands for, by serials; an invalid index stands for nothing.
    static ItemRef refOf(const QModelIndex& index);
    QModelIndex indexOfSerial(core::Serial serial) const;
    // The member item of a user in a room (the room's, not the port's main room).
    QModelIndex indexOfMember(core::Serial room, core::Serial user) const;

    // QAbstractItemModel
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // core::ModelListener
    void networkAdded(core::Network& network) override;
    void networkRemoved(core::Network& network) override;
    void networkChanged(core::Network& network) override;
    void portAdded(core::Port& port) override;
    void portRemoved(core::Port& port) override;
    void userAdded(core::PeerUser& user) override;
    void userChanged(core::PeerUser& user) override;
    void userRemoved(core::PeerUser& user) override;
    void roomAdded(core::Room& room) override;
    void roomChanged(core::Room& room) override;
    void roomRemoved(core::Room& room) override;
    void memberAdded(core::Room& room, core::PeerUser& user) override;
    void memberChanged(core::Room& room, core::PeerUser& user) override;
    void memberRemoved(core::Room& room, core::PeerUser& user) override;

private:
    struct Node;

    static Node* nodeOf(const QModelIndex& index);
    QModelIndex indexOf(const Node* node) const;
    Node* find(core::Serial serial) const;
    static int rowOf(const Node* node);
    // Inserts a child at a row, telling the views.
    Node* insert(Node& parent, int row, std::unique_ptr<Node> child);
    void remove(Node* node);
    void forget(const Node& node);
    void changed(const Node* node);
    // The node and everything below it (a network's names read anew in another encoding).
    void changedBelow(const Node* node);
    // The row a room or port goes to among its siblings of its kind, by name.
    static int sortedRow(const Node& parent, int first, int end, const std::string& name, const Node* skip,
                         const platform::TextEncoding& encoding);
    // A renamed room moves to its place by name.
    void resort(Node& room);
    Node* childFor(const Node* parent, const void* object) const;

    std::unique_ptr<Node> m_root;
    // Networks, ports, users and rooms by serial.
    std::unordered_map<core::Serial, Node*> m_bySerial;
    const core::ChatColors* m_colors = nullptr;
};

} // namespace veskar::ui
