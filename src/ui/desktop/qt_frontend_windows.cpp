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
#include "ui/desktop/qt_frontend.h"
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

// The desktop front end's windows on models, its questions and the address books dialogs ask
// for.
namespace veskar::ui {

namespace {

// The window that shows a model already, if any.
ProgramDialog* windowShowing(const core::PresentationModel& model)
{
    // A model's views need not be windows, so the cast picks out the first that is a ProgramDialog
    // and skips the others.
    for (core::ModelView* view : model.views()) {
        if (auto* window = dynamic_cast<ProgramDialog*>(view)) {
            return window;
        }
    }
    return nullptr;
}

} // namespace

// The kinds of model the desktop shows, each in a window of its own.
template <> ProgramDialog* QtFrontend::windowFor(permissions::QueryModel& model);
// These declarations must stand before open(), whose lambda uses windowFor() for each kind of
// model. A specialization has to be declared before the first use that would instantiate the
// template.
template <> ProgramDialog* QtFrontend::windowFor(permissions::PasswordPromptModel& model);
template <> ProgramDialog* QtFrontend::windowFor(permissions::RoomRightsModel& model);
template <> ProgramDialog* QtFrontend::windowFor(files::ProgressModel& model);
template <> ProgramDialog* QtFrontend::windowFor(files::RemoteFolderModel& model);
template <> ProgramDialog* QtFrontend::windowFor(messaging::QuestionModel& model);
template <> ProgramDialog* QtFrontend::windowFor(messaging::MessagesModel& model);
template <> ProgramDialog* QtFrontend::windowFor(messaging::ComposeModel& model);
template <> ProgramDialog* QtFrontend::windowFor(relay::OvixConnectModel& model);

void QtFrontend::open(core::ShownModel shown)
{
    // The lambda is compiled once for each pointer type the variant can hold, so a new kind of
    // model needs its own windowFor() specialization.
    std::visit(
        [this](auto* model) {
            // A model already on show returns from here without reaching windowFor(), so the
            // notification some kinds send there is not repeated.
            if (ProgramDialog* open = windowShowing(*model)) {
                open->showNormal();
                open->raise();
                open->activateWindow();
                return;
            }
            ProgramDialog* window = windowFor(*model);
            window->show();
            window->raise();
        },
        shown);
}

ProgramDialog* QtFrontend::windowOf(const core::PresentationModel& model) const
{
    return windowShowing(model);
}

template <> ProgramDialog* QtFrontend::windowFor(permissions::QueryModel& model)
{
    auto* dialog = new QueryDialog(model, parentWindow());
    notifyIfAway(QString::fromLatin1(alertCaption), shownText(model.text()), dialog);
    return dialog;
}

template <> ProgramDialog* QtFrontend::windowFor(permissions::PasswordPromptModel& model)
{
    auto* dialog = new PromptDialog(
        shownText(model.text()), PromptDialog::Mode::Masked,
        [&model](const QString& text) {
            model.setPassword(typedText(text));
            model.ok();
        },
        parentWindow());
    dialog->setCancelled([&model] { model.cancel(); });
    dialog->showModel(model);
    return dialog;
}

template <> ProgramDialog* QtFrontend::windowFor(permissions::RoomRightsModel& model)
{
    return new RoomRightsDialog(model, parentWindow());
}

template <> ProgramDialog* QtFrontend::windowFor(files::ProgressModel& model)
{
    // No parent is passed here, unlike for the query and question boxes, so the window is not made
    // a child of the main window.
    return new ProgressWindow(model);
}

template <> ProgramDialog* QtFrontend::windowFor(files::RemoteFolderModel& model)
{
    return new RemoteFolderWindow(model);
}

template <> ProgramDialog* QtFrontend::windowFor(messaging::QuestionModel& model)
{
    auto* window = new QuestionBoxWindow(
        shownText(model.text()),
        [&model](QuestionBoxWindow::Answer answer) {
            switch (answer) {
            case QuestionBoxWindow::Answer::Yes:
                model.yes();
                break;
            case QuestionBoxWindow::Answer::No:
                model.no();
                break;
            case QuestionBoxWindow::Answer::Closed:
                model.close();
                break;
            }
        },
        parentWindow());
    window->showModel(model);
    notifyIfAway(QString::fromLatin1(alertCaption), shownText(model.text()), window);
    return window;
}

template <> ProgramDialog* QtFrontend::windowFor(messaging::MessagesModel& model)
{
    return new MessagesWindow(model);
}

template <> ProgramDialog* QtFrontend::windowFor(messaging::ComposeModel& model)
{
    return new ComposeWindow(model);
}

template <> ProgramDialog* QtFrontend::windowFor(relay::OvixConnectModel& model)
{
    return new OvixConnectDialog(model, parentWindow());
}

void QtFrontend::askKeepPartialFile(std::string_view text, std::function<void(bool keep)> answer)
{
    // The box answers once and goes; "&No" or closing it deletes the partial file.
    auto* box = new QuestionBoxWindow(shownText(text), {}, parentWindow());
    box->setAnswered([box, answer = std::move(answer)](QuestionBoxWindow::Answer given) {
        box->closeLater();
        answer(given == QuestionBoxWindow::Answer::Yes);
    });
    box->show();
    notifyIfAway(QString::fromLatin1(alertCaption), shownText(text), box);
}

void QtFrontend::chooseFilesToSend(std::string_view title,
                                   std::function<void(std::vector<std::string> paths)> chosen)
{
    auto* dialog = new QFileDialog(parentWindow(), QString::fromStdString(std::string(title)));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    // The dialog frees itself, and with it the stored callback, once it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // filesSelected is emitted only when the user accepts, so after a cancel the callback is never
    // called.
    QObject::connect(
        dialog, &QFileDialog::filesSelected, dialog, [chosen = std::move(chosen)](const QStringList& files) {
            std::vector<std::string> paths;
            for (const QString& file : files) {
                paths.push_back(file.toStdString()); // local paths stay as the file system spells them
            }
            chosen(std::move(paths));
        });
    // Returns at once; the chosen paths arrive through the signal.
    dialog->open();
}

void QtFrontend::showMessagesIcon(bool shown)
{
    m_tray.showMessagesIcon(shown);
}

void QtFrontend::openAddressBook(messaging::ComposeModel& compose)
{
    // The entry goes back only to the compose window that asked, while it is still open.
    const QPointer<ProgramDialog> asker = windowOf(compose);
    openAddressBookWindow(
        app::BookKind::Users,
        [this, &compose, asker](const std::string& nick, const std::string& workstation, const std::string&) {
            // The pointer is tested first, so the model is not touched once the asking window has
            // been destroyed. The second test drops the entry if that window no longer shows this
            // model. If no window showed it when the book was opened, the pointer is null from the
            // start and the entry is dropped too.
            if (asker != nullptr && windowOf(compose) == asker.data()) {
                compose.addressBookEntry(nick, workstation);
            }
        });
}

void QtFrontend::openServerList(relay::OvixConnectModel& dialog)
{
    // The server list fills the dialog that asked and connects at once.
    const QPointer<ProgramDialog> asker = windowOf(dialog);
    openAddressBookWindow(app::BookKind::Servers,
                          [this, &dialog, asker](const std::string& server, const std::string& proxy,
                                                 const std::string& ports) {
                              // The same two tests in the same order as in openAddressBook(),
                              // since this book can also outlast the dialog that asked for it.
                              if (asker != nullptr && windowOf(dialog) == asker.data()) {
                                  dialog.fillFromServerList(server, proxy, ports, true);
                              }
                          });
}

void QtFrontend::relayConnectionEvent(std::string_view text)
{
    // A system line in the room the main window shows, as the console prints it.
    if (m_main != nullptr) {
        // With no room on show the event is dropped.
        if (core::Room* room = m_main->shownRoom()) {
            // Written straight to the first store and not through showLine(), so a detached window
            // of the same room does not get the line and a waiting notice is not used up. The text
            // "connected" would appear as "(ovix) connected".
            storeOf(room->serial(), false)->append(core::LineKind::System, "(ovix) " + std::string(text));
        }
    }
}

} // namespace veskar::ui
