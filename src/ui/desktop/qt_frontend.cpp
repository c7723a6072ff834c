/*
 * Carries the program's events to the desktop: chat lines go into line stores, changes of
 * networks, ports, users and rooms go to the network model, and questions and alerts become
 * windows or notifications. A room's text lives in m_stores, apart from its windows, so a window
 * can close without losing the first store. m_program and m_main are set from attach to detach,
 * and methods that may run outside that span test them. Windows are held through QPointer, as they
 * can be destroyed elsewhere. On removal, windows let go before the stores and model items they
 * show are dropped.
 */
#include "ui/desktop/qt_frontend.h"

#include "app/program.h"
#include "core/network.h"
#include "core/networks.h"
#include "core/port.h"
#include "core/presence.h"
#include "core/room.h"
#include "files/progress_model.h"
#include "files/remote_folder_model.h"
#include "messaging/compose_model.h"
#include "messaging/messages_model.h"
#include "messaging/messaging.h"
#include "messaging/question_model.h"
#include "permissions/password_prompt_model.h"
#include "permissions/query_model.h"
#include "permissions/room_rights_model.h"
#include "relay/ovix_connect_model.h"
#include "ui/boxes/dialog_parts.h"
#include "ui/boxes/message_box_window.h"
#include "ui/boxes/ovix_connect_dialog.h"
#include "ui/boxes/query_dialog.h"
#include "ui/boxes/question_box_window.h"
#include "ui/boxes/room_rights_dialog.h"
#include "ui/chat/chat_panel.h"
#include "ui/chat/chat_window.h"
#include "ui/chat/user_info_window.h"
#include "ui/desktop/notifier.h"
#include "ui/desktop/wire_text.h"
#include "ui/files/progress_window.h"
#include "ui/files/remote_folder_window.h"
#include "ui/main/main_window.h"
#include "ui/main/tray_icons.h"
#include "ui/messages/address_book_window.h"
#include "ui/messages/compose_window.h"
#include "ui/messages/messages_window.h"
#include "ui/widgets/prompt_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QWindow>

namespace veskar::ui {

namespace {

// promptText recognises the port question by comparing against this text, so it must match the
// caller's wording exactly; otherwise the dialog opens in Plain mode.
constexpr std::string_view portNumberPrompt = "Enter port number to open";
constexpr const char* closeOvixQuestionText =
    "Closing this Ovix port will close entire network. Proceed anyway?";

} // namespace

QtFrontend::QtFrontend(TrayIcons& tray, Notifier& notifier) : m_tray(tray), m_notifier(notifier) {}

// After detach the map is empty, so this deletes windows only where detach did not run.
QtFrontend::~QtFrontend()
{
    for (auto& [room, window] : m_chatWindows) {
        if (window != nullptr) {
            delete window.data();
        }
    }
}

void QtFrontend::attach(app::Program& program, MainWindow& window)
{
    m_program = &program;
    m_main = &window;
    // Passed by address out of the program's settings, which is why detach sets it back to null.
    m_network.setColors(&program.settings().chatColors);
    // m_started turns true once a window of the program has the focus and never goes back here.
    // This line covers a window focused already, the connection below any later one.
    m_started = m_started || QGuiApplication::focusWindow() != nullptr;
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &window,
                     [this](QWindow* focused) { m_started = m_started || focused != nullptr; });
}

void QtFrontend::detach()
{
    // The chat windows were given references to the program and the main window's menus, so they
    // close before those pointers are dropped.
    for (auto& [room, window] : m_chatWindows) {
        if (window != nullptr) {
            window->closeQuietly();
        }
    }
    m_chatWindows.clear();
    m_network.setColors(nullptr);
    m_program = nullptr;
    m_main = nullptr;
}

// Null both for a room with no entry and for one whose window has been destroyed.
ChatWindow* QtFrontend::chatWindowOf(core::Serial room) const
{
    auto found = m_chatWindows.find(room);
    return found == m_chatWindows.end() ? nullptr : found->second.data();
}

