/*
 * Runs the main window: a row of network tabs, the chat panel, a column of buttons and a caption
 * strip. The window remembers the current network and, for each network, the port it shows, both
 * as serials with 0 for none; the panel is bound to that port's main room. Selecting a tab and the
 * notices about networks, ports and rooms change this state and then bind or refresh the panel.
 * Buttons, menus and the notification-area icons trigger the same actions, which stop working once
 * closing has begun. Closing goes through one sequence that waits for the program to shut down
 * before the window hides.
 */
#include "ui/main/main_window.h"

#include "app/help_places.h"
#include "app/program.h"
#include "core/network.h"
#include "core/networks.h"
#include "core/port.h"
#include "core/presence.h"
#include "core/room.h"
#include "messaging/messaging.h"
#include "ui/chat/chat_panel.h"
#include "ui/desktop/icons.h"
#include "ui/desktop/placement.h"
#include "ui/desktop/wire_text.h"
#include "ui/files/received_files_window.h"
#include "ui/lists/list_window.h"
#include "ui/lists/network_model.h"
#include "ui/lists/network_view.h"
#include "ui/lists/tree_menus.h"
#include "ui/main/about_dialog.h"
#include "ui/main/tray_icons.h"
#include "ui/setup/setup_sheet_window.h"
#include "ui/widgets/caption_strip.h"
#include "ui/widgets/help_place.h"
#include "ui/widgets/image_button.h"
#include "ui/widgets/stay_on_top.h"
#include "ui/widgets/tab_row.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>

