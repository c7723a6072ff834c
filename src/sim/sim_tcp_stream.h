#pragma once

#include "platform/net.h"

#include <cstdint>
#include <memory>

namespace veskar::sim {

class SimHost;

// A TCP stream of a simulated host; the connection itself lives in the world's TCP fabric, so a
// message that waits in a loop for a stream that has gone finds nothing and does nothing.
class SimTcpStream final : public platform::TcpStream {
public:
    explicit SimTcpStream(SimHost& host);
    // A stream for a connection the fabric accepted.
    SimTcpStream(SimHost& host, std::uint64_t connection, int side);
    ~SimTcpStream() override;

    platform::NetError connect(platform::SocketAddress to) override;
    void setConnectHandler(platform::ErrorHandler handler) override { m_connectHandler = std::move(handler); }
    platform::IoResult send(std::span<const std::uint8_t> data) override;
    platform::IoResult receive(std::span<std::uint8_t> buffer) override;
    platform::IoResult peek(std::span<std::uint8_t> buffer) override;
    void setReadHandler(platform::ReadyHandler handler) override;
    void setWriteHandler(platform::ReadyHandler handler) override { m_writeHandler = std::move(handler); }
    void setCloseHandler(platform::ErrorHandler handler) override { m_closeHandler = std::move(handler); }
    void shutdownSend() override;
    void close() override;
    bool isOpen() const override;
    platform::SocketAddress peer() const override;
    platform::SocketAddress local() const override;

    // --- For the fabric -----------------------------------------------------------------------
    SimHost& host() { return m_host; }
    std::uint64_t connection() const { return m_connection; }
    void bind(std::uint64_t connection, int side)
    {
        m_connection = connection;
        m_side = side;
    }
    bool hasReadHandler() const { return static_cast<bool>(m_readHandler); }
    // Each calls a copy of the handler, which may replace or destroy itself while it runs.
    void callRead();
    void callWrite();
    void callConnect(platform::NetError outcome);
    void callClose(platform::NetError reason);

private:
    SimHost& m_host;
    std::weak_ptr<const bool> m_worldAlive;
    std::uint64_t m_connection = 0;
    int m_side = 0;
    platform::ErrorHandler m_connectHandler;
    platform::ReadyHandler m_readHandler;
    platform::ReadyHandler m_writeHandler;
    platform::ErrorHandler m_closeHandler;
};

} // namespace veskar::sim
