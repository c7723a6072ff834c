/*
 * Turns the model's events into windows, tray icons and desktop notices, and carries the user's
 * answers back to the model. Windows that belong to a model object are kept in m_windows under
 * that object's address: open() registers one, windowOf() finds it for a refresh, and close()
 * drops it. One-off boxes, address books and user info windows stay outside that map. Chat lines
 * are stored per room serial whether or not a main window exists. attach() supplies the program
 * and the main window; before it and after detach(), calls that need them skip that part.
 */
#include "ui/qt_frontend.h"

#include "app/program.h"
#include "core/network.h"
#include "core/networks.h"
#include "core/port.h"
#include "core/presence.h"
#include "core/room.h"
#include "files/progress_window.h"
#include "files/remote_folder_window.h"
#include "messaging/compose_window.h"
#include "messaging/messages_window.h"
#include "messaging/question_box.h"
#include "permissions/password_prompt.h"
#include "permissions/query_dialog.h"
#include "permissions/room_rights_picker.h"
#include "relay/ovix_connect_dialog.h"
#include "ui/address_book_window.h"
#include "ui/boxes.h"
#include "ui/compose_window_view.h"
#include "ui/main_window.h"
#include "ui/messages_window_view.h"
#include "ui/model_windows.h"
#include "ui/notifier.h"
#include "ui/ovix_dialog.h"
#include "ui/query_window.h"
#include "ui/tray_icons.h"
#include "ui/user_info_window.h"
#include "ui/widgets/prompt_dialog.h"
#include "ui/wire_text.h"

#include <QApplication>
#include <QFileDialog>

