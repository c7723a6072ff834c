#pragma once

#include "core/serial.h"

#include <QSortFilterProxyModel>

namespace veskar::ui {

class NetworkModel;

// The part of the network tree one list shows. Everything, or one port (or one room) with the
// path down to it; under each port either its users or its rooms; and below those either their
// own items (the rooms a user is in, the members of a room) or nothing. The view of a single port
// or room roots itself at it, so it shows a flat list.
class NetworkFilter final : public QSortFilterProxyModel {
    Q_OBJECT
public:
    enum class PortItems { Users, Rooms };

    struct Scope {
        // 0: every network and port; else the one port (and its network) shown.
        core::Serial port = 0;
        // Non-zero: only this room of the port, with its members.
        core::Serial room = 0;
        PortItems portItems = PortItems::Users;
        // The items under users and rooms (their rooms, their members).
        bool below = true;
        // Shows nothing at all (a panel bound to no room).
        bool none = false;
    };

    explicit NetworkFilter(NetworkModel& source, QObject* parent = nullptr);

    const Scope& scope() const { return m_scope; }
    void setScope(const Scope& scope);
    // The item the view roots itself at: the scope's room or port, or nothing (the whole tree).
    QModelIndex scopeRoot() const;
    // The one column's heading, which screen readers announce with a row: the list's name.
    void setTitle(const QString& title) { m_title = title; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    NetworkModel& m_source;
    Scope m_scope;
    QString m_title;
};

} // namespace veskar::ui
