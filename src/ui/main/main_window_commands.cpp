// What the main window's actions do, one slot each.
#include "app/encoding_setting.h"
#include "app/help_places.h"
#include "app/program.h"
#include "chat/rooms.h"
#include "core/chat_feed.h"
#include "core/network.h"
#include "core/networks.h"
#include "core/port.h"
#include "core/presence.h"
#include "core/room.h"
#include "messaging/messaging.h"
#include "platform/text_encoding.h"
#include "relay/relay_service.h"
#include "ui/boxes/message_box_window.h"
#include "ui/chat/chat_panel.h"
#include "ui/chat/chat_text_view.h"
#include "ui/desktop/icons.h"
#include "ui/desktop/placement.h"
#include "ui/desktop/wire_text.h"
#include "ui/files/received_files_window.h"
#include "ui/lists/list_window.h"
#include "ui/lists/network_model.h"
#include "ui/main/about_dialog.h"
#include "ui/main/help_window.h"
#include "ui/main/main_window.h"
#include "ui/main/tray_icons.h"
#include "ui/setup/setup_sheet_window.h"
#include "ui/widgets/image_button.h"
#include "ui/widgets/prompt_dialog.h"
#include "ui/widgets/stay_on_top.h"
#include "ui/widgets/tab_row.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QUrl>

