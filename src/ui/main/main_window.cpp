#include "ui/main/main_window.h"

#include "app/program.h"
#include "chat/rooms.h"
#include "core/chat_feed.h"
#include "core/network.h"
#include "core/networks.h"
#include "core/port.h"
#include "core/presence.h"
#include "core/room.h"
#include "messaging/messaging.h"
#include "relay/relay_service.h"
#include "ui/chat/chat_panel.h"
#include "ui/chat/chat_text_view.h"
#include "ui/desktop/icons.h"
#include "ui/desktop/placement.h"
#include "ui/desktop/wire_text.h"
#include "ui/files/received_files_window.h"
#include "ui/lists/list_window.h"
#include "ui/lists/network_model.h"
#include "ui/lists/network_view.h"
#include "ui/lists/tree_menus.h"
#include "ui/main/tray_icons.h"
#include "ui/setup/setup_sheet_window.h"
#include "ui/widgets/caption_strip.h"
#include "ui/widgets/image_button.h"
#include "ui/widgets/prompt_dialog.h"
#include "ui/widgets/stay_on_top.h"
#include "ui/widgets/tab_row.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QUrl>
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
constexpr int panelBottomGapPx = 42 - panelTopPx;
constexpr int columnRightPx = 73;
constexpr int columnWidthPx = 43;
constexpr int columnButtonHeightPx = 76; // room for the label written upwards under the image
constexpr int captionWidthPx = 27;

const char* const versionText = "Veskar version 3.0 Ovix";

} // namespace

