#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/frontend.h"
#include "app/settings.h"
#include "commands/command_parser.h"
#include "core/dispatcher.h"
#include "core/lan_transports.h"
#include "core/network.h"
#include "core/own_identity.h"
#include "core/presence.h"
#include "core/rooms.h"
#include "platform/event_loop.h"
#include "platform/host_info.h"
#include "platform/net.h"

namespace veskar::messaging {
class Messaging;
}

namespace veskar::relay {
class RelayService;
}

namespace veskar::app {

// The application core: settings, own identity, the open networks and the registries of the
// transport layer. Everything the program does is reached from here; it takes its loop, network
// stack and host facts from outside so the same core runs on real sockets and in the simulated world.
class AppCore final : public core::ModelListener {
public:
    struct Services {
        platform::EventLoop& loop;
        platform::NetStack& net;
        platform::HostInfo& host;
        Frontend& frontend;
    };

    AppCore(Services services, Settings settings);
    ~AppCore() override;
    AppCore(const AppCore&) = delete;
    AppCore& operator=(const AppCore&) = delete;

    // Opens the start-up networks (the LAN at least, each with its port 255) and starts the
    // presence timer.
    void start();
    // Stops the timer, closes every network while pumping, drains what is looped back.
    void shutdown();
    // Creates a network and opens its port 255.
    core::Network& joinNetwork(core::NetworkKind kind);

    platform::EventLoop& loop() const { return m_services.loop; }
    platform::NetStack& net() const { return m_services.net; }
    platform::HostInfo& host() const { return m_services.host; }
    Frontend& frontend() const { return m_services.frontend; }

    Settings& settings() { return m_settings; }
    core::OwnIdentity& own() { return m_own; }
    core::LanTransports& transports() { return *m_transports; }
    // The packet-type table every port dispatches through; each room installs its handlers.
    core::Dispatcher& dispatcher() { return m_dispatcher; }
    core::Presence& presence() { return m_presence; }
    // Every line typed into a room goes through here.
    commands::CommandParser& commands() { return m_commands; }
    // Rooms, private chats, roles and the chat feed.
    core::Rooms& rooms() { return *m_rooms; }
    // The Ovix relay: links, server and proxy, connection dialog. Exists from start() on.
    relay::RelayService* relay() const { return m_relay.get(); }
    // Alerts, messages, the messaging server, message boxes and the message windows.
    messaging::Messaging& messaging() const { return *m_messaging; }

    // A notice line in a room (the port's main room when no room is concerned); with popup set it
    // is also shown in a message box.
    void notice(core::Room& room, std::string_view text, bool popup = false);

    // Written to the chat log when it is open.
    std::function<void(const std::string&)> logSink;
    void logLine(const std::string& text);

    const std::vector<std::unique_ptr<core::Network>>& networks() const { return m_networks; }
    core::Network& createNetwork(core::NetworkKind kind);
    void removeNetwork(core::Network& network);
    core::Network* lan() const;
    core::Network* findNetworkByServerAddress(std::string_view address) const;
    core::Network* findNetwork(core::Serial serial) const;
    // A deferred command re-finds its objects by serial; any of them gone means the command is
    // dropped.
    core::Port* findPort(core::Serial network, core::Serial port) const;
    core::Room* findRoom(core::Serial network, core::Serial port, core::Serial room) const;

    // Model changes go on to the front end.
    void networkAdded(core::Network& n) override { frontend().networkAdded(n); }
    void networkRemoved(core::Network& n) override { frontend().networkRemoved(n); }
    void portAdded(core::Port& p) override { frontend().portAdded(p); }
    void portRemoved(core::Port& p) override
    {
        m_rooms->portRemoved(p);
        frontend().portRemoved(p);
    }
    void userAdded(core::PeerUser& u) override { frontend().userAdded(u); }
    void userChanged(core::PeerUser& u) override
    {
        m_rooms->userChanged(u);
        frontend().userChanged(u);
    }
    void userRemoved(core::PeerUser& u) override { frontend().userRemoved(u); }
    void roomAdded(core::Room& r) override { frontend().roomAdded(r); }
    void roomChanged(core::Room& r) override { frontend().roomChanged(r); }
    void roomRemoved(core::Room& r) override
    {
        m_rooms->roomRemoved(r);
        frontend().roomRemoved(r);
    }
    void memberAdded(core::Room& r, core::PeerUser& u) override { frontend().memberAdded(r, u); }
    void memberChanged(core::Room& r, core::PeerUser& u) override { frontend().memberChanged(r, u); }
    void memberRemoved(core::Room& r, core::PeerUser& u) override { frontend().memberRemoved(r, u); }
    void userLine(core::Room& r, const core::PeerUser* u, std::string_view text) override;

private:
    // Installs every room's handlers and the command parser's operations.
    void installServices();

    Services m_services;
    Settings m_settings;
    core::OwnIdentity m_own;
    core::Dispatcher m_dispatcher;
    core::Presence m_presence{*this};
    commands::CommandParser m_commands{*this};
    std::unique_ptr<core::Rooms> m_rooms = std::make_unique<core::Rooms>(*this);
    messaging::Messaging* m_messaging = nullptr; // kept alive by the dispatcher's handlers
    platform::TimerId m_presenceTimer = 0;
    std::unique_ptr<core::LanTransports> m_transports;
    std::vector<std::unique_ptr<core::Network>> m_networks;
    std::unique_ptr<relay::RelayService> m_relay;
};

}  // namespace veskar::app
