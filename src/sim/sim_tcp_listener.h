#pragma once

#include "platform/net.h"

#include <cstdint>
#include <deque>
#include <memory>

namespace veskar::sim {

class SimHost;

// A listening TCP socket of a simulated host. Connections wait in its queue (up to the backlog;
// more are refused) until accept() hands them out.
class SimTcpListener final : public platform::TcpListener {
public:
    explicit SimTcpListener(SimHost& host);
    ~SimTcpListener() override;

    platform::NetError listen(platform::SocketAddress on, int backlog) override;
    void setAcceptHandler(platform::ReadyHandler handler) override;
    std::unique_ptr<platform::TcpStream> accept() override;
    void close() override;

    // --- For the fabric -----------------------------------------------------------------------
    SimHost& host() { return m_host; }
    std::uint64_t id() const { return m_id; }
    bool listening() const { return m_listening; }
    platform::SocketAddress address() const { return m_on; }
    std::size_t backlog() const { return m_backlog; }
    std::deque<std::uint64_t>& waiting() { return m_waiting; }
    // A connection joined the queue.
    void connectionWaiting();

private:
    void postAccept();
    static void runAccept(SimHost& host, std::uint64_t id);

    SimHost& m_host;
    std::weak_ptr<const bool> m_worldAlive;
    std::uint64_t m_id;
    bool m_listening = false;
    platform::SocketAddress m_on;
    std::size_t m_backlog = 1;
    std::deque<std::uint64_t> m_waiting;
    platform::ReadyHandler m_acceptHandler;
    bool m_acceptPosted = false;
    bool m_acceptProgress = false;
};

} // namespace veskar::sim
