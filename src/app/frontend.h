#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/user_id.h"

#include "app/notify_icons.h"
#include "core/model_listener.h"

namespace veskar::files {
class ProgressWindow;
class RemoteFolderWindow;
}  // namespace veskar::files

namespace veskar::messaging {
class ComposeWindow;
class MessagesWindow;
class QuestionBox;
}  // namespace veskar::messaging

namespace veskar::permissions {
class PasswordPrompt;
class QueryDialog;
class RoomRightsPicker;
}  // namespace veskar::permissions

namespace veskar::relay {
class OvixConnectDialog;
}

namespace veskar::app {

// How a chat line is drawn: own text, others' text and notices, system lines.
enum class LineKind : std::uint8_t { Own = 4, Others = 8, System = 16 };

// Everything the core shows to or asks of the user goes through this interface. The Qt front end
// and the console front end implement it; tests use a recording fake. The model's changes arrive
// through the ModelListener operations so the trees and chat windows follow the model.
class Frontend : public core::ModelListener {
public:
    // A line in a room's chat view.
    virtual void showLine(core::Room& room, LineKind kind, std::string_view text) = 0;
    // The program's OK box, captioned "Veskar alert".
    virtual void messageBox(std::string_view text) = 0;
    // Asks "Closing this Ovix port will close entire network. Proceed anyway?"; a yes closes the
    // network's port 255 forced.
    virtual void confirmCloseOvixNetwork(core::Network&) {}
    // The one-line input dialog: a prompt and, when the user enters a text, that text (wire text).
    // Cancelling calls nothing.
    virtual void promptText(std::string_view /*prompt*/, std::function<void(std::string)> /*done*/) {}
    // Opens a room's window, or brings it forward.
    virtual void showRoom(core::Room&) {}
    // Whether the room's window is the foreground window (pop-ups are skipped then).
    virtual bool isInForeground(const core::Room&) const { return false; }
    // Closes the room's windows (the room was left or the user was kicked out of it).
    virtual void closeRoom(core::Room&) {}
    // Whether the foreground window belongs to another program ("PopupWindow" brings a chat up).
    virtual bool otherProgramInForeground() const { return false; }
    // One of the two parts of a user-information reply (part 0: nick, computer, real name, company,
    // e-mail, web page, phone; part 1: address, notes).
    virtual void userInfoReply(core::Port&, const core::UserId&, int /*part*/, const std::vector<std::string>&) {}

    // Modeless permission dialogs. Each model lives until it reports closed; the front end shows it
    // and forwards the user's clicks to it (its allow/deny, ok/cancel). A front end that shows none
    // leaves the requester to its time-out.
    virtual void queryOpened(permissions::QueryDialog&) {}
    virtual void queryClosed(permissions::QueryDialog&) {}
    virtual void passwordPromptOpened(permissions::PasswordPrompt&) {}
    virtual void passwordPromptClosed(permissions::PasswordPrompt&) {}
    virtual void roomRightsOpened(permissions::RoomRightsPicker&) {}
    virtual void roomRightsClosed(permissions::RoomRightsPicker&) {}

    // The program icon's image changed (its tooltip is programIconTip(icon)).
    virtual void showProgramIcon(ProgramIcon /*icon*/) {}
    // The received-files icon changed; FilesIcon::None removes it.
    virtual void showFilesIcon(FilesIcon /*icon*/) {}
    // The simple beep, given when a sound event cannot be played.
    virtual void beep() {}

    // File transfers. A progress window model lives from opened to closed and tells of every
    // change of its texts; the front end's "&Stop" calls its stop().
    virtual void progressOpened(files::ProgressWindow&) {}
    virtual void progressChanged(files::ProgressWindow&) {}
    virtual void progressClosed(files::ProgressWindow&) {}
    // The yes/no box of code 260 after an unfinished reception: keep the partial file for a later
    // resume? "&No" or closing the box answers false (the file is deleted). A front end that
    // cannot ask keeps the file.
    virtual void askKeepPartialFile(std::string_view /*text*/, std::function<void(bool keep)> answer)
    {
        answer(true);
    }
    // The file-open dialog that picks several local files to send (its title given); chosen gets
    // the full local paths after OK. Cancelling calls nothing.
    virtual void chooseFilesToSend(std::string_view /*title*/,
                                   std::function<void(std::vector<std::string> paths)> /*chosen*/)
    {
    }
    // Remote folder windows: opened with the first listing of a user, changed with every later
    // one or a new selection, closed when the model goes. The front end forwards the user's row
    // actions, "up" and closing to the model.
    virtual void remoteFolderOpened(files::RemoteFolderWindow&) {}
    virtual void remoteFolderChanged(files::RemoteFolderWindow&) {}
    virtual void remoteFolderClosed(files::RemoteFolderWindow&) {}

    // The program's yes/no box ("Veskar alert"). The model lives until it reports closed; the
    // front end forwards "&Yes", "&No" or closing the box to it. A front end that shows none
    // leaves it open, so nothing is done on the user's behalf.
    virtual void questionOpened(messaging::QuestionBox&) {}
    virtual void questionClosed(messaging::QuestionBox&) {}

    // The messages window: its list, selection, visibility or pin changed; toFront also asks to
    // bring it to the front.
    virtual void messagesWindowChanged(messaging::MessagesWindow&, bool /*toFront*/) {}
    // The messages icon (identifier 199, tip "Veskar messages"): shown while messages wait.
    virtual void showMessagesIcon(bool /*shown*/) {}
    // Compose windows: each model lives from opened to closed and tells of every change; the
    // front end forwards the user's edits and clicks to it.
    virtual void composeOpened(messaging::ComposeWindow&) {}
    virtual void composeChanged(messaging::ComposeWindow&) {}
    virtual void composeClosed(messaging::ComposeWindow&) {}
    // The users address book, opened from a compose window: a confirmed entry goes back with the
    // window's addressBookEntry(nick, workstation) while the window is still open.
    virtual void openAddressBook(messaging::ComposeWindow&) {}

    // A network's name changed (an Ovix server's welcome names it): trees and network tab follow.
    virtual void networkRenamed(core::Network&) {}
    // The Ovix connection dialog: opened (or asked for again while open: bring it forward), and
    // closed; the model lives until it reports closed.
    virtual void ovixDialogOpened(relay::OvixConnectDialog&) {}
    virtual void ovixDialogClosed(relay::OvixConnectDialog&) {}
};

}  // namespace veskar::app