namespace veskar::ui {

namespace {

// promptText() compares the incoming prompt with this text character by character, so rewording it
// here alone would switch the port prompt from Digits to Plain.
constexpr std::string_view portNumberPrompt = "Enter port number to open";
constexpr const char* closeOvixQuestion = "Closing this Ovix port will close entire network. Proceed anyway?";

} // namespace

QtFrontend::QtFrontend(TrayIcons& tray, Notifier& notifier) : m_tray(tray), m_notifier(notifier) {}

// Deletes what is still registered directly, without the deferred closeLater() that close() uses.
// Entries can be null, and windows shown without open() are not in the map and so are not touched
// here.
QtFrontend::~QtFrontend()
{
    for (auto& [model, window] : m_windows) {
        if (window != nullptr) {
            delete window.data();
        }
    }
}

// Both objects are kept as plain pointers, so they must stay alive until detach() is called.
void QtFrontend::attach(app::Program& program, MainWindow& window)
{
    m_program = &program;
    m_main = &window;
}

// From here on parentWindow() returns null and callbacks that arrive late see no program.
// Registered windows and stored chat lines are left as they are.
void QtFrontend::detach()
{
    m_program = nullptr;
    m_main = nullptr;
}

QWidget* QtFrontend::parentWindow() const
{
    return m_main;
}

// Returns a copy, oldest line first; a room with no stored lines gives an empty list.
QStringList QtFrontend::linesOf(core::Serial room) const
{
    QStringList lines;
    auto found = m_lines.find(room);
    if (found != m_lines.end()) {
        for (const QString& line : found->second) {
            lines.append(line);
        }
    }
    return lines;
}

void QtFrontend::clearLines(core::Serial room)
{
    m_lines.erase(room);
}

// Null means either that the model has no entry or that its window is already gone. The address
// serves only as a key and is not dereferenced, so asking about a model that no longer exists does
// no harm.
SkinDialog* QtFrontend::windowOf(const void* model) const
{
    auto found = m_windows.find(model);
    return found == m_windows.end() ? nullptr : found->second.data();
}

// Entries whose window is gone still sit in the map, so its size would count too many.
std::size_t QtFrontend::openWindowCount() const
{
    std::size_t count = 0;
    for (const auto& [model, window] : m_windows) {
        count += window != nullptr ? 1 : 0;
    }
    return count;
}

void QtFrontend::open(const void* model, SkinDialog* window)
{
    // Closing first keeps one window per model: a second open() for the same key replaces the
    // earlier window instead of leaving it on screen unregistered.
    close(model);
    m_windows[model] = window;
    window->show();
    window->raise();
}

void QtFrontend::close(const void* model)
{
    auto found = m_windows.find(model);
    if (found == m_windows.end()) {
        return;
    }
    // closeLater() is used instead of delete because close() can be called from inside the
    // window's own answer callback, as in confirmCloseOvixNetwork().
    if (found->second != nullptr) {
        found->second->closeLater();
    }
    // The entry goes at once, so windowOf() returns null for this model even while the window
    // itself may still exist.
    m_windows.erase(found);
}

void QtFrontend::notifyIfHidden(const QString& summary, const QString& body)
{
    // Having no main window counts as hidden, so the notice is sent then too.
    if (m_main == nullptr || !m_main->isVisible() || m_main->isMinimized()) {
        m_notifier.notify(summary, body);
    }
}

// ---------------------------------------------------------------- chat

void QtFrontend::showLine(core::Room& room, core::LineKind, std::string_view text)
{
    const QString line = fromWire(text);
    std::deque<QString>& kept = m_lines[room.serial()];
    kept.push_back(line);
    // One line in, at most one out: the line that takes the count to the maximum plus one pushes
    // out the oldest, so the store stays at the maximum.
    if (kept.size() > linesKeptPerRoomMax) {
        kept.pop_front();
    }
    if (m_main != nullptr) {
        m_main->showLine(room, line);
    }
    // showRoom() leaves a mark here when the main window was out of sight. erase() returns 1 for
    // the first line after that and 0 for the following ones, so one showRoom() gives one notice,
    // not one per line.
    if (m_noticeDue.erase(room.serial()) != 0) {
        m_notifier.notify(fromWire(core::roomDescription(room)), line);
    }
}

void QtFrontend::messageBox(std::string_view text)
{
    auto* box = new MessageBoxWindow(fromWire(text), parentWindow());
    box->show();
    notifyIfHidden(QString::fromLatin1(alertCaption), fromWire(text));
}

void QtFrontend::confirmCloseOvixNetwork(core::Network& network)
{
    // The answer may come long after the question, when the network could be gone. The serial is
    // therefore looked up again, while the address is used only as the key for close().
    const core::Serial serial = network.serial();
    const void* key = &network;
    auto* box = new QuestionBoxWindow(
        QString::fromLatin1(closeOvixQuestion),
        [this, serial, key](QuestionBoxWindow::Answer answer) {
            // The box is unregistered before anything else, so if closing the port leads to
            // networkRemoved(), its close() for the same key finds nothing and returns.
            close(key);
            if (answer != QuestionBoxWindow::Answer::Yes || m_program == nullptr) {
                return;
            }
            // Either lookup can fail if the network or its Ovix port went away while the box was
            // open; the answer then has no effect.
            if (core::Network* still = m_program->networks().find(serial)) {
                if (core::Port* ovix = still->findPort(core::ovixPortNumber)) {
                    m_program->presence().closePort(*ovix, true);
                }
            }
        },
        parentWindow());
    open(key, box);
}

void QtFrontend::promptText(std::string_view prompt, std::function<void(std::string)> done)
{
    const PromptDialog::Mode mode =
        prompt == portNumberPrompt ? PromptDialog::Mode::Digits : PromptDialog::Mode::Plain;
    auto* dialog = new PromptDialog(
        fromWire(prompt), mode, [done = std::move(done)](const QString& text) { done(toWire(text)); },
        parentWindow());
    // There is no model object to key this dialog by, so it is shown without open() and a second
    // prompt does not replace the first.
    dialog->show();
}

void QtFrontend::showRoom(core::Room& room)
{
    if (m_main == nullptr) {
        return;
    }
    // This must be tested before showRoom() and bringForward(), which may make the window visible
    // and so hide the fact that the user had it out of sight.
    if (!m_main->isVisible() || m_main->isMinimized()) {
        m_noticeDue.insert(room.serial());
    }
    m_main->showRoom(room);
    m_main->bringForward();
}

bool QtFrontend::isInForeground(const core::Room& room) const
{
    return m_main != nullptr && m_main->isForeground() && m_main->showsRoom(room);
}

void QtFrontend::closeRoom(core::Room& room)
{
    // Only the room on display needs a replacement, and the port's main room is that replacement,
    // so it is not switched away from itself.
    if (m_main != nullptr && m_main->showsRoom(room) && !room.isMain()) {
        m_main->showRoom(room.port().mainRoom());
    }
}

bool QtFrontend::otherProgramInForeground() const
{
    // Qt returns null here when none of this application's windows is active.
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
        // A window that exists but is hidden is passed over, so a later answer opens a new one
        // instead of filling one the user cannot see.
        if (open->isVisible() && open->accepts(port.serial(), user)) {
            window = open.data();
            break;
        }
    }
    if (window == nullptr) {
        window = new UserInfoWindow(
            port.serial(), user, core::roomDescription(port.mainRoom()),
            [this](const app::BookEntry& entry) {
                // The result is null when no program is attached; the entry is then not added
                // anywhere.
                if (AddressBookWindow* book = openAddressBookWindow(app::BookKind::Users, {})) {
                    book->model().addFilled(entry);
                }
            },
            parentWindow());
        m_userInfo.emplace_back(window);
        window->show();
        window->raise();
    }
    // Runs for a found window and a new one alike, so whichever part arrives first creates the
    // window and the other part joins it.
    window->setPart(part, fields);
}