MainWindow::MainWindow(Uses uses) : QWidget(nullptr), m_uses(std::move(uses))
{
    setWindowTitle(QString::fromLatin1(title));
    setAccessibleName(QString::fromLatin1(title));
    setWindowIcon(icon("veskar"));
    setMinimumSize(mainWindowTrackWidthMinPx, mainWindowTrackHeightMinPx);

    const core::WindowOptions& options = m_uses.program.settings().mainWindowOptions;
    m_onTop = options.alwaysOnTop != 0;
    if (m_onTop) {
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
    core::Settings& settings = m_uses.program.settings();
    m_userList = new ListWindow(
        new NetworkView(m_uses.network, NetworkFilter::Scope{.portItems = NetworkFilter::PortItems::Users},
                        *m_menus, QStringLiteral("User list")),
        QStringLiteral("Users"), settings.userListOptions, this);
    m_roomList = new ListWindow(
        new NetworkView(m_uses.network, NetworkFilter::Scope{.portItems = NetworkFilter::PortItems::Rooms},
                        *m_menus, QStringLiteral("Room list")),
        QStringLiteral("Rooms"), settings.roomListOptions, this);
    m_buttonColumn = new QWidget(this);
    m_buttonColumn->setAccessibleName(QStringLiteral("Buttons"));
    m_caption = new CaptionStrip(QStringLiteral("veskar-logo-vertical"), this);
    buildActions();

    connect(m_tabs, &TabRow::tabSelected, this, [this](std::uint64_t value) {
        m_currentNetwork = value;
        bindPanel(value);
    });
    connect(m_panel, &ChatPanel::minimizeRequested, this,
            [this] { runCommand(static_cast<unsigned>(Command::MinimizeChat)); });
    connect(m_panel, &ChatPanel::menuRequested, this,
            [this] { runCommand(static_cast<unsigned>(Command::PortMenu)); });
    connect(m_panel, &ChatPanel::detachRequested, this, [this](core::Serial room) {
        core::Room* shown = shownRoom();
        if (shown != nullptr && shown->serial() == room && m_uses.detachRoom) {
            m_uses.detachRoom(*shown);
        }
    });
    for (ListWindow* list : {m_userList, m_roomList}) {
        const Command command = list == m_userList ? Command::Users : Command::Rooms;
        connect(list, &ListWindow::floatingChanged, this, [this, command](bool floating) {
            m_buttons[command]->setChecked(false);
            m_buttons[command]->setImage(icon(command == Command::Users ? "veskar-users" : "veskar-rooms"));
            m_buttons[command]->setDown(floating);
            m_buttons[command]->resetLook();
        });
    }
    m_uses.tray.attach(m_uses.program.messaging().messagesWindow());
    connect(&m_uses.tray, &TrayIcons::programClicked, this, &MainWindow::trayProgramClicked);
    connect(&m_uses.tray, &TrayIcons::filesClicked, this, &MainWindow::openReceivedFiles);
    connect(&m_uses.tray, &TrayIcons::programCommand, this, [this](unsigned command) {
        bringForward();
        runCommand(command);
    });

    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    setGeometry(mainWindowRect(options, area));
}

MainWindow::~MainWindow() = default;

void MainWindow::buildActions()
{
    auto add = [this](Command command, const QString& text, const QKeySequence& keys = {}) {
        auto* action = new QAction(text, this);
        action->setData(static_cast<unsigned>(command));
        if (!keys.isEmpty()) {
            action->setShortcut(keys);
            action->setShortcutContext(Qt::WindowShortcut);
        }
        connect(action, &QAction::triggered, this,
                [this, command] { runCommand(static_cast<unsigned>(command)); });
        addAction(action);
        m_actions[command] = action;
        return action;
    };
    add(Command::Users, QStringLiteral("Users"), QKeySequence(Qt::ALT | Qt::Key_U));
    add(Command::Rooms, QStringLiteral("Rooms"), QKeySequence(Qt::ALT | Qt::Key_R));
    add(Command::Ovix, QStringLiteral("Ovix"), QKeySequence(Qt::ALT | Qt::Key_W));
    add(Command::Mail, QStringLiteral("Mail"), QKeySequence(Qt::ALT | Qt::Key_M));
    add(Command::Configuration, QStringLiteral("Configuration"), QKeySequence(Qt::ALT | Qt::Key_S));
    add(Command::Help, QStringLiteral("Help"), QKeySequence(Qt::ALT | Qt::Key_H));
    add(Command::ClearChat, QStringLiteral("Clear chat"));
    add(Command::MinimizeChat, QStringLiteral("Minimize chat"));
    add(Command::SaveWindowPosition, QStringLiteral("Save window position"));
    add(Command::About, QStringLiteral("About Veskar"));
    add(Command::Exit, QStringLiteral("Exit"));
    add(Command::ViewChat, QStringLiteral("View chat"));
    QAction* pin = add(Command::AlwaysOnTop, QStringLiteral("Always on top"));
    pin->setCheckable(true);
    pin->setChecked(m_onTop);
    add(Command::PortMenu, QStringLiteral("Port menu"));

    // The button column, top to bottom; each button's label is the action's.
    const std::pair<Command, const char*> column[] = {
        {Command::Users, "veskar-users"},         {Command::Rooms, "veskar-rooms"},
        {Command::Ovix, "veskar-ovix"},           {Command::Mail, "veskar-mail"},
        {Command::Configuration, "veskar-setup"}, {Command::Help, "veskar-help"},
    };
    auto* columnLayout = new QVBoxLayout(m_buttonColumn);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(1);
    for (const auto& [command, image] : column) {
        QString label =
            command == Command::Configuration ? QStringLiteral("Setup") : m_actions[command]->text();
        auto* button = new ImageButton(icon(image), label, ImageButton::Label::Vertical, m_buttonColumn);
        button->setFixedSize(columnWidthPx, columnButtonHeightPx);
        button->setImageSize(22);
        const Command sent = command;
        connect(button, &QAbstractButton::clicked, this,
                [this, sent] { runCommand(static_cast<unsigned>(sent)); });
        columnLayout->addWidget(button);
        m_buttons[command] = button;
    }
    columnLayout->addStretch(1);

    const std::pair<Command, const char*> caption[] = {
        {Command::MinimizeChat, "veskar-minimize"},
        {Command::ClearChat, "veskar-clear"},
        {Command::AlwaysOnTop, m_onTop ? "veskar-pin-on" : "veskar-pin-off"},
    };
    for (const auto& [command, image] : caption) {
        auto* button =
            new ImageButton(icon(image), m_actions[command]->text(), ImageButton::Label::None, m_caption);
        const Command sent = command;
        connect(button, &QAbstractButton::clicked, this,
                [this, sent] { runCommand(static_cast<unsigned>(sent)); });
        m_caption->addButton(button);
        m_buttons[command] = button;
    }

    m_captionMenu = new QMenu(this);
    m_captionMenu->setAccessibleName(QStringLiteral("Caption menu"));
    for (Command command : {Command::ClearChat, Command::MinimizeChat, Command::SaveWindowPosition}) {
        m_captionMenu->addAction(m_actions[command]);
    }
    QAction* configuration = m_captionMenu->addAction(QStringLiteral("Configuration"));
    connect(configuration, &QAction::triggered, this,
            [this] { runCommand(static_cast<unsigned>(Command::Configuration)); });
    if (!TrayIcons::available()) {
        // Without a notification area there is no files icon to click.
        QAction* files = m_captionMenu->addAction(QString::fromLatin1(ReceivedFilesWindow::plainTitle));
        connect(files, &QAction::triggered, this, &MainWindow::openReceivedFiles);
    }
    m_captionMenu->addAction(m_actions[Command::About]);
    m_captionMenu->addSeparator();
    m_captionMenu->addAction(m_actions[Command::Exit]);
    m_caption->setMenu(m_captionMenu);

    m_portMenu = new QMenu(this);
    m_portMenu->setAccessibleName(QStringLiteral("Port menu"));
}

QAction* MainWindow::action(Command command) const
{
    auto found = m_actions.find(command);
    return found == m_actions.end() ? nullptr : found->second;
}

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

void MainWindow::startClosing()
{
    if (m_closing) {
        return;
    }
    m_closing = true;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<SkinDialog*>(window); dialog != nullptr && dialog->isVisible()) {
            dialog->closeLater();
        }
    }
    auto finish = [window = QPointer<MainWindow>(this)] {
        if (window == nullptr) {
            return;
        }
        window->m_uses.tray.removeAll();
        window->hide();
        emit window->closed();
    };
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