namespace veskar::ui {

namespace {

// The regions of the window, from its client size (see layoutChildren).
constexpr int tabLeftPx = 8;
constexpr int tabTopPx = 2;
constexpr int tabRightGapPx = 88;
constexpr int panelLeftPx = 11;
constexpr int panelTopPx = 31;
constexpr int panelRightGapPx = 94;
// 42 - 31 = 11 pixels stay free under the panel.
constexpr int panelBottomGapPx = 42 - panelTopPx;
constexpr int columnRightPx = 73;
constexpr int columnWidthPx = 43;
constexpr int columnButtonHeightPx = 76; // room for the label written upwards under the image
constexpr int captionWidthPx = 27;

} // namespace

// The order of the steps matters. The always-on-top state is read first because the action's check
// mark and the pin image depend on it. The tree menus exist before the panel, which is given a
// reference to them. The column and the caption strip come before buildActions, which sets the
// strip's menu, and the actions come before buildButtons, which connects to them.
MainWindow::MainWindow(Uses uses) : QWidget(nullptr), m_uses(std::move(uses))
{
    setWindowTitle(QString::fromLatin1(title));
    setAccessibleName(QString::fromLatin1(title));
    setWindowIcon(icon("veskar"));
    setMinimumSize(mainWindowTrackWidthMinPx, mainWindowTrackHeightMinPx);

    const core::WindowOptions& options = m_uses.program.settings().mainWindowOptions;
    m_onTop = options.alwaysOnTop != 0;
    if (m_onTop) {
        // Changing window flags hides a window that is already visible, so this is done before the
        // first show.
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }

    m_tabs = new TabRow(this);
    m_menus = std::make_unique<TreeMenus>(TreeMenus::Uses{
        .program = m_uses.program,
        .viewRoom = [this](core::Room& room) { viewRoom(room); },
        .viewNetwork =
            [this](core::Network& network) {
                selectNetwork(network.serial());
                bringForward();
            },
        .askPortNumber = [this](core::Serial network) { askPortNumber(network); },
    });
    m_panel = new ChatPanel(ChatPanel::Mode::MainWindow,
                            ChatPanel::Uses{.program = m_uses.program,
                                            .network = m_uses.network,
                                            .menus = *m_menus,
                                            .storeOf = m_uses.storeOf},
                            options, this);
    m_buttonColumn = new QWidget(this);
    m_buttonColumn->setAccessibleName(QStringLiteral("Buttons"));
    m_caption = new CaptionStrip(QStringLiteral("veskar-logo-vertical"), this);
    buildActions();
    buildButtons();

    // A tab chosen in the row arrives here. selectNetwork does the same work for choices made by
    // the program.
    connect(m_tabs, &TabRow::tabSelected, this, [this](std::uint64_t value) {
        m_currentNetwork = value;
        bindPanel(value);
    });
    connect(m_panel, &ChatPanel::minimizeRequested, this, &MainWindow::hideChat);
    connect(m_panel, &ChatPanel::menuRequested, this, &MainWindow::openPortMenu);
    connect(m_panel, &ChatPanel::detachRequested, this, &MainWindow::detachShownRoom);
    m_uses.tray.attach(m_uses.program.messaging().messagesWindow());
    connect(&m_uses.tray, &TrayIcons::programClicked, this, &MainWindow::trayProgramClicked);
    connect(&m_uses.tray, &TrayIcons::filesClicked, this, &MainWindow::openReceivedFiles);
    // The program icon's menu: the window comes forward with what was chosen.
    connect(&m_uses.tray, &TrayIcons::viewChatRequested, m_actions.viewChat, &QAction::trigger);
    // Slots run in the order they were connected, so "View chat" brings the window forward before
    // the setup or the about dialog opens. "Exit" has no such first step.
    connect(&m_uses.tray, &TrayIcons::setupRequested, m_actions.viewChat, &QAction::trigger);
    connect(&m_uses.tray, &TrayIcons::setupRequested, m_actions.setup, &QAction::trigger);
    connect(&m_uses.tray, &TrayIcons::aboutRequested, m_actions.viewChat, &QAction::trigger);
    connect(&m_uses.tray, &TrayIcons::aboutRequested, m_actions.about, &QAction::trigger);
    connect(&m_uses.tray, &TrayIcons::exitRequested, m_actions.exit, &QAction::trigger);

    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, an area of 1024 by 768 is assumed, so that the window still gets a usable
    // place.
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    setGeometry(mainWindowRect(options, area));
    setHelpPlace(*this, app::help::contents);
    // Installed on the application, the filter sees the keys of the program's other windows too,
    // so F1 works in dialogs as well.
    QApplication::instance()->installEventFilter(this);
}

MainWindow::~MainWindow() = default;

// Makes an action owned by the window and connects it to one of the window's methods. An empty key
// sequence leaves it without a shortcut.
QAction* MainWindow::makeAction(const QString& text, void (MainWindow::*slot)(), const QKeySequence& keys)
{
    auto* action = new QAction(text, this);
    if (!keys.isEmpty()) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
    }
    // While the window closes, nothing but the closing runs.
    connect(action, &QAction::triggered, this, [this, slot] {
        if (!m_closing) {
            (this->*slot)();
        }
    });
    // A shortcut works only when its action belongs to a widget, so each action is added to the
    // window whether or not a menu shows it.
    QWidget::addAction(action);
    return action;
}

