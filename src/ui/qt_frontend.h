#pragma once

#include "app/address_book.h"
#include "app/frontend.h"
#include "core/serial.h"
#include "core/settings.h"
#include "ui/chattext/line_store.h"

#include <QPointer>
#include <QStringList>
#include <map>
#include <memory>
#include <set>
#include <vector>

class QWidget;

namespace veskar::app {
class Program;
}

namespace veskar::ui {

class ChatWindow;
class AddressBookWindow;
class MainWindow;
class NetworkTree;
class Notifier;
class SkinDialog;
class TrayIcons;
class UserInfoWindow;

// The desktop's side of the program: every operation of the front-end contract, carried out with
// the main window, the notification-area icons and the program's dialogs. Dialog windows are
// bound to their models by the model's address only from "opened" to "closed".
class QtFrontend final : public app::Frontend {
public:
    QtFrontend(TrayIcons& tray, Notifier& notifier);
    ~QtFrontend() override;
    QtFrontend(const QtFrontend&) = delete;
    QtFrontend& operator=(const QtFrontend&) = delete;

    // The program and its main window, once both exist; the front end is built before them.
    void attach(app::Program& program, MainWindow& window);
    void detach();

    // The line store a room's panel shows: the first (made when first asked for), or the second of
    // a main room shown in its own window (nullptr while it has none).
    chattext::LineStore* storeOf(core::Serial room, bool second);
    // The texts in a room's first store, oldest first (for tests).
    QStringList linesOf(core::Serial room) const;
    // The open dialog window of a model, if any (for tests).
    SkinDialog* windowOf(const void* model) const;
    std::size_t openWindowCount() const;

    // core::ChatViews
    void showLine(core::Room& room, core::LineKind kind, std::string_view text) override;
    void clearLines(core::Room& room) override;
    void messageBox(std::string_view text) override;
    void confirmCloseOvixNetwork(core::Network& network) override;
    void promptText(std::string_view prompt, std::function<void(std::string)> done) override;
    void showRoom(core::Room& room) override;
    bool isInForeground(const core::Room& room) const override;
    void closeRoom(core::Room& room) override;
    bool otherProgramInForeground() const override;
    void userInfoReply(core::Port& port, const core::UserId& user, int part,
                       const std::vector<std::string>& fields) override;
    void networkRenamed(core::Network& network) override;

    // core::ModelListener
    void networkAdded(core::Network& network) override;
    void networkRemoved(core::Network& network) override;
    void portAdded(core::Port& port) override;
    void portRemoved(core::Port& port) override;
    void userAdded(core::PeerUser& user) override;
    void userChanged(core::PeerUser& user) override;
    void userRemoved(core::PeerUser& user) override;
    void roomAdded(core::Room& room) override;
    void roomChanged(core::Room& room) override;
    void roomRemoved(core::Room& room) override;
    void memberAdded(core::Room& room, core::PeerUser& user) override;
    void memberChanged(core::Room& room, core::PeerUser& user) override;
    void memberRemoved(core::Room& room, core::PeerUser& user) override;

    // A main room in a window of its own (the main window's detach button).
    void detachRoom(core::Room& room);
    // The window of a room (a main room: its own window), if open.
    ChatWindow* chatWindowOf(core::Serial room) const;
    // Writes "RoomWindowOptions"; the host connects it to the configuration store.
    std::function<void(const core::Settings&)> saveChatWindowOptions;

    // permissions::PermissionViews
    void queryOpened(permissions::QueryDialog& dialog) override;
    void queryClosed(permissions::QueryDialog& dialog) override;
    void passwordPromptOpened(permissions::PasswordPrompt& prompt) override;
    void passwordPromptClosed(permissions::PasswordPrompt& prompt) override;
    void roomRightsOpened(permissions::RoomRightsPicker& picker) override;
    void roomRightsClosed(permissions::RoomRightsPicker& picker) override;

    // files::FileViews
    void progressOpened(files::ProgressWindow& window) override;
    void progressChanged(files::ProgressWindow& window) override;
    void progressRaised(files::ProgressWindow& window) override;
    void progressClosed(files::ProgressWindow& window) override;
    void askKeepPartialFile(std::string_view text, std::function<void(bool keep)> answer) override;
    void chooseFilesToSend(std::string_view title,
                           std::function<void(std::vector<std::string> paths)> chosen) override;
    void remoteFolderOpened(files::RemoteFolderWindow& window) override;
    void remoteFolderChanged(files::RemoteFolderWindow& window) override;
    void remoteFolderClosed(files::RemoteFolderWindow& window) override;

    // messaging::MessageViews
    void questionOpened(messaging::QuestionBox& box) override;
    void questionClosed(messaging::QuestionBox& box) override;
    void messagesWindowChanged(messaging::MessagesWindow& window, bool toFront) override;
    void showMessagesIcon(bool shown) override;
    void composeOpened(messaging::ComposeWindow& window) override;
    void composeChanged(messaging::ComposeWindow& window) override;
    void composeClosed(messaging::ComposeWindow& window) override;
    void openAddressBook(messaging::ComposeWindow& window) override;

    // relay::RelayViews
    void ovixDialogOpened(relay::OvixConnectDialog& dialog) override;
    void ovixDialogClosed(relay::OvixConnectDialog& dialog) override;
    // The Ovix server's connection events: a line in the chat shown in the main window.
    void relayConnectionEvent(std::string_view text) override;

    // app::Frontend
    void showProgramIcon(app::ProgramIcon icon) override;
    void showFilesIcon(app::FilesIcon icon) override;
    void beep() override;

private:
    QWidget* parentWindow() const;
    // Shows a model's window and keeps it until the model closes.
    void open(const void* model, SkinDialog* window);
    void close(const void* model);
    // An address book in the given mode; a confirmed entry goes to the opener, if any.
    AddressBookWindow* openAddressBookWindow(app::BookKind kind, app::AddressBook::Opener opener);
    // A pop-up while the program's windows are hidden also goes to the desktop's notifications.
    void notifyIfHidden(const QString& summary, const QString& body);
    ChatWindow* openChatWindow(core::Room& room);
    void closeChatWindow(core::Serial room);
    // Every network tree: the main window's and those of the chat windows' panels.
    std::vector<NetworkTree*> trees() const;
    // Every chat panel showing something, for redraws after a change of rights or away.
    void refreshPanels();

    TrayIcons& m_tray;
    Notifier& m_notifier;
    app::Program* m_program = nullptr;
    MainWindow* m_main = nullptr;
    struct RoomStores {
        std::unique_ptr<chattext::LineStore> first;
        std::unique_ptr<chattext::LineStore> second;
    };
    std::map<core::Serial, RoomStores> m_stores;
    std::map<const void*, QPointer<SkinDialog>> m_windows;
    // The windows of rooms and private chats, and of main rooms shown on their own.
    std::map<core::Serial, QPointer<ChatWindow>> m_chatWindows;
    // The user-information windows open now, each bound to the user it shows.
    std::vector<QPointer<UserInfoWindow>> m_userInfo;
    // Rooms shown while the program was hidden: their next line goes to the notifications.
    std::set<core::Serial> m_noticeDue;
};

} // namespace veskar::ui