// Keeps to one window for each room by returning the one already open. Both m_program and m_main
// must be set, which showRoom and detachRoom test before calling.
ChatWindow* QtFrontend::openChatWindow(core::Room& room)
{
    if (ChatWindow* open = chatWindowOf(room.serial())) {
        return open;
    }
    auto* window = new ChatWindow(
        ChatWindow::Uses{
            .program = *m_program,
            .network = m_network,
            .menus = m_main->menus(),
            .storeOf = [this](core::Serial serial, bool second) { return storeOf(serial, second); },
            .saveWindowOptions =
                [this](const core::Settings& settings) {
                    // Looked up when the window saves, not when it is made, so a function assigned
                    // after attach is still found, and one never assigned is skipped.
                    if (saveChatWindowOptions) {
                        saveChatWindowOptions(settings);
                    }
                },
        },
        room);
    QObject::connect(window, &ChatWindow::closeRequested, window,
                     [this](core::Serial serial) { closeChatWindow(serial); });
    // This also replaces an entry left behind by a destroyed window.
    m_chatWindows[room.serial()] = window;
    window->show();
    return window;
}

void QtFrontend::closeChatWindow(core::Serial room)
{
    auto found = m_chatWindows.find(room);
    if (found == m_chatWindows.end()) {
        return;
    }
    if (found->second != nullptr) {
        // The panel is unbound first, so that no view is left on the second store when it is freed
        // below.
        found->second->panel()->bind(nullptr);
        found->second->closeQuietly();
    }
    m_chatWindows.erase(found);
    // A main room's own window takes its second store with it, and its lines' marks.
    if (auto stores = m_stores.find(room); stores != m_stores.end()) {
        stores->second.second.reset();
    }
    // A line reference belongs to the store that gave it. Clearing these keeps a later second
    // store from being asked to hide a line of the old one; the references into the first store
    // stay.
    for (auto& [tag, tagged] : m_taggedLines) {
        if (tagged.room == room) {
            tagged.second = {};
        }
    }
}

// Gives a main room a window of its own beside its panel in the main window. If it has one
// already, its store is kept and the window is only brought forward.
void QtFrontend::detachRoom(core::Room& room)
{
    if (m_program == nullptr || m_main == nullptr || !room.isMain()) {
        return;
    }
    // The second store has to exist before the window is opened, because storeOf finds a second
    // store but never makes one. It starts empty, without the lines already in the first.
    RoomStores& stores = m_stores[room.serial()];
    if (!stores.second) {
        stores.second = std::make_unique<chattext::LineStore>();
    }
    ChatWindow* window = openChatWindow(room);
    window->showNormal();
    window->raise();
    window->activateWindow();
}

QWidget* QtFrontend::parentWindow() const
{
    return m_main;
}

// The first store is made on first request, so that answer is never null. The second exists from
// detachRoom until closeChatWindow, and in between times the answer is null.
chattext::LineStore* QtFrontend::storeOf(core::Serial room, bool second)
{
    if (second) {
        auto found = m_stores.find(room);
        // found->second is the map's value, the room's pair of stores; the .second after it picks
        // the second store.
        return found != m_stores.end() ? found->second.second.get() : nullptr;
    }
    RoomStores& stores = m_stores[room];
    if (!stores.first) {
        stores.first = std::make_unique<chattext::LineStore>();
    }
    return stores.first.get();
}

// Gives the first store's lines from oldest to newest, leaving out those replaceLine has hidden.
// Unlike storeOf it makes no store: a room without one gives an empty list.
QStringList QtFrontend::linesOf(core::Serial room) const
{
    QStringList lines;
    auto found = m_stores.find(room);
    if (found == m_stores.end() || !found->second.first) {
        return lines;
    }
    const chattext::LineStore& store = *found->second.first;
    for (chattext::LineRef line = store.oldestLine(); line.valid(); line = store.newer(line)) {
        if (!store.hidden(line)) {
            lines.append(shownText(store.text(line)));
        }
    }
    return lines;
}

bool QtFrontend::userAway() const
{
    // Until a window has had the focus there is no active window either, and without this test a
    // normal start would count as the user being away.
    if (m_main == nullptr || !m_started) {
        return false;
    }
    // A main window in plain view still counts as away while another program has the focus.
    return !m_main->isVisible() || m_main->isMinimized() || QApplication::activeWindow() == nullptr;
}

void QtFrontend::notifyIfAway(const QString& summary, const QString& body, QWidget* popUp)
{
    if (!userAway()) {
        return;
    }
    // The click may come after the user has closed the box, so the pointer is checked when it
    // runs.
    m_notifier.notify(summary, body, [popUp = QPointer<QWidget>(popUp)] {
        if (popUp != nullptr) {
            popUp->showNormal();
            popUp->raise();
            popUp->activateWindow();
        }
    });
}

