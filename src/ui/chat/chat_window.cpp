#include "ui/chat/chat_window.h"

#include "app/program.h"
#include "chat/rooms.h"
#include "core/port.h"
#include "core/room.h"
#include "ui/desktop/icons.h"
#include "ui/desktop/placement.h"
#include "ui/desktop/wire_text.h"
#include "ui/widgets/caption_strip.h"
#include "ui/widgets/image_button.h"
#include "ui/widgets/stay_on_top.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

namespace veskar::ui {

namespace {

constexpr unsigned closeCommand = 2;
constexpr unsigned clearCommand = 108;
constexpr unsigned minimizeCommand = 135;
constexpr unsigned minimizeChatCommand = 146;
constexpr unsigned saveCommand = 145;
constexpr unsigned pinCommand = 148;
constexpr unsigned menuCommand = 215;
constexpr int captionHeightPx = 103;

} // namespace

ChatWindow::ChatWindow(Uses uses, core::Room& room)
    : QWidget(nullptr), m_uses(std::move(uses)), m_room(room.serial()), m_mainRoom(room.isMain())
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    core::Settings& settings = m_uses.program.settings();
    core::WindowOptions& options = settings.roomWindowOptions;
    m_onTop = options.alwaysOnTop != 0;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    setGeometry(chatWindowRect(options, area));
    setMinimumSize(chatWindowTrackWidthMinPx, chatWindowTrackHeightMinPx);
    setWindowTitle(fromWire(core::roomDescription(room)));
    setAccessibleName(windowTitle());
    setWindowIcon(icon(m_mainRoom ? "veskar-tree-mainroom" : "veskar-tree-room"));
    if (m_onTop) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }

    m_panel = new ChatPanel(m_mainRoom ? ChatPanel::Mode::MainRoomWindow : ChatPanel::Mode::RoomWindow,
                            ChatPanel::Uses{.program = m_uses.program,
                                            .network = m_uses.network,
                                            .menus = m_uses.menus,
                                            .storeOf = m_uses.storeOf},
                            options, this);
    m_panel->bind(&room);
    m_caption = new CaptionStrip(QStringLiteral("veskar-logo-vertical"), this);
    m_caption->setLabelText(m_mainRoom ? QStringLiteral("Portroom") : QStringLiteral("Chatroom"));

    m_menu = new QMenu(this);
    m_menu->setAccessibleName(QStringLiteral("Window menu"));
    auto add = [this](const QString& text, unsigned command) {
        QAction* action = m_menu->addAction(text);
        connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
        return action;
    };
    add(QStringLiteral("Clear chat"), clearCommand);
    add(QStringLiteral("Minimize chat"), minimizeCommand);
    add(QStringLiteral("Save window position"), saveCommand);
    m_menu->addSeparator();
    add(m_mainRoom ? QStringLiteral("Close window") : QStringLiteral("Leave chat"), closeCommand);
    m_caption->setMenu(m_menu);

    const std::pair<unsigned, std::pair<const char*, const char*>> buttons[] = {
        {minimizeCommand, {"veskar-minimize", "Minimize chat"}},
        {clearCommand, {"veskar-clear", "Clear chat"}},
        {pinCommand, {m_onTop ? "veskar-pin-on" : "veskar-pin-off", "Always on top"}},
    };
    for (const auto& [command, look] : buttons) {
        auto* button = new ImageButton(icon(look.first), QString::fromLatin1(look.second),
                                       ImageButton::Label::None, m_caption);
        const unsigned sent = command;
        connect(button, &QAbstractButton::clicked, this, [this, sent] { runCommand(sent); });
        m_caption->addButton(button);
        if (command == pinCommand) {
            m_pin = button;
        }
    }

    connect(m_panel, &ChatPanel::minimizeRequested, this, [this] { runCommand(minimizeChatCommand); });
    connect(m_panel, &ChatPanel::menuRequested, this, [this] { runCommand(menuCommand); });
    connect(m_panel, &ChatPanel::closeWindowRequested, this, [this] { runCommand(closeCommand); });
}

ChatWindow::~ChatWindow() = default;

void ChatWindow::resizeEvent(QResizeEvent*)
{
    if (isMinimized()) {
        return;
    }
    m_panel->setGeometry(1, 1, width() - 33, height() - 1);
    m_caption->setGeometry(width() - CaptionStrip::widthPx, 0, CaptionStrip::buttonWidthPx, height());
    (void)captionHeightPx;
}

void ChatWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        m_caption->update();
        if (isActiveWindow()) {
            m_panel->focusInput();
        }
    }
    QWidget::changeEvent(event);
}

void ChatWindow::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // A close request is command 2: leaving the room, or closing a main room's own window.
    event->ignore();
    runCommand(closeCommand);
}

void ChatWindow::closeQuietly()
{
    m_closing = true;
    hide();
    deleteLater();
}

void ChatWindow::runCommand(unsigned command)
{
    switch (command) {
    case closeCommand: {
        if (m_mainRoom) {
            emit closeRequested(m_room);
            return;
        }
        core::Room* room = m_panel->boundRoom();
        if (room != nullptr) {
            m_uses.program.rooms().leaveRoom(*room); // the model then closes the window
        } else {
            closeQuietly();
        }
        return;
    }
    case clearCommand:
        m_panel->clear();
        return;
    case minimizeCommand:
    case minimizeChatCommand:
        showMinimized();
        return;
    case saveCommand: {
        core::Settings& settings = m_uses.program.settings();
        core::WindowOptions& options = settings.roomWindowOptions;
        storeRect(options, geometry());
        options.treeWidth = m_panel->treeWidth();
        options.alwaysOnTop = m_onTop ? 1 : 0;
        if (m_uses.saveWindowOptions) {
            m_uses.saveWindowOptions(settings);
        }
        return;
    }
    case pinCommand: {
        m_onTop = !m_onTop;
        setStaysOnTop(*this, m_onTop);
        m_pin->setImage(icon(m_onTop ? "veskar-pin-on" : "veskar-pin-off"));
        return;
    }
    case menuCommand: {
        ImageButton* anchor = m_panel->menuButton();
        m_menu->popup(anchor->mapToGlobal(anchor->rect().bottomLeft()));
        return;
    }
    default:
        return;
    }
}

} // namespace veskar::ui