void MainWindow::buildActions()
{
    m_actions.users = makeAction(QStringLiteral("Users"), &MainWindow::toggleUserList, Qt::ALT | Qt::Key_U);
    m_actions.rooms = makeAction(QStringLiteral("Rooms"), &MainWindow::toggleRoomList, Qt::ALT | Qt::Key_R);
    m_actions.ovix = makeAction(QStringLiteral("Ovix"), &MainWindow::openOvixDialog, Qt::ALT | Qt::Key_W);
    m_actions.mail = makeAction(QStringLiteral("Mail"), &MainWindow::composeMail, Qt::ALT | Qt::Key_M);
    m_actions.setup =
        makeAction(QStringLiteral("Configuration"), &MainWindow::openSetup, Qt::ALT | Qt::Key_S);
    m_actions.help = makeAction(QStringLiteral("Help"), &MainWindow::openHelp, Qt::ALT | Qt::Key_H);
    m_actions.clearChat = makeAction(QStringLiteral("Clear chat"), &MainWindow::clearChat);
    m_actions.hideChat = makeAction(QStringLiteral("Minimize chat"), &MainWindow::hideChat);
    m_actions.saveWindowPosition =
        makeAction(QStringLiteral("Save window position"), &MainWindow::saveWindowPosition);
    m_actions.about = makeAction(QStringLiteral("About Veskar"), &MainWindow::showAbout);
    m_actions.exit = makeAction(QStringLiteral("Exit"), &MainWindow::startClosing);
    m_actions.viewChat = makeAction(QStringLiteral("View chat"), &MainWindow::bringForward);
    m_actions.alwaysOnTop = makeAction(QStringLiteral("Always on top"), &MainWindow::toggleAlwaysOnTop);
    m_actions.alwaysOnTop->setCheckable(true);
    m_actions.alwaysOnTop->setChecked(m_onTop);
    m_actions.portMenu = makeAction(QStringLiteral("Port menu"), &MainWindow::openPortMenu);
    m_actions.nextNetwork = makeAction(QStringLiteral("Next network"), &MainWindow::showNextNetwork);
    m_actions.nextNetwork->setShortcuts({Qt::CTRL | Qt::Key_PageDown, Qt::CTRL | Qt::Key_Tab});
    m_actions.previousNetwork =
        makeAction(QStringLiteral("Previous network"), &MainWindow::showPreviousNetwork);
    m_actions.previousNetwork->setShortcuts({Qt::CTRL | Qt::Key_PageUp, Qt::CTRL | Qt::SHIFT | Qt::Key_Tab});
    // makeAction sets the context only when it is given keys. These two get their pairs of keys
    // afterwards, so the context is set here.
    for (QAction* networks : {m_actions.nextNetwork, m_actions.previousNetwork}) {
        networks->setShortcutContext(Qt::WindowShortcut);
    }

    m_captionMenu = new QMenu(this);
    m_captionMenu->setAccessibleName(QStringLiteral("Caption menu"));
    m_captionMenu->addAction(m_actions.clearChat);
    m_captionMenu->addAction(m_actions.hideChat);
    m_captionMenu->addAction(m_actions.saveWindowPosition);
    m_captionMenu->addAction(m_actions.setup);
    if (!TrayIcons::available()) {
        // Without a notification area there is no files icon to click.
        QAction* files = m_captionMenu->addAction(QString::fromLatin1(ReceivedFilesWindow::plainTitle));
        connect(files, &QAction::triggered, this, &MainWindow::openReceivedFiles);
    }
    m_captionMenu->addAction(m_actions.about);
    m_captionMenu->addSeparator();
    m_captionMenu->addAction(m_actions.exit);
    m_caption->setMenu(m_captionMenu);

    m_portMenu = new QMenu(this);
    m_portMenu->setAccessibleName(QStringLiteral("Port menu"));
}

void MainWindow::buildButtons()
{
    // The button column, top to bottom; each button triggers its action and is labelled like it.
    auto* columnLayout = new QVBoxLayout(m_buttonColumn);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(1);
    // A click goes through the action instead of calling the method, so buttons obey the same
    // check for closing as shortcuts and menus. The key shown on the button is read from the
    // action, so a changed shortcut in buildActions shows here too.
    auto columnButton = [&](QAction* action, const char* image, const QString& label) {
        auto* button = new ImageButton(icon(image), label, ImageButton::Label::Vertical, m_buttonColumn);
        button->setFixedSize(columnWidthPx, columnButtonHeightPx);
        button->setImageSize(22);
        button->showKey(action->shortcut());
        connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
        columnLayout->addWidget(button);
        return button;
    };
    m_usersButton = columnButton(m_actions.users, "veskar-users", m_actions.users->text());
    m_roomsButton = columnButton(m_actions.rooms, "veskar-rooms", m_actions.rooms->text());
    columnButton(m_actions.ovix, "veskar-ovix", m_actions.ovix->text());
    columnButton(m_actions.mail, "veskar-mail", m_actions.mail->text());
    // The one button whose label differs from its action's text, which is "Configuration".
    m_setupButton = columnButton(m_actions.setup, "veskar-setup", QStringLiteral("Setup"));
    columnButton(m_actions.help, "veskar-help", m_actions.help->text());
    // The stretch takes the height that is left over, which keeps the buttons together at the top.
    columnLayout->addStretch(1);

    auto captionButton = [&](QAction* action, const char* image) {
        auto* button = new ImageButton(icon(image), action->text(), ImageButton::Label::None, m_caption);
        connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
        m_caption->addButton(button);
        return button;
    };
    m_hideButton = captionButton(m_actions.hideChat, "veskar-minimize");
    captionButton(m_actions.clearChat, "veskar-clear");
    m_pinButton = captionButton(m_actions.alwaysOnTop, m_onTop ? "veskar-pin-on" : "veskar-pin-off");
}