namespace veskar::ui {

void MainWindow::toggleUserList()
{
    toggleList(*userList(), *m_usersButton);
}

void MainWindow::toggleRoomList()
{
    toggleList(*roomList(), *m_roomsButton);
}

// The button's corner is mapped to screen coordinates because the list is placed against the
// button from outside this window's own coordinate system. A button of 40 by 20 whose corner is at
// (300, 200) on the screen gives the rectangle (300, 200, 40, 20).
void MainWindow::toggleList(ListWindow& list, ImageButton& button)
{
    list.toggle(QRect(button.mapToGlobal(QPoint(0, 0)), button.size()));
}

void MainWindow::openOvixDialog()
{
    m_uses.program.relay().openDialog();
}

// The port comes from the room on show. With no room shown the first argument is null, so
// composeTo has to cope with having no port to start from.
void MainWindow::composeMail()
{
    core::Room* room = shownRoom();
    m_uses.program.messaging().composeTo(room != nullptr ? &room->port() : nullptr, nullptr);
}

void MainWindow::clearChat()
{
    // A serial of 0 means the panel shows no room, and there is then nothing to clear.
    if (m_panel->room() != 0) {
        m_panel->clear();
    }
}

void MainWindow::hideChat()
{
    if (TrayIcons::available()) {
        hide();
    } else {
        showMinimized(); // without a notification area the window must stay reachable
    }
    m_hideButton->resetLook();
}

// Handles both states hideChat() can leave behind: a minimised window needs showNormal(), while a
// hidden one needs show(). raise() alone changes just the stacking order, so activateWindow()
// follows to ask for the keyboard focus.
void MainWindow::bringForward()
{
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

// The unread state holds a room's serial, not a pointer, so the room is searched for through all
// networks and ports. If nothing is unread, or the serial no longer matches a room, control falls
// out of the loops and the main window comes forward instead.
void MainWindow::trayProgramClicked()
{
    const std::optional<std::uint64_t> unread = m_uses.program.notifyState().firstUnreadChat();
    if (unread) {
        for (const auto& network : m_uses.program.networks().all()) {
            for (const auto& port : network->ports()) {
                if (core::Room* room = port->findRoomBySerial(*unread)) {
                    m_uses.program.feed().openWindow(*room); // its window comes forward
                    // A main room lives in this window's panel, so this window has to come forward
                    // as well; for another room it stays where it is.
                    if (room->isMain()) {
                        bringForward();
                    }
                    return;
                }
            }
        }
    }
    bringForward();
}

ReceivedFilesWindow* MainWindow::receivedFiles() const
{
    return m_receivedFiles;
}

void MainWindow::openReceivedFiles()
{
    // Built afresh each time: it shows the folder as it is now.
    if (m_receivedFiles != nullptr) {
        m_receivedFiles->close();
    }
    // A pop-up needs a notification area to belong to; the same test decides between hiding and
    // minimising in hideChat().
    const auto kind =
        TrayIcons::available() ? ReceivedFilesWindow::Kind::Popup : ReceivedFilesWindow::Kind::Plain;
    m_receivedFiles = new ReceivedFilesWindow(m_uses.program, kind, this);
    m_receivedFiles->showAt(QCursor::pos());
}

// The menu is rebuilt at each opening, so it lists the ports as they are now. If the current
// network can't be found it is left empty and not popped up.
void MainWindow::openPortMenu()
{
    m_portMenu->clear();
    core::Network* network = findNetwork(m_currentNetwork);
    if (network == nullptr) {
        return;
    }
    // popup() returns at once and an entry is triggered later, when the network or port may be
    // gone. The entries therefore capture serials and look the objects up again; a reference
    // captured here could dangle.
    const core::Serial networkSerial = network->serial();
    QAction* add = m_portMenu->addAction(QStringLiteral("Add new port..."));
    connect(add, &QAction::triggered, this, [this, networkSerial] { askPortNumber(networkSerial); });
    m_portMenu->addSeparator();
    for (const auto& port : network->ports()) {
        QAction* entry = m_portMenu->addAction(fromWire(*port, port->mainRoom().name()));
        const core::Serial portSerial = port->serial();
        connect(entry, &QAction::triggered, this, [this, networkSerial, portSerial] {
            core::Network* still = findNetwork(networkSerial);
            // Both lookups may fail: a missing network gives a null port without being
            // dereferenced, and the click then does nothing.
            core::Port* port = still != nullptr ? still->findPortBySerial(portSerial) : nullptr;
            if (port != nullptr) {
                showRoom(port->mainRoom());
            }
        });
    }
    // An empty function can't be called, so the submenu whose entries call it is left out
    // altogether.
    if (m_uses.setTextEncoding) {
        m_portMenu->addSeparator();
        addEncodingMenu(*network);
    }
    const QWidget* anchor = m_panel->menuButton();
    m_portMenu->popup(anchor->mapToGlobal(anchor->rect().bottomLeft()));
}

// Builds one checkable entry per choice and ticks the one whose name equals the network's present
// encoding. The names, not the captions, are compared and passed on. Expects
// m_uses.setTextEncoding to be set, which openPortMenu() has checked.
void MainWindow::addEncodingMenu(const core::Network& network)
{
    QMenu* menu = m_portMenu->addMenu(QStringLiteral("Text &encoding"));
    // A QActionGroup is exclusive by default, so ticking one encoding unticks the previous one.
    // The submenu is its parent and deletes it.
    auto* group = new QActionGroup(menu);
    const std::string current = network.encoding().name();
    const core::Serial networkSerial = network.serial();
    for (const std::string& name : app::encodingChoices(current)) {
        QAction* choice = menu->addAction(QString::fromStdString(app::encodingCaption(name)));
        choice->setCheckable(true);
        choice->setChecked(name == current);
        group->addAction(choice);
        // The name is captured by value: the loop's reference would not outlive the list it points
        // into.
        connect(choice, &QAction::triggered, this, [this, networkSerial, name] {
            core::Network* still = findNetwork(networkSerial);
            if (still == nullptr) {
                return;
            }
            const app::EncodingChange change = m_uses.setTextEncoding(*still, name);
            // Three outcomes: a failed change shows its error, a change that worked but was not
            // saved shows notSaved, and a change that worked and was saved stays silent.
            if (!change.ok || !change.notSaved.empty()) {
                (new MessageBoxWindow(shownText(change.ok ? change.notSaved : change.error), this))->show();
            }
        });
    }
}

// show() does not wait for an answer, so the callback runs later and finds the network again by
// its serial.
void MainWindow::askPortNumber(core::Serial network)
{
    auto* prompt = new PromptDialog(
        QStringLiteral("Enter port number to open"), PromptDialog::Mode::Digits,
        [this, network](const QString& text) {
            core::Network* still = findNetwork(network);
            if (still == nullptr) {
                return; // the network is gone: dropped without a message
            }
            bool ok = false;
            const int number = text.toInt(&ok);
            // toInt() fails on empty text and on numbers too large for an int, such as
            // 99999999999. Those go on as -1, so openPort() is the one place that judges the
            // number, while "6000" arrives as 6000.
            m_uses.program.presence().openPort(*still, ok ? number : -1);
        },
        this);
    prompt->show();
}

// Three ways lead to a room: a main room is shown in this window, a room we are already a member
// of gets its window opened, and any other must be joined first.
void MainWindow::viewRoom(core::Room& room)
{
    if (room.isMain()) {
        showRoom(room);
        bringForward();
        return;
    }
    if (room.ownMember() != nullptr) {
        m_uses.program.feed().openWindow(room);
    } else {
        m_uses.program.rooms().joinRoom(room);
    }
}

void MainWindow::openHelp()
{
    openHelpAt(app::help::contents);
}

void MainWindow::openHelpAt(std::string_view place)
{
    const app::help::Target target = app::help::target(m_uses.helpBook, place);
    QUrl page = QUrl::fromLocalFile(QString::fromStdString(target.file));
    // The fragment is set only for a real anchor; a place without one opens the page at its top.
    if (!target.anchor.empty()) {
        page.setFragment(QString::fromStdString(target.anchor));
    }
    // The browser comes first. A missing function and a false result both fall through to the
    // guide's own window.
    if (m_uses.openInBrowser && m_uses.openInBrowser(page)) {
        return;
    }
    // The guide's window is built on the contents page and then sent to the wanted one. While it
    // exists, later requests reuse it and merely change its page.
    if (m_help == nullptr) {
        m_help = new HelpWindow(QUrl::fromLocalFile(QString::fromStdString(m_uses.helpBook)), this);
    }
    m_help->showPage(page);
}

HelpWindow* MainWindow::helpWindow() const
{
    return m_help;
}

void MainWindow::firstRun()
{
    openHelpAt(app::help::gettingStarted);
    openSetupAt(static_cast<int>(app::SetupSheetModel::Page::UserInfo));
}

void MainWindow::showNextNetwork()
{
    m_tabs->selectStep(1);
}

void MainWindow::showPreviousNetwork()
{
    m_tabs->selectStep(-1);
}

// m_onTop is the one source of the state: the window flag, the action's tick and the pin image are
// all set from it, so they agree whether a button, a menu or a key started the change.
void MainWindow::toggleAlwaysOnTop()
{
    m_onTop = !m_onTop;
    setStaysOnTop(*this, m_onTop);
    m_actions.alwaysOnTop->setChecked(m_onTop);
    m_pinButton->setImage(icon(m_onTop ? "veskar-pin-on" : "veskar-pin-off"));
}

// Updates the settings in memory first, then hands them over for writing. Without
// saveWindowOptions the new values stay in memory.
void MainWindow::saveWindowPosition()
{
    core::Settings& settings = m_uses.program.settings();
    core::WindowOptions& options = settings.mainWindowOptions;
    storeRect(options, geometry());
    options.alwaysOnTop = m_onTop ? 1 : 0;
    options.treeWidth = m_panel->treeWidth();
    if (m_uses.saveWindowOptions) {
        m_uses.saveWindowOptions(settings);
    }
}

void MainWindow::showAbout()
{
    // The QPointer turns null by itself when the dialog is deleted, so a non-null value means
    // there is one to bring forward.
    if (m_about != nullptr) {
        m_about->raise();
        m_about->activateWindow();
        return;
    }
    m_about = new AboutDialog(this);
    m_about->show();
}

SetupSheetWindow* MainWindow::setupSheet() const
{
    return m_setup;
}

void MainWindow::openSetup()
{
    m_setupButton->resetLook();
    openSetupAt(static_cast<int>(app::SetupSheetModel::Page::General));
}

// The page counts only when a new sheet is made: one that exists comes forward on whatever page it
// has. That test precedes the check for a config store, which is needed just to build a sheet.
void MainWindow::openSetupAt(int page)
{
    if (m_setup != nullptr) {
        m_setup->show();
        m_setup->raise();
        m_setup->activateWindow();
        return;
    }
    if (m_uses.configStore == nullptr) {
        return;
    }
    m_setup = new SetupSheetWindow(
        SetupSheetWindow::Uses{.program = m_uses.program,
                               .store = *m_uses.configStore,
                               .openHelp = [this](std::string_view place) { openHelpAt(place); },
                               .colorsChanged = [this] { repaintColors(); }},
        static_cast<app::SetupSheetModel::Page>(page), this);
    m_setup->show();
}

// Runs when the setup sheet reports changed colours. The chat views and the network model take the
// new colours first; update() merely queues a paint, so the windows are drawn after all of them
// have been changed.
void MainWindow::repaintColors()
{
    const core::ChatColors& colors = m_uses.program.settings().chatColors;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* view = qobject_cast<ChatTextView*>(widget)) {
            view->setColors(colors);
        }
    }
    m_uses.network.recolor();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        top->update();
    }
}

} // namespace veskar::ui
