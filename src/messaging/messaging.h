#pragma once

#include "core/large_packet.h"
#include "core/packet.h"
#include "core/serial.h"
#include "core/user_id.h"
#include "messaging/compose_model.h"
#include "messaging/message_views.h"
#include "messaging/messages_model.h"
#include "messaging/question_model.h"
#include "messaging/store_file.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::platform {
class EventLoop;
class HostInfo;
} // namespace veskar::platform

namespace veskar::chat {
class Rooms;
}

namespace veskar::files {
class FileServices;
}

namespace veskar::core {
class Dispatcher;
class ChatFeed;
class ChatViews;
class LogSink;
class Networks;
class Presence;
struct OwnIdentity;
struct Settings;
class Port;
class Room;
struct PeerUser;
} // namespace veskar::core

namespace veskar::files {
class ShellRunner;
}

namespace veskar::permissions {
struct PendingRequest;
class Requests;
} // namespace veskar::permissions

namespace veskar::permissions {
class RequestSender;
struct RequestActions;
} // namespace veskar::permissions

namespace veskar::messaging {

// Alerts, instant and delayed messages, the port's messaging server and its store file, the
// program's yes/no boxes, and the models of the messages window and the compose windows.
class Messaging {
public:
    static constexpr std::string_view contactingServerText = "Contacting messaging server...";
    static constexpr std::string_view alertSoundEvent = "VskAlert";
    static constexpr std::string_view messageSoundEvent = "VskMessage";
    static constexpr std::string_view receiptSubjectPrefix = "Rcpt: ";
    static constexpr std::string_view receiptTextMiddle = " received your message on ";
    static constexpr std::string_view errorExecutingText = ": Error executing file";
    // A server keeps a message this many whole days; a day later it is dropped.
    static constexpr std::uint32_t keepDaysMax = 30;
    static constexpr std::uint32_t secondsPerDay = 86400;
    // Messages one port's server holds at most; a flood of made-up ones must not grow without end.
    static constexpr std::size_t storedMessagesMax = 4096;
    // Yes/no boxes open at once.
    static constexpr std::size_t openQuestionsMax = 32;
    // Compose windows open at once.
    static constexpr std::size_t openComposersMax = 32;

    struct Uses {
        platform::EventLoop& loop;
        platform::HostInfo& host;
        const core::Settings& settings;
        const core::OwnIdentity& own;
        core::Networks& networks;
        core::Presence& presence;
        core::ChatFeed& feed;
        core::ChatViews& chatView;
        MessageViews& view;
        core::LogSink& log;
        permissions::RequestSender& requestSender;
        chat::Rooms& rooms;
        files::FileServices& files;
    };
    explicit Messaging(Uses uses);
    ~Messaging();
    Messaging(const Messaging&) = delete;
    Messaging& operator=(const Messaging&) = delete;

    // What the message windows reach through their owner.
    const Uses& uses() const { return m_uses; }

    // --- alerts ---
    // An Alert to the user with the room's key; text may be empty.
    void sendAlert(core::Port& port, const core::PeerUser& user, const core::Room& room,
                   std::string_view text);
    void onAlert(core::Port& port, const core::Packet& packet);
    // Puts the alert and delayed-message handlers into the dispatcher and fills in what granted
    // and timed-out hand-overs of stored messages lead to.
    void install(core::Dispatcher& dispatcher, permissions::RequestActions& actions);