void QtFrontend::callAttention(const core::Attention& attention)
{
    if (!userAway()) {
        return;
    }
    if (attention.opens == core::Attention::Opens::Room && m_program != nullptr) {
        // Nothing to tell about the chat the user has in front.
        const core::Room* room = m_program->findRoom(attention.network, attention.port, attention.room);
        // Being away is judged partly by the main window, so both can hold at once: with the main
        // window minimised and the room's own chat window active, userAway is true and the room is
        // still in front.
        if (room != nullptr && isInForeground(*room)) {
            return;
        }
    }
    // The attention is copied into the callback and its room looked up again on the click, as the
    // room may be gone by then.
    m_notifier.notify(shownLine(attention.title), shownText(attention.text),
                      [this, attention] { openAttended(attention); });
}

// Runs on a click, perhaps after detach or after the room was removed; in either case nothing
// opens.
void QtFrontend::openAttended(const core::Attention& attention)
{
    if (m_program == nullptr || m_main == nullptr) {
        return;
    }
    switch (attention.opens) {
    case core::Attention::Opens::Room:
        if (core::Room* room = m_program->findRoom(attention.network, attention.port, attention.room)) {
            showRoom(*room);
        }
        break;
    case core::Attention::Opens::Messages:
        m_program->messaging().messagesWindow().view();
        break;
    case core::Attention::Opens::ReceivedFiles:
        m_main->openReceivedFiles();
        break;
    }
}

// ---------------------------------------------------------------- chat

void QtFrontend::showLine(core::Room& room, core::LineKind kind, std::string_view text)
{
    // Both of the room's stores take the line; the panels' views follow their stores.
    storeOf(room.serial(), false)->append(kind, text);
    // There is a second store only while a main room has its own window; other rooms have just the
    // first.
    if (chattext::LineStore* second = storeOf(room.serial(), true)) {
        second->append(kind, text);
    }
}

// Shows a line and remembers where it went in each store, so that replaceLine can hide it later by
// its tag. Using a tag again moves it to the newer line.
void QtFrontend::showTaggedLine(core::Room& room, core::LineTag tag, core::LineKind kind,
                                std::string_view text)
{
    TaggedLine& tagged = m_taggedLines[tag];
    tagged.room = room.serial();
    tagged.first = storeOf(room.serial(), false)->append(kind, text);
    if (chattext::LineStore* second = storeOf(room.serial(), true)) {
        tagged.second = second->append(kind, text);
    }
}

// Hides the tagged line and appends the new text at the end, so the new line does not stand where
// the old one was. The new line carries no tag, and with an unknown tag it is simply appended.
void QtFrontend::replaceLine(core::Room& room, core::LineTag replaced, core::LineKind kind,
                             std::string_view text)
{
    if (auto found = m_taggedLines.find(replaced); found != m_taggedLines.end()) {
        // A tag that belongs to another room hides nothing here, but is forgotten all the same.
        if (found->second.room == room.serial()) {
            storeOf(room.serial(), false)->hide(found->second.first);
            if (chattext::LineStore* second = storeOf(room.serial(), true)) {
                second->hide(found->second.second);
            }
        }
        m_taggedLines.erase(found);
    }
    showLine(room, kind, text);
}

void QtFrontend::clearLines(core::Room& room)
{
    // Searches rather than calling storeOf, so clearing a room that has shown nothing makes no
    // store.
    if (auto found = m_stores.find(room.serial()); found != m_stores.end()) {
        for (const auto& store : {found->second.first.get(), found->second.second.get()}) {
            if (store != nullptr) {
                store->clear();
            }
        }
    }
}

// The box is shown without waiting for an answer, so this returns at once; a click on the
// notification brings the same box forward.
void QtFrontend::messageBox(std::string_view text)
{
    auto* box = new MessageBoxWindow(shownText(text), parentWindow());
    box->show();
    notifyIfAway(QString::fromLatin1(alertCaption), shownText(text), box);
}

