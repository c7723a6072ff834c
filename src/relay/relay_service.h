#pragma once

#include "platform/net.h"
#include "relay/ovix_connect_model.h"
#include "relay/relay_config.h"
#include "relay/relay_link.h"
#include "relay/relay_server.h"
#include "relay/relay_uses.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace veskar::core {
class Network;
}

namespace veskar::relay {

// The wide-area relay of one instance: the relay links of its Ovix networks, its Ovix server and
// proxy, and the connection dialog. The application core starts it after loading the settings
// and shuts it down after closing its networks; it must be destroyed before the core's LAN
// transports, which its bridges are attached to.
class RelayService {
public:
    explicit RelayService(const RelayUses& uses, RelayConfig config = {});
    // The relay connections counted by "sysinfo".
    std::size_t connectionCount() const { return m_server.openConnectionCount(); }
    ~RelayService();
    RelayService(const RelayService&) = delete;
    RelayService& operator=(const RelayService&) = delete;

    // How often a shutdown looks whether the closing connections have finished.
    static constexpr std::uint32_t finishRecheckIntervalMs = 20;

    // Listens when "AcceptOvix" or "AcceptOvixproxy" is on.
    void start();
    // Closes every server connection; done runs once they and the links of the closed networks
    // have finished (each has a linger limit).
    void shutdown(std::function<void()> done = {});
    bool finished() const;

    // Joins an Ovix network: creates it with its relay link, opens port 255, then each listed port
    // below 100. The "ovix" command, the dialog and the start-up networks ("AutoInitPorts") come
    // here. Returns the network, or nothing when no server was given.
    core::Network* connect(const std::string& server, const std::string& proxy,
                           std::span<const std::uint8_t> ports = {});
    // The same from the "ovix" argument text: server[#proxy][:ports].
    core::Network* connect(const std::string& argument);

    // Opens the connection dialog, or brings it forward when it is open.
    void openDialog();
    OvixConnectModel* dialog() const { return m_dialog.get(); }

    RelayServer& server() { return m_server; }
    // The TCP port the server listens on when this machine serves Ovix.
    std::uint16_t tcpPort() const { return m_config.tcpPort; }
    // Why the listener could not start at start-up; None when it listens or was not wanted.
    platform::NetError listenError() const { return m_listenError; }
    const std::vector<std::unique_ptr<RelayLink>>& links() const { return m_links; }
    RelayLink* linkOf(const core::Network& network) const;
    // Links whose network has gone and whose connection is still closing.
    std::size_t finishingLinkCount() const;

private:
    void onLinkFinished(RelayLink& link);
    void onDialogClosed(OvixConnectModel& dialog);
    void whenFinished(std::function<void()> done);

    RelayUses m_uses;
    RelayConfig m_config;
    RelayServer m_server;
    std::vector<std::unique_ptr<RelayLink>> m_links;
    std::unique_ptr<OvixConnectModel> m_dialog;
    std::vector<std::unique_ptr<OvixConnectModel>> m_closedDialogs;
    platform::NetError m_listenError = platform::NetError::None;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace veskar::relay