core::Port* MainWindow::shownPortOf(core::Network& network) const
{
    auto shown = m_shownPort.find(network.serial());
    if (shown == m_shownPort.end() || shown->second == 0) {
        return nullptr;
    }
    return network.findPortBySerial(shown->second);
}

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

void MainWindow::bindPanel(core::Serial network)
{
    core::Network* found = findNetwork(network);
    core::Port* port = found != nullptr ? shownPortOf(*found) : nullptr;
    m_panel->bind(port != nullptr ? &port->mainRoom() : nullptr);
}

void MainWindow::selectNetwork(core::Serial network)
{
    m_currentNetwork = network;
    m_tabs->select(network, false);
    bindPanel(network);
}

void MainWindow::networkAdded(core::Network& network)
{
    const bool lan = network.isLan();
    m_tabs->addTab(fromWire(network.name), icon(lan ? "veskar-lan" : "veskar-wan"), network.serial());
    m_shownPort.emplace(network.serial(), 0);
    if (m_currentNetwork == 0) {
        selectNetwork(network.serial());
    }
}

void MainWindow::networkRemoved(core::Network& network)
{
    const core::Serial serial = network.serial();
    m_shownPort.erase(serial);
    if (m_currentNetwork == serial) {
        m_currentNetwork = 0;
        m_panel->bind(nullptr);
    }
    m_tabs->removeTab(serial); // selects and binds the tab that takes its place
}