void QtFrontend::confirmCloseOvixNetwork(core::Network& network)
{
    // The answer comes later, when the network may be gone, so the callback keeps the serial and
    // not the reference.
    const core::Serial serial = network.serial();
    closeOvixQuestion(serial); // asked again: one box
    auto* box = new QuestionBoxWindow(
        QString::fromLatin1(closeOvixQuestionText),
        [this, serial](QuestionBoxWindow::Answer answer) {
            // The box is closed and forgotten whatever the answer was.
            closeOvixQuestion(serial);
            if (answer != QuestionBoxWindow::Answer::Yes || m_program == nullptr) {
                return;
            }
            // Network and port are both looked up afresh; if either has gone since the question
            // was put, Yes does nothing.
            if (core::Network* still = m_program->networks().find(serial)) {
                if (core::Port* ovix = still->findPort(core::ovixPortNumber)) {
                    m_program->presence().closePort(*ovix, true);
                }
            }
        },
        parentWindow());
    m_ovixQuestions[serial] = box;
    box->show();
    box->raise();
}

void QtFrontend::closeOvixQuestion(core::Serial network)
{
    // This can run from inside the box's own answer callback, so the box is told to closeLater and
    // is not deleted here.
    if (auto found = m_ovixQuestions.find(network); found != m_ovixQuestions.end()) {
        if (found->second != nullptr) {
            found->second->closeLater();
        }
        m_ovixQuestions.erase(found);
    }
}

// Returns before the user has typed anything; done is called from the dialog with the text passed
// through typedText.
void QtFrontend::promptText(std::string_view prompt, std::function<void(std::string)> done)
{
    const PromptDialog::Mode mode =
        prompt == portNumberPrompt ? PromptDialog::Mode::Digits : PromptDialog::Mode::Plain;
    auto* dialog = new PromptDialog(
        shownText(prompt), mode, [done = std::move(done)](const QString& text) { done(typedText(text)); },
        parentWindow());
    dialog->show();
}

void QtFrontend::showRoom(core::Room& room)
{
    if (m_main == nullptr || m_program == nullptr) {
        return;
    }
    // A main room is selected in the main window in any case, and its own window, if it has one,
    // is what comes to the front. Any other room is shown in a chat window, opened here if need
    // be.
    ChatWindow* window = chatWindowOf(room.serial());
    if (room.isMain()) {
        m_main->showRoom(room);
        if (window == nullptr) {
            m_main->bringForward();
            return;
        }
    } else if (window == nullptr) {
        window = openChatWindow(room);
    }
    window->showNormal();
    window->raise();
    window->activateWindow();
    window->panel()->focusInput();
}

// A room can be in front in two places: its own window, or the main window while that shows this
// room.
bool QtFrontend::isInForeground(const core::Room& room) const
{
    if (ChatWindow* window = chatWindowOf(room.serial()); window != nullptr && window->isActiveWindow()) {
        return true;
    }
    return m_main != nullptr && m_main->isForeground() && m_main->showsRoom(room);
}

void QtFrontend::closeRoom(core::Room& room)
{
    // Only the window and a second store go; the first store keeps the room's text until
    // roomRemoved.
    closeChatWindow(room.serial());
}

bool QtFrontend::otherProgramInForeground() const
{
    // Qt knows only this program's windows, so no active window means the focus is elsewhere.
    return QApplication::activeWindow() == nullptr;
}

void QtFrontend::userInfoReply(core::Port& port, const core::UserId& user, int part,
                               const std::vector<std::string>& fields)
{
    // Both parts of an answer, and later answers from the same user on the same port, go to the
    // window that shows that user.
    std::erase_if(m_userInfo, [](const QPointer<UserInfoWindow>& window) { return window == nullptr; });
    UserInfoWindow* window = nullptr;
    for (const QPointer<UserInfoWindow>& open : m_userInfo) {
        // A window that was closed but not yet destroyed is passed over, so a new answer opens a
        // fresh one. Destroyed windows were erased above, which makes the pointers here usable.
        if (open->isVisible() && open->accepts(port.serial(), user)) {
            window = open.data();
            break;
        }
    }
    if (window == nullptr) {
        window = new UserInfoWindow(
            port.serial(), user, port.network().encoding().toUtf8(core::roomDescription(port.mainRoom())),
            [this](const app::BookEntry& entry) {
                // Null once the front end is detached, and then the entry is not added.
                if (AddressBookWindow* book = openAddressBookWindow(app::BookKind::Users, {})) {
                    book->model().addFilled(entry);
                }
            },
            parentWindow());
        m_userInfo.emplace_back(window);
        window->show();
        window->raise();
    }
    // Each call fills in one part, so a window just opened for the first part gets the other from
    // a later call.
    window->setPart(part, fields);
}

