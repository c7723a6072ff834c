/*
 * Builds a top-level window around one ChatPanel, with a strip of buttons down its right side, and
 * sends menu entries, strip buttons and panel signals into the same few slots. Closing takes two
 * stages: closeEvent() turns the request down and hands it to leaveOrClose(), and the window
 * really goes only when closeQuietly() runs. Position, tree width and the on-top state come from
 * the shared roomWindowOptions at construction and return there only through saveWindowPosition(),
 * so moving or pinning a window changes nothing stored by itself.
 */
#include "ui/chat/chat_window.h"

#include "app/help_places.h"
#include "app/program.h"
#include "chat/rooms.h"
#include "core/port.h"
#include "core/room.h"
#include "ui/desktop/icons.h"
#include "ui/desktop/placement.h"
#include "ui/desktop/wire_text.h"
#include "ui/widgets/caption_strip.h"
#include "ui/widgets/help_place.h"
#include "ui/widgets/image_button.h"
#include "ui/widgets/stay_on_top.h"

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

namespace veskar::ui {

namespace {

} // namespace

ChatWindow::ChatWindow(Uses uses, core::Room& room)
    : QWidget(nullptr), m_uses(std::move(uses)), m_room(room.serial()), m_mainRoom(room.isMain())
{
    setHelpPlace(*this, app::help::chatting);
    // Closing never deletes the window by itself; deletion is left to deleteLater() in
    // closeQuietly().
    setAttribute(Qt::WA_DeleteOnClose, false);
    core::Settings& settings = m_uses.program.settings();
    core::WindowOptions& options = settings.roomWindowOptions;
    m_onTop = options.alwaysOnTop != 0;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    setGeometry(chatWindowRect(options, area));
    setMinimumSize(chatWindowTrackWidthMinPx, chatWindowTrackHeightMinPx);
    setWindowTitle(fromWire(room, core::roomDescription(room)));
    setAccessibleName(windowTitle());
    setWindowIcon(icon(m_mainRoom ? "veskar-tree-mainroom" : "veskar-tree-room"));
    // The flag can be set directly here because the window has not been shown yet; Qt hides a
    // visible widget when its window flags change.
    if (m_onTop) {
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }

    m_panel = new ChatPanel(m_mainRoom ? ChatPanel::Mode::MainRoomWindow : ChatPanel::Mode::RoomWindow,
                            ChatPanel::Uses{.program = m_uses.program,
                                            .network = m_uses.network,
                                            .menus = m_uses.menus,
                                            .storeOf = m_uses.storeOf},
                            options, this);
    // The window itself keeps only the room's serial. The pointer stays with the panel, and
    // leaveOrClose() asks the panel for it.
    m_panel->bind(&room);
    m_caption = new CaptionStrip(QStringLiteral("veskar-logo-vertical"), this);
    m_caption->setLabelText(m_mainRoom ? QStringLiteral("Portroom") : QStringLiteral("Chatroom"));

    m_menu = new QMenu(this);
    m_menu->setAccessibleName(QStringLiteral("Window menu"));
    QAction* clear = m_menu->addAction(QStringLiteral("Clear chat"), this, &ChatWindow::clearChat);
    QAction* minimize = m_menu->addAction(QStringLiteral("Minimize chat"), this, &ChatWindow::minimizeChat);
    m_menu->addAction(QStringLiteral("Save window position"), this, &ChatWindow::saveWindowPosition);
    m_menu->addSeparator();
    m_menu->addAction(m_mainRoom ? QStringLiteral("Close window") : QStringLiteral("Leave chat"), this,
                      &ChatWindow::leaveOrClose);
    m_caption->setMenu(m_menu);
    m_pinAction = new QAction(QStringLiteral("Always on top"), this);
    connect(m_pinAction, &QAction::triggered, this, &ChatWindow::toggleAlwaysOnTop);

    // A strip button only triggers its action, so it runs the same slot as the menu entry of that
    // action. The actions must therefore exist before their buttons. The pin action is in no menu
    // and is reached through its button alone.
    auto captionButton = [this](QAction* action, const char* image) {
        auto* button = new ImageButton(icon(image), action->text(), ImageButton::Label::None, m_caption);
        connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
        m_caption->addButton(button);
        return button;
    };
    captionButton(minimize, "veskar-minimize");
    captionButton(clear, "veskar-clear");
    m_pin = captionButton(m_pinAction, m_onTop ? "veskar-pin-on" : "veskar-pin-off");

    connect(m_panel, &ChatPanel::minimizeRequested, this, &ChatWindow::minimizeChat);
    connect(m_panel, &ChatPanel::menuRequested, this, &ChatWindow::openWindowMenu);
    connect(m_panel, &ChatPanel::closeWindowRequested, this, &ChatWindow::leaveOrClose);
}

ChatWindow::~ChatWindow() = default;

void ChatWindow::resizeEvent(QResizeEvent*)
{
    if (isMinimized()) {
        return;
    }
    // At 400 by 300 the panel covers x 1 to 367 and y 1 to 299, which leaves 32 pixels on the
    // right for the strip.
    m_panel->setGeometry(1, 1, width() - 33, height() - 1);
    m_caption->setGeometry(width() - CaptionStrip::widthPx, 0, CaptionStrip::buttonWidthPx, height());
}

void ChatWindow::changeEvent(QEvent* event)
{
    // Change events already arrive during construction, for instance when the title is set, before
    // the panel and the strip exist. Both may be touched only for activation changes.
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
    // A close request leaves the room, or closes a main room's own window.
    event->ignore();
    leaveOrClose();
}

void ChatWindow::closeQuietly()
{
    // Set before hiding, so that a close event arriving before the deletion is accepted and does
    // not try to leave the room again. The deletion is deferred because this can run inside one of
    // the window's own events or menu slots.
    m_closing = true;
    hide();
    deleteLater();
}

void ChatWindow::leaveOrClose()
{
    if (m_mainRoom) {
        emit closeRequested(m_room);
        return;
    }
    // With no room bound to the panel there is nothing to leave, so the window ends itself.
    if (core::Room* room = m_panel->boundRoom()) {
        m_uses.program.rooms().leaveRoom(*room); // the model then closes the window
    } else {
        closeQuietly();
    }
}

void ChatWindow::clearChat()
{
    m_panel->clear();
}

void ChatWindow::minimizeChat()
{
    showMinimized();
}

void ChatWindow::saveWindowPosition()
{
    core::Settings& settings = m_uses.program.settings();
    core::WindowOptions& options = settings.roomWindowOptions;
    // geometry() excludes the window frame, matching the setGeometry() call in the constructor.
    // Main room and room windows share this one set of options, so the last window saved decides
    // for both.
    storeRect(options, geometry());
    options.treeWidth = m_panel->treeWidth();
    options.alwaysOnTop = m_onTop ? 1 : 0;
    if (m_uses.saveWindowOptions) {
        m_uses.saveWindowOptions(settings);
    }
}

void ChatWindow::toggleAlwaysOnTop()
{
    m_onTop = !m_onTop;
    setStaysOnTop(*this, m_onTop);
    m_pin->setImage(icon(m_onTop ? "veskar-pin-on" : "veskar-pin-off"));
}

void ChatWindow::openWindowMenu()
{
    ImageButton* anchor = m_panel->menuButton();
    m_menu->popup(anchor->mapToGlobal(anchor->rect().bottomLeft()));
}

} // namespace veskar::ui
