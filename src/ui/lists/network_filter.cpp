/*
 * Decides which rows of the network tree one list shows. setScope stores the scope and has the
 * rows judged again by filterAcceptsRow, and scopeRoot then gives the index for the view to start
 * from.
 */
#include "ui/lists/network_filter.h"

#include "ui/lists/network_model.h"

namespace veskar::ui {

NetworkFilter::NetworkFilter(NetworkModel& source, QObject* parent)
    : QSortFilterProxyModel(parent), m_source(source)
{
    setSourceModel(&source);
    setDynamicSortFilter(true);
}

void NetworkFilter::setScope(const Scope& scope)
{
    m_scope = scope;
    invalidateFilter();
}

QModelIndex NetworkFilter::scopeRoot() const
{
    if (m_scope.none) {
        return {};
    }
    const core::Serial root = m_scope.room != 0 ? m_scope.room : m_scope.port;
    // A serial the source does not know also ends as an invalid index, which a view takes as the
    // top of the tree.
    return root != 0 ? mapFromSource(m_source.indexOfSerial(root)) : QModelIndex();
}

bool NetworkFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_scope.none) {
        return false;
    }
    const QModelIndex row = m_source.index(sourceRow, 0, sourceParent);
    const ItemRef ref = NetworkModel::refOf(row);
    switch (NetworkModel::kindOf(row)) {
    case NetworkModel::Kind::Root:
        return false;
    case NetworkModel::Kind::Network:
        // The scoped port's network must pass too, because the proxy drops everything beneath a
        // rejected parent.
        return m_scope.port == 0 || m_source.indexOfSerial(m_scope.port).parent() == row;
    case NetworkModel::Kind::Port:
        return m_scope.port == 0 || ref.port == m_scope.port;
    case NetworkModel::Kind::User:
        return m_scope.room == 0 && m_scope.portItems == PortItems::Users;
    case NetworkModel::Kind::Room:
        // A scoped room overrides portItems: with room 7 set, users are rejected and only room 7
        // passes, even if portItems is Users.
        return m_scope.room != 0 ? ref.room == m_scope.room : m_scope.portItems == PortItems::Rooms;
    case NetworkModel::Kind::Member:
    case NetworkModel::Kind::Membership:
        return m_scope.below;
    }
    return false;
}

QVariant NetworkFilter::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal &&
        (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)) {
        return m_title;
    }
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

} // namespace veskar::ui