// The list is made at its first use and kept; later calls return the same window. roomList works
// alike.
ListWindow* MainWindow::userList()
{
    if (m_userList == nullptr) {
        m_userList = makeList(NetworkFilter::PortItems::Users);
    }
    return m_userList;
}

ListWindow* MainWindow::roomList()
{
    if (m_roomList == nullptr) {
        m_roomList = makeList(NetworkFilter::PortItems::Rooms);
    }
    return m_roomList;
}

// Builds either list from one pattern: the tree filtered to users or rooms, its title, its own
// saved options and its button in the column. The buttons must exist by now, as they are
// dereferenced here.
ListWindow* MainWindow::makeList(NetworkFilter::PortItems items)
{
    const bool users = items == NetworkFilter::PortItems::Users;
    core::Settings& settings = m_uses.program.settings();
    auto* tree = new NetworkView(m_uses.network, NetworkFilter::Scope{.portItems = items}, *m_menus,
                                 users ? QStringLiteral("User list") : QStringLiteral("Room list"));
    auto* list = new ListWindow(tree, users ? QStringLiteral("Users") : QStringLiteral("Rooms"),
                                users ? settings.userListOptions : settings.roomListOptions, this);
    ImageButton& button = users ? *m_usersButton : *m_roomsButton;
    const char* image = users ? "veskar-users" : "veskar-rooms";
    // The lambda keeps a reference to the button itself, a child of this window, so the button
    // shows when its list floats.
    connect(list, &ListWindow::floatingChanged, this,
            [this, &button, image](bool floating) { listFloatingChanged(button, image, floating); });
    return list;
}

// The button is held down for as long as the list floats. The checked state is cleared so that the
// look depends on the floating state alone.
void MainWindow::listFloatingChanged(ImageButton& button, const char* image, bool floating)
{
    button.setChecked(false);
    button.setImage(icon(image));
    button.setDown(floating);
    button.resetLook();
}

// The request names a room by serial, and it is dropped if the window shows another room by now.
// It also does nothing when no handler for detaching was given.
void MainWindow::detachShownRoom(core::Serial room)
{
    core::Room* shown = shownRoom();
    if (shown != nullptr && shown->serial() == room && m_uses.detachRoom) {
        m_uses.detachRoom(*shown);
    }
}

// Places the four regions by hand from the current size. At a width of 800 the tabs span 8 to 720,
// the panel 11 to 717, the button column 727 to 770 and the caption strip 773 to 800. At a height
// of 600 the panel runs from 31 to 589.
void MainWindow::layoutChildren()
{
    const int w = width();
    const int h = height();
    m_tabs->setGeometry(tabLeftPx, tabTopPx, w - tabRightGapPx, TabRow::rowHeightPx);
    m_panel->setGeometry(panelLeftPx, panelTopPx, w - panelRightGapPx, h - panelTopPx - panelBottomGapPx);
    m_buttonColumn->setGeometry(w - columnRightPx, 2, columnWidthPx, h - 4);
    m_caption->setGeometry(w - captionWidthPx, 0, captionWidthPx, h);
}

