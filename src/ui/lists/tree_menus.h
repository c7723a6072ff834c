#pragma once

#include "core/serial.h"
#include "ui/lists/item_ref.h"

#include <functional>
#include <string>
#include <vector>

class QMenu;
class QWidget;

namespace veskar::app {
class Program;
}
namespace veskar::core {
class Network;
class Room;
} // namespace veskar::core

namespace veskar::ui {

// The context menus of the tree items and the operations behind their entries. Each entry finds
// its objects again when chosen; if any is gone, nothing happens.
class TreeMenus {
public:
    struct Uses {
        app::Program& program;
        // Opens or shows a room's window (a main room: in the main window).
        std::function<void(core::Room&)> viewRoom;
        // Shows the network's current main room in the main window.
        std::function<void(core::Network&)> viewNetwork;
        // The network's port-number prompt.
        std::function<void(core::Serial network)> askPortNumber;
    };

    explicit TreeMenus(Uses uses) : m_uses(std::move(uses)) {}

    // Fills the menu of an item; empty when the item's objects are gone.
    void fill(QMenu& menu, const ItemRef& item) const;
    // Double-click or Enter: the first entry of the item's menu, without the menu.
    void runFirst(const ItemRef& item) const;
    // Files dropped on an item: another user takes them as "Send file..." offers one.
    bool takesFiles(const ItemRef& item) const;
    void sendFiles(const ItemRef& item, const std::vector<std::string>& paths) const;

private:
    Uses m_uses;
};

} // namespace veskar::ui
