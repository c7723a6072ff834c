/*
 * Passes stream calls on to the world's TCP fabric, naming the connection by an id and a side
 * instead of holding its state. An id of 0 means there is no connection: sends and reads then give
 * NotConnected, and queries give false or a default address. The handlers are kept here and run
 * through the call methods.
 */
#include "sim/sim_tcp_stream.h"

#include "sim/sim_host.h"
#include "sim/sim_tcp_fabric.h"
#include "sim/sim_world.h"

namespace veskar::sim {

using platform::IoResult;
using platform::NetError;

SimTcpStream::SimTcpStream(SimHost& host) : m_host(host), m_worldAlive(host.world().lifetime()) {}

SimTcpStream::SimTcpStream(SimHost& host, std::uint64_t connection, int side)
    : m_host(host), m_worldAlive(host.world().lifetime()), m_connection(connection), m_side(side)
{
}

SimTcpStream::~SimTcpStream()
{
    // close() reaches the fabric through the world, so a stream that outlives the world must skip
    // it.
    if (!m_worldAlive.expired()) {
        close();
    }
}

NetError SimTcpStream::connect(platform::SocketAddress to)
{
    return m_host.world().tcp().connect(*this, to);
}

IoResult SimTcpStream::send(std::span<const std::uint8_t> data)
{
    if (m_connection == 0) {
        return {NetError::NotConnected, 0};
    }
    return m_host.world().tcp().send(m_connection, m_side, data);
}

IoResult SimTcpStream::receive(std::span<std::uint8_t> buffer)
{
    if (m_connection == 0) {
        return {NetError::NotConnected, 0};
    }
    // The last argument is all that sets this apart from peek(), which passes false.
    return m_host.world().tcp().receive(m_connection, m_side, buffer, true);
}

IoResult SimTcpStream::peek(std::span<std::uint8_t> buffer)
{
    if (m_connection == 0) {
        return {NetError::NotConnected, 0};
    }
    return m_host.world().tcp().receive(m_connection, m_side, buffer, false);
}

void SimTcpStream::setReadHandler(platform::ReadyHandler handler)
{
    // Stored before the fabric is told, so that the new handler is already in place if the fabric
    // looks for it during the call.
    m_readHandler = std::move(handler);
    if (m_connection != 0) {
        m_host.world().tcp().readHandlerSet(m_connection, m_side);
    }
}

void SimTcpStream::shutdownSend()
{
    if (m_connection != 0) {
        m_host.world().tcp().shutdownSend(m_connection, m_side);
    }
}

void SimTcpStream::close()
{
    if (m_connection != 0) {
        // The id is zeroed before release(), so a nested close() finds no connection and cannot
        // release it twice.
        const std::uint64_t connection = m_connection;
        m_connection = 0;
        m_host.world().tcp().release(connection, m_side);
    }
    // Cleared even when there was no connection, which lets go of whatever the handlers captured.
    m_connectHandler = nullptr;
    m_readHandler = nullptr;
    m_writeHandler = nullptr;
    m_closeHandler = nullptr;
}

bool SimTcpStream::isOpen() const
{
    return m_connection != 0 && m_host.world().tcp().isOpen(m_connection, m_side);
}

platform::SocketAddress SimTcpStream::peer() const
{
    const SimTcpEnd* end = m_connection ? m_host.world().tcp().end(m_connection, m_side) : nullptr;
    return end ? end->peer : platform::SocketAddress{};
}

platform::SocketAddress SimTcpStream::local() const
{
    const SimTcpEnd* end = m_connection ? m_host.world().tcp().end(m_connection, m_side) : nullptr;
    return end ? end->local : platform::SocketAddress{};
}

void SimTcpStream::callRead()
{
    if (platform::ReadyHandler handler = m_readHandler) {
        // Nothing here touches the stream after this call, so the handler may destroy it; the
        // other three call methods keep to the same rule.
        handler();
    }
}

void SimTcpStream::callWrite()
{
    if (platform::ReadyHandler handler = m_writeHandler) {
        handler();
    }
}

void SimTcpStream::callConnect(NetError outcome)
{
    if (platform::ErrorHandler handler = m_connectHandler) {
        handler(outcome);
    }
}

void SimTcpStream::callClose(NetError reason)
{
    if (platform::ErrorHandler handler = m_closeHandler) {
        handler(reason);
    }
}

} // namespace veskar::sim
