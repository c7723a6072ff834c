/*
 * Shows one chat room with its header, member tree, chat lines and input line, in the main window
 * or in a window of its own. The panel keeps the room as network, port and room serials, and
 * boundRoom() looks it up again for each action. bind() switches rooms and then has scopeTree()
 * and refresh() redraw from the new serials; refresh() also runs when the network model reports a
 * change on the panel's port. User actions go to the program's services or out as signals for the
 * panel's owner to carry out.
 */
#include "ui/chat/chat_panel.h"

#include "app/program.h"
#include "chat/rooms.h"
#include "core/chat_feed.h"
#include "core/presence.h"
#include "permissions/requests.h"
#include "permissions/room_rights_model.h"
#include "ui/boxes/message_box_window.h"
#include "ui/boxes/question_box_window.h"
#include "ui/chat/chat_find_bar.h"
#include "ui/chat/chat_text_view.h"
#include "ui/chat/file_drop.h"
#include "ui/chattext/line_store.h"
#include "ui/desktop/icons.h"
#include "ui/desktop/wire_text.h"
#include "ui/lists/network_model.h"
#include "ui/lists/network_view.h"
#include "ui/lists/tree_images.h"
#include "ui/widgets/dropped_files.h"
#include "ui/widgets/highlight_splitter.h"
#include "ui/widgets/image_button.h"
#include "ui/widgets/wire_length_validator.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

namespace veskar::ui {

namespace {

constexpr int mainHeaderHeightPx = 33;
constexpr int roomHeaderHeightPx = 40;
constexpr int menuButtonWidthPx = 38;
constexpr int detachButtonWidthPx = 30;
constexpr int accessButtonWidthPx = 80;
constexpr int conferenceButtonWidthPx = 110;
constexpr int leaveButtonWidthPx = 65;
constexpr int awayButtonWidthPx = 65;
constexpr int inputHeightPx = 28;
constexpr int splitterHandlePx = 3;

// The panel's keys, one per button; the main window's button column keeps Alt+U, R, W, M, S, H.
constexpr auto menuKey = Qt::ALT | Qt::Key_N;
constexpr auto detachKey = Qt::ALT | Qt::Key_O;
constexpr auto accessKey = Qt::ALT | Qt::Key_P;
constexpr auto conferenceKey = Qt::ALT | Qt::Key_C;
constexpr auto leaveKey = Qt::ALT | Qt::Key_L;
constexpr auto usersRoomsKey = Qt::ALT | Qt::Key_T;
constexpr auto awayKey = Qt::ALT | Qt::Key_A;

// The width is fixed, so a label that changes later, such as "Here" to "Away", does not shift its
// neighbours.
ImageButton* headerButton(const char* image, const QString& label, int width, QWidget* parent)
{
    auto* button = new ImageButton(icon(image), label, ImageButton::Label::Beside, parent);
    button->setImageSize(18);
    button->setFixedWidth(width);
    return button;
}

} // namespace

// Builds the widgets the mode needs, connects them and ends without a room; the caller shows one
// with bind(). uses has been moved from by the time the body runs, so the code below reads m_uses.
ChatPanel::ChatPanel(Mode mode, Uses uses, const core::WindowOptions& options, QWidget* parent)
    : QWidget(parent), m_mode(mode), m_uses(std::move(uses))
{
    setAccessibleName(QStringLiteral("Chat panel"));
    // True for the main window and for the main room's own window, which share the low header and
    // the Users/Rooms row.
    const bool mainRoom = mode != Mode::RoomWindow;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    // The header: menu button, detach button, the title, and the room's three buttons.
    auto* header = new QWidget(this);
    header->setFixedHeight(mainRoom ? mainHeaderHeightPx : roomHeaderHeightPx);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Button);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(2, 2, 2, 2);
    headerLayout->setSpacing(2);
    m_menu = new ImageButton(icon(mainRoom ? "veskar-tree-mainroom" : "veskar-tree-room"),
                             QStringLiteral("Menu"), ImageButton::Label::None, header);
    m_menu->setFixedWidth(menuButtonWidthPx);
    m_menu->setKey(menuKey);
    headerLayout->addWidget(m_menu);
    // Detaching makes sense from the main window alone, so the button is not created in the other
    // modes.
    if (mode == Mode::MainWindow) {
        m_detach = new ImageButton(icon("veskar-rooms"), QStringLiteral("Open in its own window"),
                                   ImageButton::Label::None, header);
        m_detach->setFixedWidth(detachButtonWidthPx);
        m_detach->setKey(detachKey);
        headerLayout->addWidget(m_detach);
        connect(m_detach, &QAbstractButton::clicked, this, &ChatPanel::detach);
    }
    auto* titles = new QVBoxLayout();
    titles->setSpacing(0);
    m_title = new QLabel(header);
    m_title->setTextFormat(Qt::PlainText);
    QFont bold = m_title->font();
    bold.setBold(true);
    m_title->setFont(bold);
    titles->addWidget(m_title);
    m_subtitle = new QLabel(header);
    m_subtitle->setTextFormat(Qt::PlainText);
    // Under a room's name the second line names the port's main room; in main-room panels the
    // title already does that.
    m_subtitle->setVisible(!mainRoom);
    titles->addWidget(m_subtitle);
    headerLayout->addLayout(titles, 1);
    m_access =
        headerButton("veskar-tree-room-locked", QStringLiteral("Private"), accessButtonWidthPx, header);
    m_conference = headerButton("veskar-tree-room-moderated", QStringLiteral("Conference"),
                                conferenceButtonWidthPx, header);
    // One button with two meanings: in the main room's own window it closes the window, elsewhere
    // it leaves the room. leave() splits the cases by the same mode test.
    m_leave = headerButton("veskar-close",
                           mode == Mode::MainRoomWindow ? QStringLiteral("Close") : QStringLiteral("Leave"),
                           leaveButtonWidthPx, header);
    m_access->setKey(accessKey);
    m_conference->setKey(conferenceKey);
    m_leave->setKey(leaveKey);
    headerLayout->addWidget(m_access);
    headerLayout->addWidget(m_conference);
    headerLayout->addWidget(m_leave);
    layout->addWidget(header);
    m_noPortHint = new QLabel(QString::fromUtf8(noLanPortText), this);
    m_noPortHint->setTextFormat(Qt::PlainText);
    m_noPortHint->setWordWrap(true);
    m_noPortHint->setVisible(false);
    layout->addWidget(m_noPortHint);

