#pragma once

#include "platform/net.h"
#include "relay/relay_config.h"
#include "relay/relay_uses.h"
#include "relay/server_connection.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace veskar::relay {

// The Ovix server and proxy of this instance: one listener on the relay TCP port and the
// connections it accepted.
class RelayServer {
public:
    static constexpr int listenBacklogConnections = 5;
    // Connections beyond this are closed as soon as they are accepted; each one may hold a full
    // send queue, so their number is what bounds the server's memory.
    static constexpr std::size_t connectionsMax = 512;
    static constexpr std::size_t acceptsPerEventMax = 8;

    RelayServer(const RelayUses& uses, RelayConfig config);
    ~RelayServer();
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;

    // Listens on every local address.
    platform::NetError start();
    void stopListening();
    bool listening() const { return m_listener != nullptr; }

    // Closes every connection; each goes once what it has queued is out (see connectionCount).
    void closeAll();
    // Connections not yet gone, closing ones included.
    std::size_t connectionCount() const { return m_connections.size(); }
    // Connections that are open and not closing ("Connected Ovix users").
    std::size_t openConnectionCount() const;
    const std::vector<std::unique_ptr<ServerConnection>>& connections() const { return m_connections; }

private:
    void onAcceptReady();
    void onGone(ServerConnection& connection);

    RelayUses m_uses;
    RelayConfig m_config;
    std::unique_ptr<platform::TcpListener> m_listener;
    std::vector<std::unique_ptr<ServerConnection>> m_connections;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace veskar::relay
