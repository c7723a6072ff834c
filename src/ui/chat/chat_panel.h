#pragma once

#include "core/serial.h"
#include "core/settings.h"
#include "ui/chat/input_history.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;

namespace veskar::app {
class Program;
}
namespace veskar::chattext {
class LineStore;
}
namespace veskar::core {
class Network;
class Port;
class Room;
struct PeerUser;
} // namespace veskar::core

namespace veskar::ui {

class ChatFindBar;
class ChatTextView;
class ImageButton;
class NetworkModel;
class NetworkView;
class TreeMenus;

// The pane through which the user takes part in one room: the header with the room's title and
// buttons, the member tree, the chat lines and the input line with its history and Here/Away. It
// shows one room at a time, named by serials, and can be bound to another at any time.
class ChatPanel final : public QWidget {
    Q_OBJECT
public:
    enum class Mode {
        MainWindow,     // a port's main room in the main window: Users/Rooms row, detach button
        MainRoomWindow, // a port's main room in a window of its own: Users/Rooms row, "Close"
        RoomWindow,     // another room or a private chat
    };
    static constexpr std::size_t inputBytesMax = 350;
    static constexpr int treeWidthMinPx = 120;
    static constexpr int viewWidthMinPx = 172;
    static constexpr const char* noLanPortText =
        "No LAN port is open, so you meet nobody on your LAN. Open one with \"Add new port...\" in "
        "the port menu, or type /port 0 here: everyone who opens the same port meets you there.";

    struct Uses {
        app::Program& program;
        NetworkModel& network;
        const TreeMenus& menus;
        // The line store a panel shows for a room: its first, or (second) the one of a main room
        // shown in a window of its own; nullptr when the room has none.
        std::function<chattext::LineStore*(core::Serial room, bool second)> storeOf;
    };

    ChatPanel(Mode mode, Uses uses, const core::WindowOptions& options, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    // Binds the panel to a room, or to none.
    void bind(core::Room* room);
    core::Serial room() const { return m_room; }
    core::Room* boundRoom() const;
    // Redraws what depends on the room and this instance's rights and away flag there.
    void refresh();

    // Empties the line store the panel shows ("Clear chat").
    void clear();
    void focusInput();
    int treeWidth() const;

    // The members (or the port's users or rooms) beside the chat text.
    NetworkView* memberTree() const { return m_tree; }
    QLineEdit* input() const { return m_input; }
    ChatTextView* view() const { return m_view; }
    // The find bar under the chat text, made when first opened.
    ChatFindBar* findBar() const { return m_findBar; }
    ImageButton* menuButton() const { return m_menu; }
    QString title() const;
    bool showsUsers() const { return m_showUsers; }

public slots:
    // The input line's text as chat text or a command.
    void send();
    // The member list between the port's users and its rooms (main rooms only).
    void toggleUsersRooms();
    void toggleAway();
    // The owner's pickers of who may enter and who may talk.
    void pickAccessRights();
    void pickConferenceRights();
    // "Leave": leaves the room; in a main room's own window, "Close" closes the window.
    void leave();
    // Shows the port's chat in a window of its own (the main window's panel).
    void detach();
    // Ctrl+F: the find bar, with the keyboard in it; F3 and Shift+F3 find again either way.
    void openFind();
    void findNext();
    void findPrevious();
    // Local files dropped on the chat text or the input line: offered to whom the room says.
    void dropFiles(std::vector<std::string> paths);

signals:
    void minimizeRequested();                // Esc in the input line
    void menuRequested();                    // the menu button
    void closeWindowRequested();             // "Close" on a main room in its own window
    void detachRequested(core::Serial room); // the detach button

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The member list shows what the panel's room and the Users/Rooms button say.
    void scopeTree();
    void pickRights(bool access);

    Mode m_mode;
    Uses m_uses;
    core::Serial m_network = 0;
    core::Serial m_port = 0;
    core::Serial m_room = 0;
    bool m_showUsers = true;
    InputHistory m_history;

    ImageButton* m_menu = nullptr;
    ImageButton* m_detach = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    // Shown while the LAN has no port open but its Ovix Port: how to open one.
    QLabel* m_noPortHint = nullptr;
    ImageButton* m_access = nullptr;
    ImageButton* m_conference = nullptr;
    ImageButton* m_leave = nullptr;
    QPushButton* m_usersRooms = nullptr;
    QSplitter* m_splitter = nullptr;
    NetworkView* m_tree = nullptr;
    ChatTextView* m_view = nullptr;
    ChatFindBar* m_findBar = nullptr;
    QLabel* m_role = nullptr;
    QLineEdit* m_input = nullptr;
    ImageButton* m_away = nullptr;
};

} // namespace veskar::ui
