/*
 * Accepts simulated TCP connections and reports waiting ones through a handler run from a message
 * on the host's loop. A message is posted only while the listener is open, has a handler and has a
 * connection queued, and m_acceptPosted keeps a second one from being added. The message carries
 * the listener's id instead of a pointer and looks the listener up when it runs. listen() has to
 * succeed before accept() hands anything out.
 */
#include "sim/sim_tcp_listener.h"

#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_tcp_fabric.h"
#include "sim/sim_world.h"

#include <algorithm>

namespace veskar::sim {

using platform::NetError;

SimTcpListener::SimTcpListener(SimHost& host)
    : m_host(host), m_worldAlive(host.world().lifetime()), m_id(host.world().nextObjectId())
{
}

SimTcpListener::~SimTcpListener()
{
    if (!m_worldAlive.expired()) {
        close();
    }
}

NetError SimTcpListener::listen(platform::SocketAddress on, int backlog)
{
    if (m_listening) {
        return NetError::Other;
    }
    const NetError error = m_host.world().tcp().listen(*this, on);
    if (error != NetError::None) {
        return error;
    }
    m_on = on;
    // Clamping before the cast keeps a negative backlog from becoming a huge unsigned one: -5
    // becomes 1.
    m_backlog = static_cast<std::size_t>(std::clamp(backlog, 1, SimTcpFabric::backlogConnectionsMax));
    m_listening = true;
    m_acceptPosted = false;
    return NetError::None;
}

void SimTcpListener::setAcceptHandler(platform::ReadyHandler handler)
{
    m_acceptHandler = std::move(handler);
    postAccept();
}

std::unique_ptr<platform::TcpStream> SimTcpListener::accept()
{
    if (!m_listening) {
        return nullptr;
    }
    m_acceptProgress = true;
    return m_host.world().tcp().accept(*this);
}

void SimTcpListener::close()
{
    if (m_listening) {
        m_listening = false;
        m_host.world().tcp().unlisten(*this);
    }
    m_acceptHandler = nullptr;
}

void SimTcpListener::connectionWaiting()
{
    m_acceptProgress = true;
    postAccept();
}

void SimTcpListener::postAccept()
{
    if (m_acceptPosted || !m_acceptHandler || m_waiting.empty() || !m_listening) {
        return;
    }
    m_acceptPosted = true;
    SimHost* host = &m_host;
    const std::uint64_t id = m_id;
    m_host.loop().post([host, id] { runAccept(*host, id); }, platform::MessageKind::SocketReady);
}

void SimTcpListener::runAccept(SimHost& host, std::uint64_t id)
{
    SimTcpListener* listener = host.world().tcp().findListener(id);
    if (!listener) {
        return;
    }
    // Cleared first so that it shows only what happened during the handler: an accept() or a new
    // connection. With neither, nothing is reposted, which keeps an idle handler from spinning.
    listener->m_acceptProgress = false;
    if (platform::ReadyHandler handler = listener->m_acceptHandler) {
        handler();
    }
    // The handler may have closed or destroyed the listener, so the earlier pointer cannot be used
    // again.
    listener = host.world().tcp().findListener(id);
    if (!listener) {
        return;
    }
    listener->m_acceptPosted = false;
    if (listener->m_acceptProgress) {
        listener->postAccept();
    }
}

} // namespace veskar::sim
