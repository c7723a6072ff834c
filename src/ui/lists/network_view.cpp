/*
 * Shows the network model through a filter of the view's own, as a tree or as a flat list, and
 * turns mouse, keyboard and drop events into calls on TreeMenus. The view's indexes belong to the
 * filter, so they are mapped to the source before the model is asked about them, and the model's
 * are mapped back. setScope picks the form of the list, and expandNew opens networks and ports
 * both then and as rows arrive.
 */
#include "ui/lists/network_view.h"

#include "ui/lists/network_model.h"
#include "ui/lists/tree_menus.h"
#include "ui/widgets/dropped_files.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>

namespace veskar::ui {

namespace {

constexpr int indentationPx = 16;

} // namespace

NetworkView::NetworkView(NetworkModel& model, const NetworkFilter::Scope& scope, const TreeMenus& menus,
                         const QString& accessibleName, QWidget* parent)
    : QTreeView(parent), m_model(model), m_filter(new NetworkFilter(model, this)), m_menus(menus)
{
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setMouseTracking(true);
    setIconSize(QSize(19, 22));
    // Lets Qt measure one row and use its height for all, so the rows must not differ in height.
    setUniformRowHeights(true);
    // A double-click runs the item's first menu entry and must not fold the item as well.
    setExpandsOnDoubleClick(false);
    setAccessibleName(accessibleName);
    m_filter->setTitle(accessibleName);
    // Has to come before setScope, because a view takes a root index only from the model it
    // already has.
    setModel(m_filter);
    setScope(scope);

    connect(this, &QTreeView::doubleClicked, this,
            [this](const QModelIndex& index) { m_menus.runFirst(refOf(index)); });
    // The first network cannot be collapsed.
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (!flat() && index.row() == 0 && !index.parent().isValid()) {
            expand(index);
        }
    });
    // Networks and ports open as their first items come.
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, &NetworkView::expandNew);
}

bool NetworkView::flat() const
{
    return m_filter->scope().port != 0 || m_filter->scope().room != 0;
}

void NetworkView::setScope(const NetworkFilter::Scope& scope)
{
    // Must come first: flat() and scopeRoot() read the scope back from the filter.
    m_filter->setScope(scope);
    setRootIsDecorated(!flat());
    setIndentation(flat() ? 0 : indentationPx);
    setItemsExpandable(!flat());
    rootAtScope();
    // Rows already in the filter sent no insertion signal to this view, so they are opened here.
    // With none, last is -1 and the loop does not run.
    if (!flat()) {
        expandNew({}, 0, m_filter->rowCount() - 1);
    }
}

void NetworkView::rootAtScope()
{
    setRootIndex(m_filter->scopeRoot());
}

void NetworkView::expandNew(const QModelIndex& parent, int first, int last)
{
    if (flat()) {
        return;
    }
    const NetworkModel::Kind kind = NetworkModel::kindOf(m_filter->mapToSource(parent));
    if (kind == NetworkModel::Kind::Network || kind == NetworkModel::Kind::Port) {
        expand(parent);
    }
    // A network that comes opens with its ports.
    for (int row = first; row <= last; ++row) {
        const QModelIndex added = m_filter->index(row, 0, parent);
        const NetworkModel::Kind addedKind = NetworkModel::kindOf(m_filter->mapToSource(added));
        // A port with no rows yet is left alone; its first row comes with the port as parent and
        // opens it above. The recursion ends at users and rooms, which stay closed.
        if ((addedKind == NetworkModel::Kind::Network || addedKind == NetworkModel::Kind::Port) &&
            m_filter->rowCount(added) > 0) {
            expand(added);
            expandNew(added, 0, m_filter->rowCount(added) - 1);
        }
    }
}

ItemRef NetworkView::refOf(const QModelIndex& index) const
{
    return NetworkModel::refOf(m_filter->mapToSource(index));
}

QModelIndex NetworkView::rowOf(core::Serial serial) const
{
    // A row the filter leaves out maps to an invalid index.
    return m_filter->mapFromSource(m_model.indexOfSerial(serial));
}

QModelIndex NetworkView::memberRow(core::Serial room, core::Serial user) const
{
    return m_filter->mapFromSource(m_model.indexOfMember(room, user));
}

int NetworkView::shownRows() const
{
    return m_filter->rowCount(rootIndex());
}

void NetworkView::openMenu(const QModelIndex& index, const QPoint& globalPos)
{
    if (!index.isValid()) {
        return;
    }
    setCurrentIndex(index);
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Item menu"));
    m_menus.fill(*menu, refOf(index));
    // The menu deletes itself on closing, but an empty one is never opened and so has to be
    // deleted by hand.
    if (menu->actions().isEmpty()) {
        delete menu;
        return;
    }
    // A QPointer, so it turns null by itself once the closed menu is gone.
    m_menu = menu;
    menu->popup(globalPos);
}

void NetworkView::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->reason() == QContextMenuEvent::Keyboard) {
        openCurrentMenu();
        return;
    }
    openMenu(indexAt(event->pos()), event->globalPos());
}

void NetworkView::openCurrentMenu()
{
    const QModelIndex current = currentIndex();
    // The menu key can arrive both as a key press and as a context menu event; the second finds
    // the menu open and does nothing.
    if (!current.isValid() || (m_menu != nullptr && m_menu->isVisible())) {
        return;
    }
    // Scrolls first, since the rectangle below depends on the scroll position. An item at left 16
    // and top 44, 22 high, puts the menu at 38, 65 in the viewport.
    scrollTo(current);
    const QRect item = visualRect(current);
    openMenu(current, viewport()->mapToGlobal(QPoint(item.left() + item.height(), item.bottom())));
}

void NetworkView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Menu ||
        (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        openCurrentMenu();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        m_menus.runFirst(refOf(currentIndex()));
        return;
    }
    QTreeView::keyPressEvent(event);
}

// Used for moving and for dropping alike, so a row shown as a target is judged by the same test
// when the files land.
QModelIndex NetworkView::fileDropRow(const QDropEvent& event) const
{
    if (droppedLocalFiles(event.mimeData()).empty()) {
        return {};
    }
    const QModelIndex row = indexAt(event.position().toPoint());
    return row.isValid() && m_menus.takesFiles(refOf(row)) ? row : QModelIndex();
}

void NetworkView::dragEnterEvent(QDragEnterEvent* event)
{
    // Taken in whole: a drag may pass over rows that take nothing on its way to one that does.
    if (droppedLocalFiles(event->mimeData()).empty()) {
        // Qt sends no move or drop events to a widget that refuses the enter.
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void NetworkView::dragMoveEvent(QDragMoveEvent* event)
{
    const QModelIndex row = fileDropRow(*event);
    if (!row.isValid()) {
        event->ignore();
        return;
    }
    setCurrentIndex(row); // shows whom the files would go to
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void NetworkView::dropEvent(QDropEvent* event)
{
    const QModelIndex row = fileDropRow(*event);
    if (!row.isValid()) {
        event->ignore();
        return;
    }
    // Always a copy, whatever the source proposed, so it is not told that its files were moved
    // away.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    m_menus.sendFiles(refOf(row), droppedLocalFiles(event->mimeData()));
}

} // namespace veskar::ui
