/*
 * Accepts TCP connections on the relay port and owns a ServerConnection for each until it reports
 * itself gone. Removal is always posted to the event loop, so a connection stays in the list while
 * it closes and still counts towards the limit. Stopping the listener leaves accepted connections
 * running; closeAll ends those separately.
 */
#include "relay/relay_server.h"

#include "core/chat_views.h"
#include "core/lan_transports.h"
#include "core/log_sink.h"
#include "core/networks.h"
#include "core/own_identity.h"
#include "core/presence.h"
#include "core/settings.h"
#include "platform/event_loop.h"
#include "platform/net.h"
#include "relay/relay_views.h"

#include <algorithm>

namespace veskar::relay {

RelayServer::RelayServer(const RelayUses& uses, RelayConfig config) : m_uses(uses), m_config(config) {}

RelayServer::~RelayServer()
{
    // Removal messages still waiting in the loop see the expired flag and leave the destroyed list
    // alone.
    m_alive.reset();
    stopListening();
    // Bridges leave their transports now; the transports outlive the server.
    m_connections.clear();
}

platform::NetError RelayServer::start()
{
    if (m_listener) {
        return platform::NetError::None;
    }
    // The listener is kept in a local until listen() succeeds, so after a failure listening()
    // stays false and start() can be called again.
    std::unique_ptr<platform::TcpListener> listener = m_uses.net.createListener();
    const platform::NetError error = listener->listen(
        platform::SocketAddress{platform::Ipv4Address::any(), m_config.tcpPort}, listenBacklogConnections);
    if (error != platform::NetError::None) {
        return error;
    }
    listener->setAcceptHandler([this] { onAcceptReady(); });
    m_listener = std::move(listener);
    return platform::NetError::None;
}

void RelayServer::stopListening()
{
    if (m_listener) {
        m_listener->setAcceptHandler({});
        m_listener->close();
        m_listener.reset();
    }
}

void RelayServer::onAcceptReady()
{
    // At most eight connections are taken per event, so a burst of callers cannot hold up the
    // loop.
    for (std::size_t i = 0; i < acceptsPerEventMax && m_listener; ++i) {
        std::unique_ptr<platform::TcpStream> stream = m_listener->accept();
        if (!stream) {
            return;
        }
        // Closing connections count too: with 500 open and 12 closing the next caller is turned
        // away.
        if (m_connections.size() >= connectionsMax) {
            stream->close();
            continue;
        }
        m_connections.push_back(std::make_unique<ServerConnection>(
            m_uses, m_config, std::move(stream), [this](ServerConnection& gone) { onGone(gone); }));
    }
}

void RelayServer::onGone(ServerConnection& connection)
{
    // Called from inside the connection's own stream: it is deleted from a message of its own.
    ServerConnection* gone = &connection;
    const std::weak_ptr<bool> alive = m_alive;
    m_uses.loop.post([this, alive, gone] {
        if (alive.expired()) {
            return;
        }
        // The pointer is only compared, never followed, so a second message for the same
        // connection finds nothing and does no harm.
        auto it = std::find_if(m_connections.begin(), m_connections.end(),
                               [&](const std::unique_ptr<ServerConnection>& c) { return c.get() == gone; });
        if (it != m_connections.end()) {
            m_connections.erase(it);
        }
    });
}

void RelayServer::closeAll()
{
    // Closing deletes bridges, which may send; the list itself changes only from posted messages.
    for (std::size_t i = 0; i < m_connections.size(); ++i) {
        m_connections[i]->close();
    }
}

std::size_t RelayServer::openConnectionCount() const
{
    // With five connections held and two of them closing this gives 3, while connectionCount()
    // gives 5.
    return static_cast<std::size_t>(std::count_if(m_connections.begin(), m_connections.end(),
                                                  [](const auto& c) { return !c->closing(); }));
}

} // namespace veskar::relay
