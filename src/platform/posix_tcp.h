#pragma once

#include "platform/fd_watcher.h"
#include "platform/net.h"

#include <cstdint>
#include <memory>

namespace veskar::platform {

// A non-blocking TCP stream whose readiness comes through an FdWatcher. Sends never raise SIGPIPE.
//
// connect() returns None once the attempt is under way and the connect handler then reports the
// outcome; an error returned by connect() itself is final and no handler follows. The close
// handler runs once, when the peer has closed (None) or reset the stream, and only after the data
// that came before the close has been read; closing the stream ourselves reports nothing.
class PosixTcpStream final : public TcpStream {
public:
    explicit PosixTcpStream(FdWatcher& watcher);
    // Adopts a connected, non-blocking socket (from accept).
    PosixTcpStream(FdWatcher& watcher, int connectedFd, SocketAddress peer);
    ~PosixTcpStream() override;
    PosixTcpStream(const PosixTcpStream&) = delete;
    PosixTcpStream& operator=(const PosixTcpStream&) = delete;

    NetError connect(SocketAddress to) override;
    void setConnectHandler(ErrorHandler handler) override { m_connectHandler = std::move(handler); }
    IoResult send(std::span<const std::uint8_t> data) override;
    IoResult receive(std::span<std::uint8_t> buffer) override;
    IoResult peek(std::span<std::uint8_t> buffer) override;
    void setReadHandler(ReadyHandler handler) override;
    void setWriteHandler(ReadyHandler handler) override { m_writeHandler = std::move(handler); }
    void setCloseHandler(ErrorHandler handler) override { m_closeHandler = std::move(handler); }
    void shutdownSend() override;
    void close() override;
    bool isOpen() const override { return m_fd >= 0; }
    SocketAddress peer() const override { return m_peer; }
    SocketAddress local() const override;

private:
    enum class State : std::uint8_t { Idle, Connecting, Connected };

    IoResult readInto(std::span<std::uint8_t> buffer, int flags);
    void updateWatch();
    void onReady(std::uint8_t events);
    void finishConnect();
    void onReadable(std::uint8_t events);
    // Handlers run last in every report: one may destroy the stream.
    void reportClose(NetError error);

    FdWatcher& m_watcher;
    int m_fd = -1;
    WatchId m_watch = 0;
    State m_state = State::Idle;
    bool m_writeWanted = false;
    bool m_closeReported = false;
    SocketAddress m_peer;
    ErrorHandler m_connectHandler;
    ReadyHandler m_readHandler;
    ReadyHandler m_writeHandler;
    ErrorHandler m_closeHandler;
};

class PosixTcpListener final : public TcpListener {
public:
    explicit PosixTcpListener(FdWatcher& watcher) : m_watcher(watcher) {}
    ~PosixTcpListener() override;
    PosixTcpListener(const PosixTcpListener&) = delete;
    PosixTcpListener& operator=(const PosixTcpListener&) = delete;

    NetError listen(SocketAddress on, int backlog) override;
    void setAcceptHandler(ReadyHandler handler) override;
    std::unique_ptr<TcpStream> accept() override;
    void close() override;

    // The bound address (the port the kernel chose when asked for port 0).
    SocketAddress local() const;

private:
    void updateWatch();

    FdWatcher& m_watcher;
    int m_fd = -1;
    WatchId m_watch = 0;
    ReadyHandler m_acceptHandler;
};

} // namespace veskar::platform