    // --- messages ---
    // To the user of that nick and workstation (either empty matches any): directly when present,
    // otherwise through the port's messaging server.
    void sendMessage(core::Port& port, std::string_view nick, std::string_view workstation,
                     std::string_view subject, std::string_view text, bool wantsReceipt);
    // An InstantMessage to a present user: one packet, or a large packet when long.
    void sendInstantMessage(core::Port& port, const core::PeerUser& to, std::string_view subject,
                            std::string_view text, bool wantsReceipt);
    // An instant message arrived from a present user (the rooms check the sender and the receipt
    // notice goes back from there).
    void instantMessageArrived(core::Port& port, const core::PeerUser& from, const std::string& subject,
                               const std::string& text, bool wantsReceipt);
    // A rebuilt type-30 large packet; kept only while this instance is the port's server.
    void onDelayedMessageStore(core::Port& port, const core::LargePacket& packet);
    // A rebuilt type-31 large packet: a delayed message for this user.
    void onDelayedMessageDelivery(core::Port& port, const core::LargePacket& packet);
    // Delivers every stored message whose addressee is present, drops the expired ones; true
    // when any went (the store file follows then).
    bool tryDeliveries(core::Port& port);
    std::size_t storedCount(const core::Port& port) const;

    // --- leaving a port while holding messages ---
    // Starts the hand-over when the port holds messages; true when the port closes later.
    bool handOverStoredMessages(core::Port& port, bool forced, std::string_view reason);
    // A server took them (kind 32 granted): every message goes to it, then the port closes.
    void handOverTo(core::Port& port, const core::UserId& server, const permissions::PendingRequest& record);
    // No server answered: the messages go to the store file, then the port closes.
    void storeAndClose(core::Port& port, const permissions::PendingRequest& record);
    // A LAN port opens: its store file's messages come back; a file that cannot be read whole is
    // set aside and the user told.
    void loadStore(core::Port& port);
    // The store file of a LAN port follows its stored messages: written atomically whenever they
    // change, gone when none are left. A failed write is told once and the messages stay here.
    void persist(core::Port& port);
    std::string storePath(std::uint8_t portNumber) const;
    // Test seam: fails steps of writing the store file.
    WriteFault storeWriteFault;
    // Messages whose store file could not be written, kept for this run.
    std::size_t unsavedCount() const;

    // --- message boxes ---
    void showMessage(std::string_view text);
    // Nothing when too many boxes are open already.
    QuestionModel* askQuestion(std::string text, std::uint16_t code, QuestionModel::Subject subject = {});
    const std::vector<std::unique_ptr<QuestionModel>>& questions() const { return m_questions; }
    void questionAnswered(QuestionModel& box, bool yes);

    // --- windows ---
    MessagesModel& messagesWindow() { return *m_window; }
    // A compose window, with the port and the user preselected when given.
    ComposeModel* composeTo(core::Port* port, const core::PeerUser* user,
                            std::optional<std::string> subject = {});
    // A compose window for a reply; without the port (it has closed) the nick and workstation are
    // filled in for a delayed message.
    ComposeModel* composeReply(core::Port* port, const std::string& nick, const std::string& workstation,
                               const std::string& subject);
    const std::vector<std::unique_ptr<ComposeModel>>& composers() const { return m_composers; }
    void composeClosed(ComposeModel& window);
    // The arrival time in the system's date-and-time format.
    std::string arrivalText() const { return localDateTime(); }

    // Test seams with working defaults.
    // Opens a local file the way the desktop would; false when nothing could be started. The
    // default starts it through the desktop's handler.
    std::function<bool(const std::string& localPath)> openFile;
    // The arrival time in the system's date-and-time format; the default reads the loop's clock.
    std::function<std::string()> arrivalTime;

private:
    void deliver(core::Port& port, core::LargePacket& packet, const core::PeerUser& to);
    void finishClose(core::Port& port, const permissions::PendingRequest& record);
    void playSound(std::string_view name);
    std::string localDateTime() const;

    Uses m_uses;
    std::unique_ptr<MessagesModel> m_window;
    std::vector<std::unique_ptr<ComposeModel>> m_composers;
    std::vector<std::unique_ptr<QuestionModel>> m_questions;
    std::unique_ptr<files::ShellRunner> m_runner;
    // By port number: messages a failed store-file write would otherwise have lost.
    std::map<std::uint8_t, std::vector<StoredMessage>> m_unsaved;
};

} // namespace veskar::messaging