    // The member tree (with the Users/Rooms row in main-room panels) beside the chat lines.
    // Its handle lights up in the chat colours' splitter highlight, red like the chat text's own.
    m_splitter = new HighlightSplitter(Qt::Horizontal, QColor(255, 0, 0), this);
    m_splitter->setHandleWidth(splitterHandlePx);
    m_splitter->setChildrenCollapsible(false);
    auto* left = new QWidget(m_splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    // A room window gets no such button, which is why toggleUsersRooms() tests the mode before it
    // touches m_usersRooms.
    if (mainRoom) {
        m_usersRooms = new QPushButton(QStringLiteral("Users"), left);
        m_usersRooms->setShortcut(usersRoomsKey);
        m_usersRooms->setToolTip(QStringLiteral("Users or rooms (%1)")
                                     .arg(QKeySequence(usersRoomsKey).toString(QKeySequence::NativeText)));
        m_usersRooms->setFixedHeight(26);
        leftLayout->addWidget(m_usersRooms);
        connect(m_usersRooms, &QPushButton::clicked, this, &ChatPanel::toggleUsersRooms);
    }
    // The tree starts with the none scope; the bind() at the end of this constructor replaces it
    // through scopeTree().
    m_tree = new NetworkView(m_uses.network, NetworkFilter::Scope{.none = true}, m_uses.menus,
                             QStringLiteral("Members"), left);
    leftLayout->addWidget(m_tree, 1);
    left->setMinimumWidth(treeWidthMinPx);
    m_view = new ChatTextView(m_splitter);
    m_view->setAccessibleName(QStringLiteral("Chat text"));
    m_view->setMinimumWidth(viewWidthMinPx);
    m_view->setColors(m_uses.program.settings().chatColors);
    m_view->setDock(options.systemMessagesDocked != 0, options.dockAnimation != 0, options.dockedPaneHeight);
    m_splitter->addWidget(left);
    m_splitter->addWidget(m_view);
    // When the panel grows, the extra width goes to the chat text and the tree keeps its size.
    m_splitter->setStretchFactor(1, 1);
    // A stored width below the minimum, such as 0, is raised to treeWidthMinPx. The 600 is a
    // nominal total that the splitter scales to its real width: a tree of 250 leaves 350 for the
    // text, or viewWidthMinPx if that is more.
    const int treeWidth = std::max(treeWidthMinPx, options.treeWidth);
    m_splitter->setSizes({treeWidth, std::max(viewWidthMinPx, 600 - treeWidth)});
    layout->addWidget(m_splitter, 1);

    // The input line: the role icon, the text and Here/Away.
    auto* inputRow = new QHBoxLayout();
    inputRow->setSpacing(3);
    m_role = new QLabel(this);
    m_role->setFixedSize(22, inputHeightPx);
    inputRow->addWidget(m_role);
    m_input = new QLineEdit(this);
    m_input->setAccessibleName(QStringLiteral("Input line"));
    // A chat line holds 350 bytes as the room's network sends it.
    m_input->setValidator(new WireLengthValidator(
        [this]() -> const platform::TextEncoding& {
            // Asked anew at each check, since bind() may have moved the panel to a network with
            // another encoding. Without a room Windows-1252 stands in, so the validator has an
            // encoding to count with.
            const core::Room* room = boundRoom();
            return room ? room->port().network().encoding() : platform::TextEncoding::windows1252();
        },
        inputBytesMax, m_input));
    m_input->setFixedHeight(inputHeightPx);
    m_input->installEventFilter(this);
    inputRow->addWidget(m_input, 1);
    m_away = headerButton("veskar-tree-user", QStringLiteral("Here"), awayButtonWidthPx, this);
    m_away->setFixedHeight(inputHeightPx);
    m_away->setKey(awayKey);
    inputRow->addWidget(m_away);
    layout->addLayout(inputRow);

    connect(m_menu, &QAbstractButton::clicked, this, [this] {
        m_menu->resetLook();
        // In the main window the menu offers the network's ports even before one is open.
        if (m_room != 0 || m_mode == Mode::MainWindow) {
            emit menuRequested();
        }
    });
    connect(m_access, &QAbstractButton::clicked, this, &ChatPanel::pickAccessRights);
    connect(m_conference, &QAbstractButton::clicked, this, &ChatPanel::pickConferenceRights);
    connect(m_leave, &QAbstractButton::clicked, this, &ChatPanel::leave);
    connect(m_away, &QAbstractButton::clicked, this, &ChatPanel::toggleAway);
    connect(m_input, &QLineEdit::returnPressed, this, &ChatPanel::send);
    // The find keys work wherever the keyboard is in the panel.
    const std::pair<QKeySequence, void (ChatPanel::*)()> findKeys[] = {
        {QKeySequence::Find, &ChatPanel::openFind},
        {QKeySequence::FindNext, &ChatPanel::findNext},
        {QKeySequence::FindPrevious, &ChatPanel::findPrevious},
    };
    for (const auto& [key, slot] : findKeys) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        // The keys work while the keyboard is in this panel or one of its children; a window-wide
        // context would also fire them from other parts of the window.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, slot);
    }
    connect(m_view, &ChatTextView::findRequested, this, &ChatPanel::openFind);
    // Files dropped on the chat are offered; their paths never land in the input line.
    auto* drops =
        new FileDropFilter([this](std::vector<std::string> paths) { dropFiles(std::move(paths)); }, this);
    drops->watch(*m_view);
    drops->watch(*m_input);
    // Rights, memberships, modes, names and the away flag on the panel's port show in its header
    // and buttons.
    auto refreshOnPort = [this](const QModelIndex& changed) {
        // Skips changes on other ports: with m_port 3, a change on port 5 is ignored. dataChanged
        // passes the first changed index, while the two row signals pass the parent of the rows,
        // and both are matched by their port. An unbound panel has port 0 and is not redrawn.
        if (m_port != 0 && NetworkModel::refOf(changed).port == m_port) {
            refresh();
        }
    };
    connect(&m_uses.network, &QAbstractItemModel::dataChanged, this, refreshOnPort);
    connect(&m_uses.network, &QAbstractItemModel::rowsInserted, this, refreshOnPort);
    connect(&m_uses.network, &QAbstractItemModel::rowsRemoved, this, refreshOnPort);
    // Has to come last, because it calls scopeTree() and refresh(), which use the tree, the view,
    // the header and the input built above.
    bind(nullptr);
}