// Each call makes a new window outside m_windows, so address books do not replace each other.
// Returns null when no program is attached, which callers that use the result must check.
AddressBookWindow* QtFrontend::openAddressBookWindow(app::BookKind kind, app::AddressBook::Opener opener)
{
    if (m_program == nullptr) {
        return nullptr;
    }
    auto* window =
        new AddressBookWindow(m_program->addressBooks().store(kind), std::move(opener), parentWindow());
    window->show();
    window->raise();
    // The store's notice is read after the window is up, and its box takes the book window as
    // parent so that it belongs to it.
    if (const std::string notice = window->model().notice(); !notice.empty()) {
        (new MessageBoxWindow(fromWire(notice), window))->show();
    }
    return window;
}

void QtFrontend::networkRenamed(core::Network& network)
{
    if (m_main != nullptr) {
        m_main->networkRenamed(network);
    }
}

void QtFrontend::networkAdded(core::Network& network)
{
    if (m_main != nullptr) {
        m_main->networkAdded(network);
    }
}

void QtFrontend::networkRemoved(core::Network& network)
{
    // The network's address is the key of the question box from confirmCloseOvixNetwork(), so a
    // question about a network that is going away is withdrawn.
    close(&network);
    if (m_main != nullptr) {
        m_main->networkRemoved(network);
    }
}

void QtFrontend::portAdded(core::Port& port)
{
    if (m_main != nullptr) {
        m_main->portAdded(port);
    }
}

void QtFrontend::portRemoved(core::Port& port)
{
    if (m_main != nullptr) {
        m_main->portRemoved(port);
    }
}

void QtFrontend::roomChanged(core::Room& room)
{
    if (m_main != nullptr) {
        m_main->roomChanged(room);
    }
}

void QtFrontend::roomRemoved(core::Room& room)
{
    // Both stores are keyed by serial and nothing else here removes a pending notice without a
    // line arriving, so they would otherwise keep entries for rooms that are gone.
    m_lines.erase(room.serial());
    m_noticeDue.erase(room.serial());
}

// ---------------------------------------------------------------- consent

void QtFrontend::queryOpened(permissions::QueryDialog& dialog)
{
    open(&dialog, new QueryWindow(dialog, parentWindow()));
    notifyIfHidden(QString::fromLatin1(alertCaption), fromWire(dialog.text()));
}

void QtFrontend::queryClosed(permissions::QueryDialog& dialog)
{
    close(&dialog);
}

