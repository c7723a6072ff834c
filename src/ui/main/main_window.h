#pragma once

#include "app/encoding_setting.h"
#include "core/serial.h"
#include "core/settings.h"
#include "ui/lists/network_filter.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class QAction;
class QMenu;
class QUrl;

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

class AboutDialog;
class CaptionStrip;
class ChatPanel;
class HelpWindow;
class ImageButton;
class ListWindow;
class NetworkModel;
class ReceivedFilesWindow;
class SetupSheetWindow;
class TabRow;
class TrayIcons;
class TreeMenus;

// "Veskar control": one tab per joined network, the shown network's current main room in the
// chat panel, the button column and the caption strip. Every command of the window is an action
// with its own slot. It keeps serials of the networks, ports and rooms it shows, never pointers
// into the model.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* title = "Veskar control";

    struct Uses {
        app::Program& program;
        // The networks, ports, rooms and users every list shows.
        NetworkModel& network;
        TrayIcons& tray;
        // The user guide's contents page (its index.html); every place of the guide is beside it.
        std::string helpBook;
        // Opens a page of the guide in the desktop's web browser; false where there is none, and
        // the guide then opens in a window of the program.
        std::function<bool(const QUrl& page)> openInBrowser;
        // Shuts the program down; done runs when its sends have drained.
        std::function<void(std::function<void()> done)> shutdownProgram;
        // The line store a panel shows for a room (second: a main room's own window's).
        std::function<chattext::LineStore*(core::Serial room, bool second)> storeOf;
        // Writes "MainWindowOptions" and the list windows' options ("Save window position").
        std::function<void(const core::Settings&)> saveWindowOptions;
        // Opens the shown main room in a window of its own (the panel's detach button).
        std::function<void(core::Room&)> detachRoom;
        // Where the setup sheet saves; without it "Setup" opens nothing.
        app::ConfigStore* configStore = nullptr;
        // "Text encoding" of a network, chosen in its menu; without it the menu offers none.
        std::function<app::EncodingChange(core::Network&, std::string_view name)> setTextEncoding;
    };

    // The window's actions: its buttons, its menus and its keys all trigger these.
    struct Actions {
        QAction* users = nullptr;
        QAction* rooms = nullptr;
        QAction* ovix = nullptr;
        QAction* mail = nullptr;
        QAction* setup = nullptr;
        QAction* help = nullptr;
        QAction* clearChat = nullptr;
        QAction* hideChat = nullptr;
        QAction* saveWindowPosition = nullptr;
        QAction* about = nullptr;
        QAction* exit = nullptr;
        QAction* viewChat = nullptr;
        QAction* alwaysOnTop = nullptr;
        QAction* portMenu = nullptr;
        QAction* nextNetwork = nullptr;     // Ctrl+PgDn, Ctrl+Tab
        QAction* previousNetwork = nullptr; // Ctrl+PgUp, Ctrl+Shift+Tab
    };

    explicit MainWindow(Uses uses);
    ~MainWindow() override;

    const Actions& actions() const { return m_actions; }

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
    bool showsRoom(const core::Room& room) const;
    bool isForeground() const;

    // The room the chat panel shows, if any.
    core::Room* shownRoom() const;
    ChatPanel* panel() const { return m_panel; }
    const TreeMenus& menus() const { return *m_menus; }
    // The User list and the Room list, made when first asked for: most sessions never open them.
    ListWindow* userList();
    ListWindow* roomList();
    // Opens or shows a room: a main room in this window, another in its own window.
    void viewRoom(core::Room& room);
    TabRow* tabs() const { return m_tabs; }
    bool alwaysOnTop() const { return m_onTop; }
    ReceivedFilesWindow* receivedFiles() const;
    // The open setup sheet, if any.
    SetupSheetWindow* setupSheet() const;
    // The guide's own window, once the guide was opened without a browser.
    HelpWindow* helpWindow() const;
    // Opens a place of the guide (app::help): in the browser, else in the guide's own window.
    void openHelpAt(std::string_view place);

public slots:
    void toggleUserList();
    void toggleRoomList();
    void openOvixDialog();
    void composeMail();
    // Opens the setup sheet at its first page; an open sheet only comes forward.
    void openSetup();
    // The guide's page about the window: for this one, its contents.
    void openHelp();
    void clearChat();
    // Hidden into the tray, or minimised where there is none.
    void hideChat();
    void saveWindowPosition();
    void showAbout();
    void bringForward();
    void toggleAlwaysOnTop();
    void openPortMenu();
    // The next or previous network's tab, wrapping around the row.
    void showNextNetwork();
    void showPreviousNetwork();
    // The first start: the guide's "Getting started" and the user information page of the setup.
    void firstRun();
    // The received-files pop-up at the pointer (the files icon's click), or a plain window where
    // the desktop has no notification area; one that is open is replaced.
    void openReceivedFiles();

signals:
    void closed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // F1 in any window of the program: the guide's place about that window.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* makeAction(const QString& text, void (MainWindow::*slot)(), const QKeySequence& keys = {});
    void buildActions();
    void buildButtons();
    void layoutChildren();
    void selectNetwork(core::Serial network);
    void bindPanel(core::Serial network);
    core::Port* shownPortOf(core::Network& network) const;
    core::Network* findNetwork(core::Serial network) const;
    void askPortNumber(core::Serial network);
    // The port menu's "Text encoding" for the network shown.
    void addEncodingMenu(const core::Network& network);
    void openSetupAt(int page);
    void toggleList(ListWindow& list, ImageButton& button);
    ListWindow* makeList(NetworkFilter::PortItems items);
    void listFloatingChanged(ImageButton& button, const char* image, bool floating);
    void trayProgramClicked();
    void detachShownRoom(core::Serial room);
    // Every window paints again with the chat colours.
    void repaintColors();

    Uses m_uses;
    std::unique_ptr<TreeMenus> m_menus;
    Actions m_actions;
    ListWindow* m_userList = nullptr;
    ListWindow* m_roomList = nullptr;
    TabRow* m_tabs = nullptr;
    ChatPanel* m_panel = nullptr;
    QWidget* m_buttonColumn = nullptr;
    CaptionStrip* m_caption = nullptr;
    ImageButton* m_usersButton = nullptr;
    ImageButton* m_roomsButton = nullptr;
    ImageButton* m_setupButton = nullptr;
    ImageButton* m_hideButton = nullptr;
    ImageButton* m_pinButton = nullptr;
    QMenu* m_captionMenu = nullptr;
    QMenu* m_portMenu = nullptr;
    QPointer<AboutDialog> m_about;
    QPointer<ReceivedFilesWindow> m_receivedFiles;
    QPointer<SetupSheetWindow> m_setup;
    QPointer<HelpWindow> m_help;
    // Per network: the port whose main room it shows (0: none yet).
    std::map<core::Serial, core::Serial> m_shownPort;
    core::Serial m_currentNetwork = 0;
    bool m_onTop = false;
    bool m_closing = false;
};

} // namespace veskar::ui