// Serial 0 means no room. Callers must be ready for null and should not keep the pointer past the
// current call, since the lookup by serial is what protects the panel from a room that has gone.
core::Room* ChatPanel::boundRoom() const
{
    return m_room == 0 ? nullptr : m_uses.program.findRoom(m_network, m_port, m_room);
}

// Shows another room, or none for null. The serials are stored first, because scopeTree(),
// refresh() and the validator's lookup all read them.
void ChatPanel::bind(core::Room* room)
{
    m_network = room != nullptr ? room->port().network().serial() : 0;
    m_port = room != nullptr ? room->port().serial() : 0;
    m_room = room != nullptr ? room->serial() : 0;
    scopeTree();
    // Done before the view gets its new store, so the search ends on the lines it ran in. Closing
    // also emits closed, which puts the keyboard in the input line.
    if (m_findBar != nullptr && m_findBar->isVisible()) {
        m_findBar->closeBar(); // it found in the lines of the room shown before
    }
    // The flag passed to storeOf is true for the main room's own window alone. Without a room or a
    // storeOf function the view is bound to no store.
    chattext::LineStore* store = room != nullptr && m_uses.storeOf
                                     ? m_uses.storeOf(room->serial(), m_mode == Mode::MainRoomWindow)
                                     : nullptr;
    m_view->bind(store);
    refresh();
}