void MainWindow::resizeEvent(QResizeEvent*)
{
    layoutChildren();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_panel->focusInput();
}

// The caption strip is repainted both when the window becomes active and when it stops being so.
// On activation the keyboard goes back to the input line, so typing can start at once.
void MainWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        m_caption->update();
        if (isActiveWindow()) {
            m_panel->focusInput();
        }
    }
    QWidget::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A close request (Alt+F4, the frame's close button, the session ending) runs the same
    // sequence as "Exit"; the window goes when the program has shut down.
    if (!m_closing) {
        event->ignore();
        startClosing();
        return;
    }
    event->accept();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // F1 counts only without modifiers. A key press can also pass through objects that are not
        // widgets, such as the native window; the type check leaves those alone and makes the cast
        // below valid.
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier && watched->isWidgetType()) {
            const std::string place = helpPlaceOf(static_cast<QWidget*>(watched));
            // A widget with no help place leads to the contents page. The view into the local
            // string is valid for the length of this call.
            openHelpAt(place.empty() ? app::help::contents : std::string_view(place));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::startClosing()
{
    if (m_closing) {
        return;
    }
    // Set before anything else: a second request then returns at once, and the actions made by
    // makeAction do nothing from here on.
    m_closing = true;
    // Visible dialogs are asked to close before the shutdown starts.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<ProgramDialog*>(window); dialog != nullptr && dialog->isVisible()) {
            dialog->closeLater();
        }
    }
    // The shutdown may finish later, when the window could already be destroyed, so the callback
    // holds a guarded pointer and does nothing if it is null. Otherwise the icons go first, then
    // the window, and closed is sent last.
    auto finish = [window = QPointer<MainWindow>(this)] {
        if (window == nullptr) {
            return;
        }
        window->m_uses.tray.removeAll();
        window->hide();
        emit window->closed();
    };
    // Without a shutdown handler the last steps run at once.
    if (m_uses.shutdownProgram) {
        m_uses.shutdownProgram(finish);
    } else {
        finish();
    }
}

core::Network* MainWindow::findNetwork(core::Serial network) const
{
    return m_uses.program.networks().find(network);
}

// The port is looked up by its serial each time, so one that has closed gives null instead of a
// stale pointer. A network without an entry, or with entry 0, also gives null; find is used so
// that asking adds no entry.
core::Port* MainWindow::shownPortOf(core::Network& network) const
{
    auto shown = m_shownPort.find(network.serial());
    if (shown == m_shownPort.end() || shown->second == 0) {
        return nullptr;
    }
    return network.findPortBySerial(shown->second);
}

// The room shown is the main room of the current network's shown port. Null means that there is no
// current network or that it has no port to show.
core::Room* MainWindow::shownRoom() const
{
    core::Network* network = findNetwork(m_currentNetwork);
    core::Port* port = network != nullptr ? shownPortOf(*network) : nullptr;
    return port != nullptr ? &port->mainRoom() : nullptr;
}

bool MainWindow::showsRoom(const core::Room& room) const
{
    return m_panel->room() == room.serial();
}

bool MainWindow::isForeground() const
{
    return isVisible() && isActiveWindow() && !isMinimized();
}

// Binds the panel to the network's shown main room, or to nothing if the network is gone or has no
// port yet. It does not change which network is current.
void MainWindow::bindPanel(core::Serial network)
{
    core::Network* found = findNetwork(network);
    core::Port* port = found != nullptr ? shownPortOf(*found) : nullptr;
    m_panel->bind(port != nullptr ? &port->mainRoom() : nullptr);
}

void MainWindow::selectNetwork(core::Serial network)
{
    m_currentNetwork = network;
    // With false the row does not send its command, so the panel is bound by the next line and not
    // by the tab's signal.
    m_tabs->select(network, false);
    bindPanel(network);
}