void MainWindow::networkRenamed(core::Network& network)
{
    m_tabs->rename(network.serial(), fromWire(network.name));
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
    auto shown = m_shownPort.find(network.serial());
    if (shown == m_shownPort.end() || shown->second != port.serial()) {
        return;
    }
    // Another open port of the network takes its place; ports other than 255 first.
    shown->second = 0;
    for (const auto& other : network.ports()) {
        if (other.get() == &port) {
            continue;
        }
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
    m_shownPort[port.network().serial()] = port.serial();
    // The network's tab is selected without sending the command.
    selectNetwork(port.network().serial());
}

void MainWindow::showLine(core::Room& room, const QString& line)
{
    (void)room; // the panel's view follows the room's line store
    (void)line;
}

void MainWindow::hideChat()
{
    if (TrayIcons::available()) {
        hide();
    } else {
        showMinimized(); // without a notification area the window must stay reachable
    }
    if (auto found = m_buttons.find(Command::MinimizeChat); found != m_buttons.end()) {
        found->second->resetLook();
    }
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
    const auto kind =
        TrayIcons::available() ? ReceivedFilesWindow::Kind::Popup : ReceivedFilesWindow::Kind::Plain;
    m_receivedFiles = new ReceivedFilesWindow(m_uses.program, kind, this);
    m_receivedFiles->showAt(QCursor::pos());
}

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

void MainWindow::trayProgramClicked()
{
    const std::optional<std::uint64_t> unread = m_uses.program.notifyState().firstUnreadChat();
    if (unread) {
        for (const auto& network : m_uses.program.networks().all()) {
            for (const auto& port : network->ports()) {
                if (core::Room* room = port->findRoomBySerial(*unread)) {
                    m_uses.program.feed().openWindow(*room); // its window comes forward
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

void MainWindow::runCommand(std::uint32_t message)
{
    const Command command = commandOf(message);
    if (m_closing && command != Command::Exit) {
        return;
    }
    switch (command) {
    case Command::About:
        showAbout();
        return;
    case Command::ViewChat:
        bringForward();
        return;
    case Command::Exit:
        startClosing();
        return;
    case Command::ClearChat:
        if (core::Room* room = shownRoom(); room != nullptr || m_panel->room() != 0) {
            m_panel->clear();
        }
        return;
    case Command::Configuration:
        if (auto found = m_buttons.find(Command::Configuration); found != m_buttons.end()) {
            found->second->resetLook();
        }
        openSetup(static_cast<int>(app::SetupSheetModel::Page::General));
        return;
    case Command::SaveWindowPosition:
        saveWindowPosition();
        return;
    case Command::MinimizeChat:
        hideChat();
        return;
    case Command::AlwaysOnTop:
        toggleAlwaysOnTop();
        return;
    case Command::FirstRun:
        openHelp(QStringLiteral("topic1"));
        openSetup(static_cast<int>(app::SetupSheetModel::Page::UserInfo));
        return;
    case Command::Users:
    case Command::Rooms: {
        ListWindow* list = command == Command::Users ? m_userList : m_roomList;
        ImageButton* button = m_buttons[command];
        list->toggle(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
        return;
    }
    case Command::Mail: {
        core::Room* room = shownRoom();
        m_uses.program.messaging().composeTo(room != nullptr ? &room->port() : nullptr, nullptr);
        return;
    }
    case Command::PortMenu:
        openPortMenu();
        return;
    case Command::Ovix:
        m_uses.program.relay().openDialog();
        return;
    case Command::Help:
        openHelp(QString());
        return;
    case Command::SelectNetwork:
        bindPanel(m_currentNetwork);
        return;
    default:
        return; // commands of other windows, or a dialog's command whose objects are gone
    }
}

void MainWindow::openPortMenu()
{
    m_portMenu->clear();
    core::Network* network = findNetwork(m_currentNetwork);
    if (network == nullptr) {
        return;
    }
    const core::Serial networkSerial = network->serial();
    QAction* add = m_portMenu->addAction(QStringLiteral("Add new port..."));
    connect(add, &QAction::triggered, this, [this, networkSerial] { askPortNumber(networkSerial); });
    m_portMenu->addSeparator();
    for (const auto& port : network->ports()) {
        QAction* entry = m_portMenu->addAction(fromWire(port->mainRoom().name()));
        const core::Serial portSerial = port->serial();
        connect(entry, &QAction::triggered, this, [this, networkSerial, portSerial] {
            core::Network* still = findNetwork(networkSerial);
            core::Port* port = still != nullptr ? still->findPortBySerial(portSerial) : nullptr;
            if (port != nullptr) {
                showRoom(port->mainRoom());
            }
        });
    }
    const QWidget* anchor = m_panel->menuButton();
    m_portMenu->popup(anchor->mapToGlobal(anchor->rect().bottomLeft()));
}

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
            m_uses.program.presence().openPort(*still, ok ? number : -1);
        },
        this);
    prompt->show();
}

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

void MainWindow::openHelp(const QString& topic)
{
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(m_uses.helpBook));
    if (!topic.isEmpty()) {
        url.setFragment(topic);
    }
    QDesktopServices::openUrl(url);
}

void MainWindow::toggleAlwaysOnTop()
{
    m_onTop = !m_onTop;
    setStaysOnTop(*this, m_onTop);
    m_actions[Command::AlwaysOnTop]->setChecked(m_onTop);
    m_buttons[Command::AlwaysOnTop]->setImage(icon(m_onTop ? "veskar-pin-on" : "veskar-pin-off"));
}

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
    if (m_about != nullptr) {
        m_about->raise();
        m_about->activateWindow();
        return;
    }
    auto* about = new SkinDialog(SkinDialog::Frame{.title = QStringLiteral("About Veskar"),
                                                   .captions = SkinDialog::Close,
                                                   .image = icon("veskar")},
                                 this);
    auto* layout = new QVBoxLayout(about->body());
    layout->setContentsMargins(16, 12, 16, 12);
    auto* logo = new QLabel(about->body());
    logo->setPixmap(icon("veskar").pixmap(64, 64));
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);
    auto* text = new QLabel(QString::fromLatin1(versionText) +
                                QStringLiteral("\nA chat for the local network and beyond."),
                            about->body());
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto* ok = new QPushButton(QStringLiteral("&OK"), about->body());
    ok->setAccessibleName(QStringLiteral("OK"));
    ok->setDefault(true);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    connect(ok, &QPushButton::clicked, about, &SkinDialog::closeLater);
    connect(about, &SkinDialog::dismissed, about, &SkinDialog::closeLater);
    m_about = about;
    about->show();
}

SetupSheetWindow* MainWindow::setupSheet() const
{
    return static_cast<SetupSheetWindow*>(m_setup.data());
}

void MainWindow::openSetup(int page)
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
                               .openHelp = [this](const QString& topic) { openHelp(topic); },
                               .colorsChanged = [this] { repaintColors(); }},
        static_cast<app::SetupSheetModel::Page>(page), this);
    m_setup->show();
}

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