// Narrows the member tree to what the panel shows: the bound room and what lies below it in a room
// window, else the port's users or its rooms as m_showUsers says. Without a room the none flag is
// set.
void ChatPanel::scopeTree()
{
    NetworkFilter::Scope scope{.port = m_port, .below = false, .none = m_room == 0};
    if (m_mode == Mode::RoomWindow) {
        scope.room = m_room;
        scope.below = true;
    } else {
        scope.portItems = m_showUsers ? NetworkFilter::PortItems::Users : NetworkFilter::PortItems::Rooms;
    }
    m_tree->setScope(scope);
}

namespace {

// The LAN's own Ovix Port is shown only while the LAN has no other port open.
bool showsLanWithoutPorts(const core::Room* room)
{
    // Null answers false, so refresh() can ask before it has checked that there is a room.
    if (room == nullptr || !room->isMain() || room->port().number() != core::ovixPortNumber ||
        !room->port().network().isLan()) {
        return false;
    }
    // One open port with a different number is enough to make the answer false.
    const auto& ports = room->port().network().ports();
    return std::all_of(ports.begin(), ports.end(),
                       [](const auto& port) { return port->number() == core::ovixPortNumber; });
}

} // namespace

// Redraws the header, the role icon and the buttons from the room's present state. It may be
// called at any time, also without a room, and changes neither the tree's scope nor the view's
// store.
void ChatPanel::refresh()
{
    core::Room* room = boundRoom();
    const bool hasRoom = room != nullptr;
    m_input->setEnabled(hasRoom);
    m_menu->setEnabled(true);
    // A first setting for all three; with a room, the access and conference buttons are narrowed
    // further down to the owner, while Leave keeps this value.
    for (ImageButton* button : {m_access, m_conference, m_leave}) {
        button->setEnabled(hasRoom);
    }
    m_noPortHint->setVisible(m_mode == Mode::MainWindow && showsLanWithoutPorts(room));
    // Without a room there is nothing to read from, so the texts and the role icon are emptied and
    // the rest is skipped.
    if (!hasRoom) {
        m_title->setText(m_mode == Mode::MainWindow ? QStringLiteral("No port is open") : QString());
        m_subtitle->clear();
        m_role->setPixmap(QPixmap());
        m_role->setAccessibleName(QString());
        return;
    }
    if (room->isMain()) {
        m_title->setText(fromWire(*room, core::roomDescription(*room)));
    } else {
        m_title->setText(fromWire(*room, room->name()));
        m_subtitle->setText(fromWire(*room, core::roomDescription(room->port().mainRoom())));
    }
    // The main room comes first, then private chats, which get the network image, then ordinary
    // rooms.
    m_menu->setImage(icon(room->isMain() ? "veskar-tree-mainroom"
                                         : (room->privateChat ? "veskar-tree-network" : "veskar-tree-room")));
    const bool owner = room->ownMemberIsOwner();
    // The labels name the present state and not what a click would do: accessMode 0 reads
    // "Public", any other value "Private", and chatMode 0 reads "Party", any other value
    // "Conference".
    m_access->setLabel(room->accessMode != 0 ? QStringLiteral("Private") : QStringLiteral("Public"));
    m_access->setImage(icon(room->accessMode != 0 ? "veskar-tree-room-locked" : "veskar-tree-room"));
    m_conference->setLabel(room->chatMode != 0 ? QStringLiteral("Conference") : QStringLiteral("Party"));
    m_conference->setImage(icon(room->chatMode != 0 ? "veskar-tree-room-moderated" : "veskar-rooms"));
    // In full colour while this instance holds the owner right, greyed otherwise.
    m_access->setEnabled(owner);
    m_conference->setEnabled(owner);
    const core::RoomMember* own = room->ownMember();
    const core::PeerUser* self = room->port().me;
    int role = treeImage::notInRoom;
    // The member entry's own rights count first. In a main room without such an entry the rights
    // kept on the user itself are used; in other rooms the icon stays at notInRoom.
    if (own != nullptr && self != nullptr) {
        role = userImage(*self, own->owner, own->talk);
    } else if (room->isMain() && self != nullptr) {
        role = userImage(*self, self->mainOwner, self->mainTalk);
    }
    m_role->setPixmap(treeIcon(role).pixmap(19, 22));
    // The image tells the user's rights in the room: so does its name.
    m_role->setAccessibleName(treeImageText(role));
    // The away flag belongs to the program's own user and not to the room, so panels on different
    // rooms show the same state once refreshed.
    const bool away = m_uses.program.own().away;
    m_away->setLabel(away ? QStringLiteral("Away") : QStringLiteral("Here"));
    m_away->setImage(icon(away ? "veskar-tree-user-away" : "veskar-tree-user"));
}