void MainWindow::networkAdded(core::Network& network)
{
    const bool lan = network.isLan();
    m_tabs->addTab(fromWire(network, network.name), icon(lan ? "veskar-lan" : "veskar-wan"),
                   network.serial());
    // 0 means that no port is shown yet. If this network is selected below, the panel stays empty
    // until portAdded picks a port.
    m_shownPort.emplace(network.serial(), 0);
    if (m_currentNetwork == 0) {
        selectNetwork(network.serial());
    }
}

void MainWindow::networkRemoved(core::Network& network)
{
    const core::Serial serial = network.serial();
    m_shownPort.erase(serial);
    // Cleared before the tab is removed, because the removal selects another tab and so sets the
    // current network again. Clearing it afterwards would wipe out that choice.
    if (m_currentNetwork == serial) {
        m_currentNetwork = 0;
        m_panel->bind(nullptr);
    }
    m_tabs->removeTab(serial); // selects and binds the tab that takes its place
}

void MainWindow::networkRenamed(core::Network& network)
{
    m_tabs->rename(network.serial(), fromWire(network, network.name));
    if (m_currentNetwork == network.serial()) {
        bindPanel(network.serial());
    }
}

void MainWindow::portAdded(core::Port& port)
{
    core::Network& network = port.network();
    core::Serial& shown = m_shownPort[network.serial()];
    // A network's first port shows itself; a LAN's port 255 stays out of the way of real ports.
    const bool relayPort = port.number() == core::ovixPortNumber;
    core::Port* current = shownPortOf(network);
    // On a LAN that shows port 255, a new port 4000 takes over; if 4000 is shown and 255 is added,
    // 4000 stays. On other networks the first port stays, whatever its number. A recorded port
    // that can no longer be found counts as none, so the new one replaces it.
    if (current == nullptr || (current->number() == core::ovixPortNumber && !relayPort && network.isLan())) {
        shown = port.serial();
        if (network.serial() == m_currentNetwork) {
            bindPanel(network.serial());
        }
    }
}

void MainWindow::portRemoved(core::Port& port)
{
    core::Network& network = port.network();
    // Nothing changes unless the port being removed is the one shown. A network that was already
    // removed has no entry and ends here too.
    auto shown = m_shownPort.find(network.serial());
    if (shown == m_shownPort.end() || shown->second != port.serial()) {
        return;
    }
    // Another open port of the network takes its place; ports other than 255 first.
    shown->second = 0;
    for (const auto& other : network.ports()) {
        // The port being removed may still be in the network's list, so it must not be chosen as
        // its own successor.
        if (other.get() == &port) {
            continue;
        }
        // The first port found is taken for now, and a port other than 255 replaces it and ends
        // the search. With 255, 4000 and 5000 left, 255 is taken first, then 4000. If 255 is the
        // only one left it stays, and with none left the entry remains 0.
        if (shown->second == 0 || other->number() != core::ovixPortNumber) {
            shown->second = other->serial();
            if (other->number() != core::ovixPortNumber) {
                break;
            }
        }
    }
    if (network.serial() == m_currentNetwork) {
        core::Port* next = shownPortOf(network);
        m_panel->bind(next != nullptr ? &next->mainRoom() : nullptr);
    }
}

void MainWindow::roomChanged(core::Room& room)
{
    // A main room's change refreshes a bound panel even if the panel shows a different room. Any
    // other room counts only when it is the one shown.
    if (showsRoom(room) || (m_panel->room() != 0 && room.isMain())) {
        m_panel->refresh();
    }
}

void MainWindow::showRoom(core::Room& room)
{
    if (!room.isMain()) {
        return; // other rooms have windows of their own
    }
    core::Port& port = room.port();
    // The port is recorded before the network is selected, since selectNetwork binds the panel
    // from this entry and would otherwise show the previous port's room.
    m_shownPort[port.network().serial()] = port.serial();
    // The network's tab is selected without sending the command.
    selectNetwork(port.network().serial());
}

} // namespace veskar::ui
