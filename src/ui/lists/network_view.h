#pragma once

#include "core/serial.h"
#include "ui/lists/item_ref.h"
#include "ui/lists/network_filter.h"

#include <QMenu>
#include <QPointer>
#include <QTreeView>

namespace veskar::ui {

class NetworkModel;
class TreeMenus;

// A list of the network tree: the User list, the Room list, or a panel's members. It shows its
// own filter of the one network model; a flat list (one port's or one room's items) roots itself
// at that port or room. Double-click and Enter run an item's first menu entry; a right click opens
// its menu, and Shift+F10 or the menu key the current item's.
class NetworkView final : public QTreeView {
    Q_OBJECT
public:
    NetworkView(NetworkModel& model, const NetworkFilter::Scope& scope, const TreeMenus& menus,
                const QString& accessibleName, QWidget* parent = nullptr);

    void setScope(const NetworkFilter::Scope& scope);
    const NetworkFilter::Scope& scope() const { return m_filter->scope(); }
    // What a row stands for.
    ItemRef refOf(const QModelIndex& index) const;
    // The row of a network, port, user or room (by serial), or of a user among a room's members;
    // invalid when this list does not show it.
    QModelIndex rowOf(core::Serial serial) const;
    QModelIndex memberRow(core::Serial room, core::Serial user) const;
    // The rows this list shows at its top level.
    int shownRows() const;
    // The current item's menu, beside it (Shift+F10 and the menu key).
    void openCurrentMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Local files dropped on another user's row are offered to that user.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool flat() const;
    // The row under a drag, when it takes the files the drag carries.
    QModelIndex fileDropRow(const QDropEvent& event) const;
    void openMenu(const QModelIndex& index, const QPoint& globalPos);
    void rootAtScope();
    void expandNew(const QModelIndex& parent, int first, int last);

    NetworkModel& m_model;
    NetworkFilter* m_filter;
    const TreeMenus& m_menus;
    QPointer<QMenu> m_menu;
};

} // namespace veskar::ui