// Switches the tree between the port's users and its rooms. The button names what the tree lists
// now, not what the next click brings.
void ChatPanel::toggleUsersRooms()
{
    if (m_mode != Mode::RoomWindow) {
        m_showUsers = !m_showUsers;
        m_usersRooms->setText(m_showUsers ? QStringLiteral("Users") : QStringLiteral("Rooms"));
        m_usersRooms->setShortcut(usersRoomsKey); // a new text takes its own mnemonic
        scopeTree();
    }
}

// Refreshes by itself, so the button shows the new state without waiting for a change signal from
// the network model.
void ChatPanel::toggleAway()
{
    m_uses.program.rooms().toggleAway();
    refresh();
}

void ChatPanel::pickAccessRights()
{
    pickRights(true);
}

void ChatPanel::pickConferenceRights()
{
    pickRights(false);
}

// Checks the owner right again, since it may have been lost after refresh() last enabled the
// buttons; without it, or without a room, the click does nothing.
void ChatPanel::pickRights(bool access)
{
    core::Room* room = boundRoom();
    if (room != nullptr && room->ownMemberIsOwner()) {
        m_uses.program.requests().openRoomRights(*room, access ? permissions::RoomRightsKind::Access
                                                               : permissions::RoomRightsKind::Conference);
    }
}

void ChatPanel::leave()
{
    core::Room* room = boundRoom();
    if (room == nullptr) {
        return;
    }
    // Closing the main room's window is left to its owner through the signal, and the room itself
    // is not left.
    if (m_mode == Mode::MainRoomWindow) {
        emit closeWindowRequested();
    } else {
        m_uses.program.rooms().leaveRoom(*room);
    }
}

void ChatPanel::detach()
{
    if (core::Room* room = boundRoom(); room != nullptr && m_mode == Mode::MainWindow) {
        // Passes the serial and not the pointer, so the receiver looks the room up for itself.
        emit detachRequested(room->serial());
    }
}

