#pragma once

#include "app/address_book_model.h"
#include "app/frontend.h"
#include "core/presentation_model.h"
#include "core/serial.h"
#include "core/settings.h"
#include "ui/chattext/line_store.h"
#include "ui/lists/network_model.h"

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
class Notifier;
class ProgramDialog;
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
    // The program starts without showing its window (/HIDE): the user is away from the start.
    // Otherwise nothing is notified until one of the program's windows was first in front, so the
    // boxes of a start in view do not come twice.
    void startHidden() { m_started = true; }
    // Whether the user is away from the program: its main window hidden or minimised, or none of its
    // windows in front (once the program was in front at all).
    bool userAway() const;

    // The networks, ports, rooms and users every list of the desktop shows.
    NetworkModel& networkModel() { return m_network; }

    // The line store a room's panel shows: the first (made when first asked for), or the second of
    // a main room shown in its own window (nullptr while it has none).
    chattext::LineStore* storeOf(core::Serial room, bool second);
    // The texts in a room's first store, oldest first (for tests).
    QStringList linesOf(core::Serial room) const;
    // The window that shows a model, if any.
    ProgramDialog* windowOf(const core::PresentationModel& model) const;

    // core::ChatViews
    void showLine(core::Room& room, core::LineKind kind, std::string_view text) override;
    void showTaggedLine(core::Room& room, core::LineTag tag, core::LineKind kind,
                        std::string_view text) override;
    void replaceLine(core::Room& room, core::LineTag replaced, core::LineKind kind,
                     std::string_view text) override;
    void clearLines(core::Room& room) override;
    void callAttention(const core::Attention& attention) override;
    void messageBox(std::string_view text) override;
    void confirmCloseOvixNetwork(core::Network& network) override;
    void promptText(std::string_view prompt, std::function<void(std::string)> done) override;
    void showRoom(core::Room& room) override;
    bool isInForeground(const core::Room& room) const override;
    void closeRoom(core::Room& room) override;
    bool otherProgramInForeground() const override;
    void userInfoReply(core::Port& port, const core::UserId& user, int part,
                       const std::vector<std::string>& fields) override;
    void networkChanged(core::Network& network) override;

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

    // Windows on models: one per model; opening a shown model brings its window forward.
    void open(core::ShownModel model) override;
    void askKeepPartialFile(std::string_view text, std::function<void(bool keep)> answer) override;
    void chooseFilesToSend(std::string_view title,
                           std::function<void(std::vector<std::string> paths)> chosen) override;
    void showMessagesIcon(bool shown) override;
    void openAddressBook(messaging::ComposeModel& compose) override;
    // The Ovix server's connection events: a line in the chat shown in the main window.
    void relayConnectionEvent(std::string_view text) override;
    void openServerList(relay::OvixConnectModel& dialog) override;

    // app::Frontend
    void showProgramIcon(app::ProgramIcon icon) override;
    void showFilesIcon(app::FilesIcon icon) override;
    void beep() override;

private:
    QWidget* parentWindow() const;
    // The window of each kind of model: one definition per kind in the .cpp; a kind without one
    // does not link.
    template <class Model> ProgramDialog* windowFor(Model& model);
    void closeOvixQuestion(core::Serial network);
    // An address book in the given mode; a confirmed entry goes to the opener, if any.
    AddressBookWindow* openAddressBookWindow(app::BookKind kind, app::AddressBookModel::Opener opener);
    // A pop-up while the user is away also goes to the desktop's notifications; clicking it brings
    // the pop-up forward.
    void notifyIfAway(const QString& summary, const QString& body, QWidget* popUp);
    // What answering a notification opens.
    void openAttended(const core::Attention& attention);
    ChatWindow* openChatWindow(core::Room& room);
    void closeChatWindow(core::Serial room);

    NetworkModel m_network;
    TrayIcons& m_tray;
    Notifier& m_notifier;
    app::Program* m_program = nullptr;
    MainWindow* m_main = nullptr;
    struct RoomStores {
        std::unique_ptr<chattext::LineStore> first;
        std::unique_ptr<chattext::LineStore> second;
    };
    std::map<core::Serial, RoomStores> m_stores;
    // Where each tagged line went, in the room's first and second store, until it is replaced.
    struct TaggedLine {
        core::Serial room = 0;
        chattext::LineMark first;
        chattext::LineMark second;
    };
    std::map<core::LineTag, TaggedLine> m_taggedLines;
    // The open "close the Ovix network?" question of each network.
    std::map<core::Serial, QPointer<ProgramDialog>> m_ovixQuestions;
    // The windows of rooms and private chats, and of main rooms shown on their own.
    std::map<core::Serial, QPointer<ChatWindow>> m_chatWindows;
    // The user-information windows open now, each bound to the user it shows.
    std::vector<QPointer<UserInfoWindow>> m_userInfo;
    bool m_started = false;
};

} // namespace veskar::ui