// Both callbacks hold the prompt by reference, so passwordPromptClosed() has to be called before
// the prompt is destroyed.
void QtFrontend::passwordPromptOpened(permissions::PasswordPrompt& prompt)
{
    auto* dialog = new PromptDialog(
        fromWire(prompt.text()), PromptDialog::Mode::Masked,
        [&prompt](const QString& text) {
            prompt.setPassword(toWire(text));
            prompt.ok();
        },
        parentWindow());
    dialog->setCancelled([&prompt] { prompt.cancel(); });
    open(&prompt, dialog);
}

void QtFrontend::passwordPromptClosed(permissions::PasswordPrompt& prompt)
{
    // The handler has to be cleared before close(), which erases the entry through which the
    // dialog is reached.
    auto found = m_windows.find(&prompt);
    if (found != m_windows.end() && found->second != nullptr) {
        if (auto* dialog = qobject_cast<PromptDialog*>(found->second.data())) {
            dialog->setCancelled(nullptr); // the model is going: nothing to tell it
        }
    }
    close(&prompt);
}

void QtFrontend::roomRightsOpened(permissions::RoomRightsPicker& picker)
{
    open(&picker, new RoomRightsWindow(picker, parentWindow()));
}

void QtFrontend::roomRightsClosed(permissions::RoomRightsPicker& picker)
{
    close(&picker);
}

// ---------------------------------------------------------------- files

void QtFrontend::progressOpened(files::ProgressWindow& window)
{
    open(&window, new ProgressView(window));
}

void QtFrontend::progressChanged(files::ProgressWindow& window)
{
    // windowOf() may return null and qobject_cast passes null through, so a change reported after
    // the window has gone is ignored.
    if (auto* view = qobject_cast<ProgressView*>(windowOf(&window))) {
        view->refresh();
    }
}

void QtFrontend::progressClosed(files::ProgressWindow& window)
{
    close(&window);
}

void QtFrontend::askKeepPartialFile(std::string_view text, std::function<void(bool keep)> answer)
{
    // The box answers once and goes; "&No" or closing it deletes the partial file.
    auto* box = new QuestionBoxWindow(fromWire(text), {}, parentWindow());
    box->setAnswered([box, answer = std::move(answer)](QuestionBoxWindow::Answer given) {
        box->closeLater();
        answer(given == QuestionBoxWindow::Answer::Yes);
    });
    box->show();
    notifyIfHidden(QString::fromLatin1(alertCaption), fromWire(text));
}

void QtFrontend::chooseFilesToSend(std::string_view title,
                                   std::function<void(std::vector<std::string> paths)> chosen)
{
    auto* dialog = new QFileDialog(parentWindow(), QString::fromStdString(std::string(title)));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // filesSelected is not emitted when the user cancels, so chosen is not called in that case.
    // The dialog is also the context object, which ties the connection to its lifetime.
    QObject::connect(
        dialog, &QFileDialog::filesSelected, dialog, [chosen = std::move(chosen)](const QStringList& files) {
            std::vector<std::string> paths;
            for (const QString& file : files) {
                paths.push_back(file.toStdString()); // local paths stay as the file system spells them
            }
            chosen(std::move(paths));
        });
    // open() returns at once; the paths arrive later through the signal, so the caller must not
    // expect them when this method returns.
    dialog->open();
}

void QtFrontend::remoteFolderOpened(files::RemoteFolderWindow& window)
{
    open(&window, new RemoteFolderView(window));
}

void QtFrontend::remoteFolderChanged(files::RemoteFolderWindow& window)
{
    if (auto* view = qobject_cast<RemoteFolderView*>(windowOf(&window))) {
        view->refresh();
    }
}

void QtFrontend::remoteFolderClosed(files::RemoteFolderWindow& window)
{
    close(&window);
}

// ---------------------------------------------------------------- messages

void QtFrontend::questionOpened(messaging::QuestionBox& box)
{
    // The answer only goes to the model here. The window is taken down by questionClosed(), which
    // must come before the box is destroyed, since the callback refers to it.
    auto* window = new QuestionBoxWindow(
        fromWire(box.text()),
        [&box](QuestionBoxWindow::Answer answer) {
            switch (answer) {
            case QuestionBoxWindow::Answer::Yes:
                box.yes();
                break;
            case QuestionBoxWindow::Answer::No:
                box.no();
                break;
            case QuestionBoxWindow::Answer::Closed:
                box.close();
                break;
            }
        },
        parentWindow());
    open(&box, window);
    notifyIfHidden(QString::fromLatin1(alertCaption), fromWire(box.text()));
}