// Creates the find bar on first use and keeps it for later, so its typed text survives closing.
void ChatPanel::openFind()
{
    if (m_findBar == nullptr) {
        m_findBar = new ChatFindBar(*m_view, this);
        // Between the chat text and the input line, which is the panel's last row.
        auto* rows = static_cast<QVBoxLayout*>(layout());
        // The panel starts with four rows: header, port hint, splitter and input. count() - 1 is
        // then 3, which puts the bar in front of the input row.
        rows->insertWidget(rows->count() - 1, m_findBar);
        connect(m_findBar, &ChatFindBar::closed, this, &ChatPanel::focusInput);
    }
    m_findBar->open();
}

// With the bar hidden the key opens it and does not step yet, so the first F3 brings the last
// search back and the second one moves to the next match.
void ChatPanel::findNext()
{
    if (m_findBar == nullptr || !m_findBar->isVisible()) {
        openFind();
        return;
    }
    m_findBar->findNext();
}

void ChatPanel::findPrevious()
{
    if (m_findBar == nullptr || !m_findBar->isVisible()) {
        openFind();
        return;
    }
    m_findBar->findPrevious();
}

void ChatPanel::dropFiles(std::vector<std::string> paths)
{
    // Files dropped while no room is bound are ignored.
    if (core::Room* room = boundRoom()) {
        offerDroppedFiles(m_uses.program, *room, std::move(paths), window());
    }
}

// Hands the typed line to the program's commands, which may refuse it with a text to show. The
// input is emptied after acceptance and not before, so a refused line is not lost.
void ChatPanel::send()
{
    core::Room* room = boundRoom();
    const QString text = m_input->text();
    if (room == nullptr || text.isEmpty()) {
        return;
    }
    // Characters the network text cannot carry are refused with their names, never sent as "?".
    if (const auto refusal = m_uses.program.commands().handleTypedLine(*room, text.toStdString())) {
        auto* box = new MessageBoxWindow(QString::fromStdString(*refusal), window());
        // show() returns at once, so send() ends while the box is still open.
        box->show();
        return; // the line stays in the input for the user to change
    }
    // A refused line does not get here, so the history holds accepted lines alone.
    m_history.sent(text.toStdString());
    m_input->clear();
}

// Takes Esc and the Up and Down keys from the input line and lets the rest through. Returning true
// keeps a key from the line edit; the call to the base at the end lets the event go on to it.
bool ChatPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_input && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            emit minimizeRequested();
            return true;
        }
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // Up passes -1 and Down 1, together with the text now in the line, and the answer
            // replaces that text.
            const std::string shown =
                m_history.browse(key == Qt::Key_Up ? -1 : 1, m_input->text().toStdString());
            m_input->setText(QString::fromStdString(shown));
            m_input->end(false);
            return true;
        }
        // Any other key, even Shift alone, ends the walk through the history. Enter is left out
        // because send() follows it and reports an accepted line through sent().
        if (key != Qt::Key_Return && key != Qt::Key_Enter) {
            m_history.stopBrowsing();
        }
    }
    // Entering the input line counts as having read the room. The event is not consumed, so the
    // line edit still handles its focus.
    if (watched == m_input && event->type() == QEvent::FocusIn) {
        if (core::Room* room = boundRoom()) {
            m_uses.program.feed().markRead(*room);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Empties the store and not the view, fetching it with the same arguments as bind() so that it is
// the one on show.
void ChatPanel::clear()
{
    core::Room* room = boundRoom();
    if (room != nullptr && m_uses.storeOf) {
        if (chattext::LineStore* store = m_uses.storeOf(room->serial(), m_mode == Mode::MainRoomWindow)) {
            store->clear();
        }
    }
}

void ChatPanel::focusInput()
{
    m_input->setFocus();
}

int ChatPanel::treeWidth() const
{
    // Pane 0 is the tree's side; value(0) gives 0 if the splitter reports no sizes.
    return m_splitter->sizes().value(0);
}

QString ChatPanel::title() const
{
    return m_title->text();
}

} // namespace veskar::ui
