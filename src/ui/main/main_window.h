#pragma once

#include "core/chat_views.h"
#include "core/serial.h"
#include "core/settings.h"
#include "ui/main/command_ids.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace veskar::app {
class ConfigStore;
class Program;
} // namespace veskar::app

namespace veskar::chattext {
class LineStore;
}
namespace veskar::core {
class Network;
class Port;
class Room;
} // namespace veskar::core

namespace veskar::ui {

class CaptionStrip;
class ChatPanel;
class ImageButton;
class ListWindow;
class NetworkModel;
class ReceivedFilesWindow;
class SetupSheetWindow;
class SkinDialog;
class TabRow;
class TrayIcons;
class TreeMenus;

// "Veskar control": one tab per joined network, the shown network's current main room in the
// chat panel, the button column and the caption strip, and every command number of the program.
// It keeps serials of the networks, ports and rooms it shows, never pointers into the model.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* title = "Veskar control";

    struct Uses {
        app::Program& program;
        // The networks, ports, rooms and users every list shows.
        NetworkModel& network;
        TrayIcons& tray;
        // The help book's path (file name), opened at its topic anchors.
        std::string helpBook;
        // Shuts the program down; done runs when its sends have drained.
        std::function<void(std::function<void()> done)> shutdownProgram;
        // The room's lines kept so far, for a room the panel switches to.
        // The line store a panel shows for a room (second: a main room's own window's).
        std::function<chattext::LineStore*(core::Serial room, bool second)> storeOf;
        // Writes "MainWindowOptions" and the list windows' options ("Save window position").
        std::function<void(const core::Settings&)> saveWindowOptions;
        // Opens the shown main room in a window of its own (the panel's detach button).
        std::function<void(core::Room&)> detachRoom;
        // Where the setup sheet saves; without it "Setup" opens nothing.
        app::ConfigStore* configStore = nullptr;
    };

    explicit MainWindow(Uses uses);
    ~MainWindow() override;

    // Carries out a command number (the accelerator flag in the high half is ignored).
    void runCommand(std::uint32_t command);
    QAction* action(Command command) const;

    // The closing sequence, once: the program is shut down, the icons removed, the window
    // closed; closed() comes at the end.
    void startClosing();
    bool closing() const { return m_closing; }

    // The model's changes.
    void networkAdded(core::Network& network);
    void networkRemoved(core::Network& network);
    void networkRenamed(core::Network& network);
    void portAdded(core::Port& port);
    void portRemoved(core::Port& port);
    void roomChanged(core::Room& room);
    // A network shows its main room by itself (or a room asks to be shown).
    void showRoom(core::Room& room);
    void showLine(core::Room& room, const QString& line);
    bool showsRoom(const core::Room& room) const;
    bool isForeground() const;

    // The room the chat panel shows, if any.
    core::Room* shownRoom() const;
    ChatPanel* panel() const { return m_panel; }
    const TreeMenus& menus() const { return *m_menus; }
    ListWindow* userList() const { return m_userList; }
    ListWindow* roomList() const { return m_roomList; }
    // Opens or shows a room: a main room in this window, another in its own window.
    void viewRoom(core::Room& room);
    TabRow* tabs() const { return m_tabs; }
    bool alwaysOnTop() const { return m_onTop; }
    // The window that asked "Hide": hidden into the tray, or minimised where there is none.
    void hideChat();
    void bringForward();
    // The received-files pop-up at the pointer (the files icon's click), or a plain window where
    // the desktop has no notification area; one that is open is replaced.
    void openReceivedFiles();
    ReceivedFilesWindow* receivedFiles() const;
    // The open setup sheet, if any.
    SetupSheetWindow* setupSheet() const;

signals:
    void closed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildActions();
    void layoutChildren();
    void selectNetwork(core::Serial network);
    void bindPanel(core::Serial network);
    core::Port* shownPortOf(core::Network& network) const;
    core::Network* findNetwork(core::Serial network) const;
    void openPortMenu();
    void askPortNumber(core::Serial network);
    void openHelp(const QString& topic);
    void toggleAlwaysOnTop();
    void saveWindowPosition();
    void showAbout();
    void trayProgramClicked();
    // Opens the setup sheet at a page; an open sheet only comes forward, on its own page.
    void openSetup(int page);
    // Every window paints again with the chat colours.
    void repaintColors();

    Uses m_uses;
    std::unique_ptr<TreeMenus> m_menus;
    ListWindow* m_userList = nullptr;
    ListWindow* m_roomList = nullptr;
    TabRow* m_tabs = nullptr;
    ChatPanel* m_panel = nullptr;
    QWidget* m_buttonColumn = nullptr;
    CaptionStrip* m_caption = nullptr;
    std::map<Command, QAction*> m_actions;
    std::map<Command, ImageButton*> m_buttons;
    QMenu* m_captionMenu = nullptr;
    QMenu* m_portMenu = nullptr;
    QPointer<SkinDialog> m_about;
    QPointer<ReceivedFilesWindow> m_receivedFiles;
    QPointer<SkinDialog> m_setup; // a SetupSheetWindow
    // Per network: the port whose main room it shows (0: none yet).
    std::map<core::Serial, core::Serial> m_shownPort;
    core::Serial m_currentNetwork = 0;
    bool m_onTop = false;
    bool m_closing = false;
    bool m_placed = false;
};

} // namespace veskar::ui