void QtFrontend::questionClosed(messaging::QuestionBox& box)
{
    close(&box);
}

void QtFrontend::messagesWindowChanged(messaging::MessagesWindow& window, bool toFront)
{
    m_tray.setMessagesWindowVisible(window.visible());
    auto* view = qobject_cast<MessagesWindowView*>(windowOf(&window));
    // An invisible model loses its view altogether instead of having it hidden; the next visible
    // change builds a new one.
    if (!window.visible()) {
        close(&window);
        return;
    }
    if (view == nullptr) {
        view = new MessagesWindowView(window);
        open(&window, view);
    }
    view->refresh();
    // Without toFront an existing view is refreshed where it stands, so it does not cover other
    // windows or take the focus. A new view has already been raised by open().
    if (toFront) {
        view->show();
        view->raise();
        view->activateWindow();
    }
}

void QtFrontend::showMessagesIcon(bool shown)
{
    m_tray.showMessagesIcon(shown);
}

void QtFrontend::composeOpened(messaging::ComposeWindow& window)
{
    open(&window, new ComposeWindowView(window));
}

void QtFrontend::composeChanged(messaging::ComposeWindow& window)
{
    if (auto* view = qobject_cast<ComposeWindowView*>(windowOf(&window))) {
        view->refresh();
    }
}

void QtFrontend::composeClosed(messaging::ComposeWindow& window)
{
    close(&window);
}

void QtFrontend::openAddressBook(messaging::ComposeWindow& window)
{
    // The entry goes back only to the compose window that asked, while it is still open.
    const QPointer<SkinDialog> asker = windowOf(&window);
    openAddressBookWindow(
        app::BookKind::Users,
        [this, &window, asker](const std::string& nick, const std::string& workstation, const std::string&) {
            // Two checks are needed. A null asker means the window was deleted, while a mismatch
            // means it was closed but not yet deleted, or that another window now stands under the
            // same address. The reference to the compose window is used only after both pass.
            if (asker != nullptr && windowOf(&window) == asker.data()) {
                window.addressBookEntry(nick, workstation);
            }
        });
}

// ---------------------------------------------------------------- relay

void QtFrontend::ovixDialogOpened(relay::OvixConnectDialog& dialog)
{
    // Opening the same dialog again brings the existing window forward, so what the user has typed
    // stays, whereas open() would replace it.
    if (SkinDialog* shown = windowOf(&dialog)) {
        shown->raise();
        shown->activateWindow();
        return;
    }
    if (m_program != nullptr) {
        // The server list fills the dialog that asked and connects at once.
        m_program->relay().openAddressBook = [this](relay::OvixConnectDialog& asking) {
            const QPointer<SkinDialog> asker = windowOf(&asking);
            openAddressBookWindow(app::BookKind::Servers,
                                  [this, &asking, asker](const std::string& server, const std::string& proxy,
                                                         const std::string& ports) {
                                      // The same double check as in openAddressBook(): a server
                                      // picked after the dialog has closed is dropped and the
                                      // dialog reference is not used.
                                      if (asker != nullptr && windowOf(&asking) == asker.data()) {
                                          asking.fillFromServerList(server, proxy, ports, true);
                                      }
                                  });
        };
    }
    open(&dialog, new OvixDialog(dialog, parentWindow()));
}

void QtFrontend::ovixDialogClosed(relay::OvixConnectDialog& dialog)
{
    close(&dialog);
}

// ---------------------------------------------------------------- icons

void QtFrontend::showProgramIcon(app::ProgramIcon icon)
{
    m_tray.showProgramIcon(icon);
}

void QtFrontend::showFilesIcon(app::FilesIcon icon)
{
    m_tray.showFilesIcon(icon);
}

void QtFrontend::beep()
{
    QApplication::beep();
}

} // namespace veskar::ui