// Opens a new window on each call, over the program's store for that kind of book. Gives null when
// no program is attached.
AddressBookWindow* QtFrontend::openAddressBookWindow(app::BookKind kind, app::AddressBookModel::Opener opener)
{
    if (m_program == nullptr) {
        return nullptr;
    }
    auto* window =
        new AddressBookWindow(m_program->addressBooks().store(kind), std::move(opener), parentWindow());
    window->show();
    window->raise();
    // The notice box is a child of the book window and so goes away with it.
    if (const std::string notice = window->model().notice(); !notice.empty()) {
        (new MessageBoxWindow(shownText(notice), window))->show();
    }
    return window;
}

// ---------------------------------------------------------------- the model's changes

// The network model takes every change; the main window's tabs and panel follow the networks and
// ports. A panel lets go of a port or room before the model drops its item.

void QtFrontend::networkAdded(core::Network& network)
{
    // The model comes first when something is added and last when it is removed, so the main
    // window works with items the model holds.
    m_network.networkAdded(network);
    if (m_main != nullptr) {
        m_main->networkAdded(network);
    }
}

void QtFrontend::networkRemoved(core::Network& network)
{
    // A question about a network that is going away is withdrawn.
    closeOvixQuestion(network.serial());
    if (m_main != nullptr) {
        m_main->networkRemoved(network);
    }
    m_network.networkRemoved(network);
}

void QtFrontend::networkChanged(core::Network& network)
{
    m_network.networkChanged(network);
    if (m_main != nullptr) {
        m_main->networkRenamed(network);
    }
}

void QtFrontend::portAdded(core::Port& port)
{
    m_network.portAdded(port);
    if (m_main != nullptr) {
        m_main->portAdded(port);
    }
}

void QtFrontend::portRemoved(core::Port& port)
{
    // The port is still whole at this point, so its main room's serial can be read for the window
    // and the tags.
    closeChatWindow(port.mainRoom().serial());
    // With the tags gone, a late replaceLine for this room only appends its text.
    std::erase_if(m_taggedLines,
                  [&](const auto& tagged) { return tagged.second.room == port.mainRoom().serial(); });
    if (m_main != nullptr) {
        m_main->portRemoved(port);
    }
    m_network.portRemoved(port);
}

void QtFrontend::userAdded(core::PeerUser& user)
{
    // Changes of users and members go to the model alone; the main window is not told of them as
    // it is of networks and ports.
    m_network.userAdded(user);
}

void QtFrontend::userChanged(core::PeerUser& user)
{
    m_network.userChanged(user);
}

void QtFrontend::userRemoved(core::PeerUser& user)
{
    m_network.userRemoved(user);
}

void QtFrontend::roomAdded(core::Room& room)
{
    m_network.roomAdded(room);
}

void QtFrontend::roomChanged(core::Room& room)
{
    m_network.roomChanged(room);
    if (m_main != nullptr) {
        m_main->roomChanged(room);
    }
}

void QtFrontend::roomRemoved(core::Room& room)
{
    closeChatWindow(room.serial());
    m_network.roomRemoved(room);
    m_stores.erase(room.serial()); // after its windows, whose views let go of the stores
    // closeChatWindow cleared only the references into the second store. The first store has now
    // gone as well, so the entries go whole.
    std::erase_if(m_taggedLines, [&](const auto& tagged) { return tagged.second.room == room.serial(); });
}

void QtFrontend::memberAdded(core::Room& room, core::PeerUser& user)
{
    m_network.memberAdded(room, user);
}

void QtFrontend::memberChanged(core::Room& room, core::PeerUser& user)
{
    m_network.memberChanged(room, user);
}

void QtFrontend::memberRemoved(core::Room& room, core::PeerUser& user)
{
    m_network.memberRemoved(room, user);
}

// ---------------------------------------------------------------- icons

void QtFrontend::showProgramIcon(app::ProgramIcon icon)
{
    // The front end keeps no icon state of its own; both icons are left to the tray object it was
    // constructed with.
    m_tray.showProgramIcon(icon);
}

void QtFrontend::showFilesIcon(app::FilesIcon icon)
{
    m_tray.showFilesIcon(icon);
}

void QtFrontend::beep()
{
    // The class name is needed: a plain beep() would call this method again without end.
    QApplication::beep();
}

} // namespace veskar::ui
