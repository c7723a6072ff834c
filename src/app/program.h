#pragma once

#include "app/address_book_model.h"
#include "app/chat_history.h"
#include "app/chat_log.h"
#include "app/frontend.h"
#include "app/notify_state.h"
#include "app/sound_events.h"
#include "chat/rooms.h"
#include "commands/command_parser.h"
#include "core/chat_feed.h"
#include "core/dispatcher.h"
#include "core/lan_transports.h"
#include "core/log_sink.h"
#include "core/networks.h"
#include "core/own_identity.h"
#include "core/presence.h"
#include "core/settings.h"
#include "files/file_services.h"
#include "messaging/messaging.h"
#include "permissions/request_sender.h"
#include "permissions/requests.h"
#include "platform/event_loop.h"
#include "platform/host_info.h"
#include "platform/net.h"
#include "relay/relay_config.h"
#include "relay/relay_service.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::platform {
class SoundPlayer;
}

namespace veskar::app {

// The program: the one place that builds every service, hands each the narrow interfaces it uses,
// installs each packet handler once and says who serves whom. Both front ends and the tests build
// one; it takes its loop, network stack, host facts, sound player and front end from outside, so
// the same program runs on real sockets and in the simulated world.
//
// It is also the model's listener: model changes go to the rooms that keep state about them and
// then to the front end.
class Program final : private core::ModelListener,
                      private core::ChatFeed::Outputs,
                      private core::Presence::PortServices,
                      private core::LogSink,
                      private chat::Rooms::InstantMessages,
                      private files::FileServices::DownloadsObserver {
public:
    struct Platform {
        platform::EventLoop& loop;
        platform::NetStack& net;
        platform::HostInfo& host;
        platform::SoundPlayer& sound;
        Frontend& frontend;
        // A second reader of every chat-log line ("description: text" for a chat's lines), for a
        // front end that shows the log and for tests; may be none.
        core::LogSink* logTap = nullptr;
        // Told when a port numbered 0 to 99 opened or is about to close (not while shutting
        // down), for whoever remembers the open ports for the next start; may be empty.
        std::function<void()> portsChanged = {};
    };

    Program(Platform platform, core::Settings settings, relay::RelayConfig relayConfig = {});
    ~Program() override;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Starts the relay listener, opens the LAN with its port 255 and starts the keep-alives.
    void start();
    // Stops the keep-alives, closes every network (a port holding stored messages hands them over
    // first), lets what this instance sent to itself be dispatched, then lets the relay's
    // connections finish; done runs when all that is over. Nothing waits inside: the loop keeps
    // running meanwhile.
    void shutdown(std::function<void()> done = {});
    bool shuttingDown() const { return m_shuttingDown; }
    // Creates a network and opens its port 255.
    core::Network& joinNetwork(core::NetworkKind kind);

    platform::EventLoop& loop() const { return m_platform.loop; }
    platform::NetStack& net() const { return m_platform.net; }
    platform::HostInfo& host() const { return m_platform.host; }
    Frontend& frontend() const { return m_platform.frontend; }

    core::Settings& settings() { return m_settings; }
    core::OwnIdentity& own() { return m_own; }
    core::LanTransports& transports() { return *m_transports; }
    core::Dispatcher& dispatcher() { return m_dispatcher; }
    core::Networks& networks() { return m_networks; }
    const core::Networks& networks() const { return m_networks; }
    core::ChatFeed& feed() { return m_feed; }
    core::Presence& presence() { return m_presence; }
    permissions::RequestSender& requestSender() { return m_requestSender; }
    permissions::Requests& requests() { return *m_requests; }
    chat::Rooms& rooms() { return m_rooms; }
    files::FileServices& files() { return *m_files; }
    messaging::Messaging& messaging() { return *m_messaging; }
    relay::RelayService& relay() { return *m_relay; }
    // Every line typed into a room goes through here.
    commands::CommandParser& commands() { return m_commands; }
    ChatLog& chatLog() { return m_chatLog; }
    // The users address book and the Ovix server list, shared by every dialog open on them.
    AddressBooks& addressBooks() { return m_addressBooks; }
    NotifyState& notifyState() { return m_notify; }

    // Shorthands of the network registry.
    core::Network* lan() const { return m_networks.lan(); }
    core::Port* findPort(core::Serial network, core::Serial port) const
    {
        return m_networks.findPort(network, port);
    }
    core::Room* findRoom(core::Serial network, core::Serial port, core::Serial room) const
    {
        return m_networks.findRoom(network, port, room);
    }

    static constexpr std::string_view historyStartText = "--- Earlier in this chat ---";
    static constexpr std::string_view historyEndText = "--- End of earlier lines ---";

    // Written to the chat log when it is open.
    void logLine(const std::string& text) override;

private:
    // core::ModelListener
    void networkAdded(core::Network& n) override { frontend().networkAdded(n); }
    void networkRemoved(core::Network& n) override { frontend().networkRemoved(n); }
    void networkChanged(core::Network& n) override { frontend().networkChanged(n); }
    void portAdded(core::Port& p) override;
    void portRemoved(core::Port& p) override;
    void userAdded(core::PeerUser& u) override
    {
        frontend().userAdded(u);
        m_rooms.userAdded(u);
    }
    void userChanged(core::PeerUser& u) override;
    void userRemoved(core::PeerUser& u) override { frontend().userRemoved(u); }
    void roomAdded(core::Room& r) override { frontend().roomAdded(r); }
    void roomChanged(core::Room& r) override { frontend().roomChanged(r); }
    void roomRemoved(core::Room& r) override;
    void memberAdded(core::Room& r, core::PeerUser& u) override { frontend().memberAdded(r, u); }
    void memberChanged(core::Room& r, core::PeerUser& u) override { frontend().memberChanged(r, u); }
    void memberRemoved(core::Room& r, core::PeerUser& u) override
    {
        m_rooms.memberRemoved(r, u);
        frontend().memberRemoved(r, u);
    }
    void userLine(core::Room& r, const core::PeerUser* u, std::string_view text) override;

    // core::ChatFeed::Outputs
    void playSound(std::string_view eventName) override { m_sounds.playSound(eventName); }
    void logChatLine(const std::string& chatDescription, const std::string& text) override;
    void unreadChanged(core::Serial room, std::uint32_t unreadCount) override;
    void chatLineShown(const core::Room& room, core::LineKind kind, const std::string& text) override;
    void windowOpened(core::Room& room) override { showHistory(room); }
    // The chat's kept lines, between a line that says they are history and one that ends them.
    void showHistory(core::Room& room);

    // core::Presence::PortServices
    bool admissionRequest(core::Port& port, const core::Packet& announce) override;
    void loadStoredMessages(core::Port& port) override { m_messaging->loadStore(port); }
    void deliverStoredMessages(core::Port& port) override { m_messaging->tryDeliveries(port); }
    bool handOverStoredMessages(core::Port& port, bool forced, std::string_view reason) override
    {
        return m_messaging->handOverStoredMessages(port, forced, reason);
    }

    // chat::Rooms::InstantMessages
    void sendMessage(core::Port& port, const core::PeerUser& to, const std::string& subject,
                     const std::string& text, bool wantsReceipt) override;
    void openCompose(core::Port& port, const core::PeerUser* to) override;
    void messageArrived(core::Port& port, const core::PeerUser& from, const std::string& subject,
                        const std::string& text, bool wantsReceipt) override;

    // files::FileServices::DownloadsObserver
    void downloadsChanged() override { m_notify.refreshFilesIcon(m_settings.downloadsDirectory); }

    void tellPortsChanged(const core::Port& port);
    void closeNextNetwork(std::function<void()> done);
    void drainLoopback(std::function<void()> done);

    Platform m_platform;
    core::Settings m_settings;
    core::OwnIdentity m_own;
    core::Dispatcher m_dispatcher;
    SoundEvents m_sounds;
    NotifyState m_notify;
    ChatLog m_chatLog;
    ChatHistory m_history;
    AddressBooks m_addressBooks;
    std::unique_ptr<core::LanTransports> m_transports;
    core::Networks m_networks;
    core::ChatFeed m_feed;
    permissions::RequestSender m_requestSender;
    core::Presence m_presence;
    std::shared_ptr<permissions::Requests> m_requests;
    chat::Rooms m_rooms;
    std::shared_ptr<files::FileServices> m_files;
    std::unique_ptr<messaging::Messaging> m_messaging;
    std::unique_ptr<relay::RelayService> m_relay;
    commands::CommandParser m_commands;
    platform::TimerId m_presenceTimer = 0;
    bool m_shuttingDown = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace veskar::app
