/*
 * Runs TCP streams and listeners over non-blocking IPv4 sockets, driven by readiness events from
 * an FdWatcher. A stream goes from Idle through Connecting to Connected, or starts out Connected
 * when a listener's accept hands it a descriptor; close returns it to Idle. updateWatch works out
 * the events to watch from the state, the handlers and any pending write, and those events come
 * back through onReady. Sending and reading never wait: a refused send arms a write notice, and
 * the caller tries again from its write handler.
 */
#include "platform/posix_tcp.h"

#include "platform/posix_net.h"

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace veskar::platform {

namespace {

void setNoDelay(int fd)
{
    // Relay frames are small and latency matters more than packing them.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

// A closed descriptor or a failed look-up gives a default SocketAddress, so callers need no check
// of their own.
SocketAddress localOf(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return SocketAddress{};
    }
    return fromSockaddr(address);
}

} // namespace

PosixTcpStream::PosixTcpStream(FdWatcher& watcher) : m_watcher(watcher) {}

// An adopted socket skips Connecting, so no connect handler runs for it. Hang-up is watched from
// the start, before any handler is set.
PosixTcpStream::PosixTcpStream(FdWatcher& watcher, int connectedFd, SocketAddress peer)
    : m_watcher(watcher), m_fd(connectedFd), m_state(State::Connected), m_peer(peer)
{
    updateWatch();
}

PosixTcpStream::~PosixTcpStream()
{
    close();
}

NetError PosixTcpStream::connect(SocketAddress to)
{
    if (m_fd >= 0) {
        return NetError::Other; // one connection per stream object
    }
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        return netErrorFromErrno(errno);
    }
    setNoDelay(m_fd);
    const sockaddr_in address = toSockaddr(to);
    int result = -1;
    do {
        result = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (result != 0 && errno == EINTR);
    // EINPROGRESS is the normal answer of a non-blocking connect. Anything else is final, and its
    // errno is turned into an error before close() can overwrite it.
    if (result != 0 && errno != EINPROGRESS) {
        const NetError error = netErrorFromErrno(errno);
        close();
        return error;
    }
    // Even a connect that finished at once is reported through the handler, from the loop.
    m_peer = to;
    m_state = State::Connecting;
    // close() leaves this flag alone, so a stream connected again after a reported close must
    // clear it here or its next close would go unreported.
    m_closeReported = false;
    updateWatch();
    return NetError::None;
}

IoResult PosixTcpStream::send(std::span<const std::uint8_t> data)
{
    if (m_fd < 0) {
        return IoResult{NetError::Closed, 0};
    }
    if (m_state != State::Connected) {
        return IoResult{NetError::NotConnected, 0};
    }
    if (data.empty()) {
        return IoResult{};
    }
    ssize_t sent = -1;
    do {
        sent = ::send(m_fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    // The count may be short: of 1000 bytes with room for 600, this returns 600 and no error. The
    // caller keeps the rest, and no write notice is armed until a send is refused outright.
    if (sent >= 0) {
        return IoResult{NetError::None, static_cast<std::size_t>(sent)};
    }
    const NetError error = netErrorFromErrno(errno);
    // Writable is watched only after a refusal, because an idle socket is nearly always writable
    // and would keep waking the loop.
    if (error == NetError::WouldBlock) {
        m_writeWanted = true;
        updateWatch();
    }
    return IoResult{error, 0};
}

// Shared by receive and peek, which differ only in the flags. No error with 0 bytes means the peer
// has ended its side; WouldBlock means nothing waits yet.
IoResult PosixTcpStream::readInto(std::span<std::uint8_t> buffer, int flags)
{
    if (m_fd < 0) {
        return IoResult{NetError::Closed, 0};
    }
    if (m_state != State::Connected) {
        return IoResult{NetError::NotConnected, 0};
    }
    if (buffer.empty()) {
        // Nothing fits; answering 0 bytes with no error would read as the peer's close.
        return IoResult{NetError::WouldBlock, 0};
    }
    ssize_t received = -1;
    do {
        received = ::recv(m_fd, buffer.data(), buffer.size(), flags | MSG_DONTWAIT);
    } while (received < 0 && errno == EINTR);
    if (received >= 0) {
        return IoResult{NetError::None, static_cast<std::size_t>(received)};
    }
    return IoResult{netErrorFromErrno(errno), 0};
}

IoResult PosixTcpStream::receive(std::span<std::uint8_t> buffer)
{
    return readInto(buffer, 0);
}

IoResult PosixTcpStream::peek(std::span<std::uint8_t> buffer)
{
    return readInto(buffer, MSG_PEEK);
}

void PosixTcpStream::setReadHandler(ReadyHandler handler)
{
    m_readHandler = std::move(handler);
    updateWatch();
}

void PosixTcpStream::shutdownSend()
{
    // Ends only the sending half: the peer reads end of stream while data can still be received
    // here. The state stays Connected.
    if (m_fd >= 0 && m_state == State::Connected) {
        ::shutdown(m_fd, SHUT_WR);
    }
}

// The watch goes before the descriptor, whose number the system may give to another socket as soon
// as it is closed. A second call finds nothing to do. Handlers and the peer address are kept.
void PosixTcpStream::close()
{
    if (m_watch != 0) {
        m_watcher.unwatch(m_watch);
        m_watch = 0;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_state = State::Idle;
    m_writeWanted = false;
}

SocketAddress PosixTcpStream::local() const
{
    return localOf(m_fd);
}

// Works the flags out afresh each time. A connected stream with a read handler and a refused send
// gets readable, hangUp and writable; once its close is reported, only a pending write counts.
void PosixTcpStream::updateWatch()
{
    std::uint8_t flags = 0;
    if (m_fd >= 0 && m_state == State::Connecting) {
        flags = fdWatch::writable;
    } else if (m_fd >= 0 && m_state == State::Connected) {
        if (!m_closeReported) {
            // Unread data must not wake the loop while nobody reads, but the close must.
            flags |= m_readHandler ? fdWatch::readable : 0;
            flags |= fdWatch::hangUp;
        }
        flags |= m_writeWanted ? fdWatch::writable : 0;
    }
    m_watcher.setWatch(m_watch, m_fd, flags, [this](std::uint8_t events) { onReady(events); });
}

// Serves one kind of event per call, since a handler may have destroyed the stream and no member
// may be touched after it.
void PosixTcpStream::onReady(std::uint8_t events)
{
    if (m_state == State::Connecting) {
        finishConnect();
    } else if ((events & fdEvent::writable) != 0) {
        // Cleared before the handler runs, so that a send refused inside the handler can set it
        // again.
        m_writeWanted = false;
        updateWatch();
        // The copy keeps the callable alive if the handler replaces itself or destroys the stream.
        if (ReadyHandler handler = m_writeHandler) {
            handler();
        }
    } else if ((events & fdEvent::readable) != 0) {
        onReadable(events);
    }
}

void PosixTcpStream::finishConnect()
{
    int code = 0;
    socklen_t length = sizeof(code);
    // SO_ERROR holds the outcome of the attempt, 0 for success. Reading it also clears it, so it
    // is fetched once.
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &code, &length) != 0) {
        code = errno;
    }
    NetError error = netErrorFromErrno(code);
    if (error == NetError::WouldBlock) {
        return; // not finished after all; the watch stays armed
    }
    if (error == NetError::None) {
        // State and watch are settled first, so the connect handler can send at once.
        m_state = State::Connected;
        updateWatch();
    } else {
        close(); // a failed attempt leaves nothing open
    }
    if (ErrorHandler handler = m_connectHandler) {
        handler(error);
    }
}

void PosixTcpStream::onReadable(std::uint8_t events)
{
    if ((events & (fdEvent::hangUp | fdEvent::error)) == 0) {
        if (ReadyHandler handler = m_readHandler) {
            handler();
        }
        return;
    }
    // The peer is gone. Data it sent before leaving is handed out first; the close comes when
    // nothing is left (or at once when nobody reads, so the loop does not spin on it).
    std::uint8_t probe = 0;
    // Looking at one byte without taking it tells waiting data from an ended stream (no error, 0
    // bytes) and from a real error.
    const IoResult waiting = peek(std::span<std::uint8_t>(&probe, 1));
    if (waiting.error == NetError::None && waiting.bytes > 0 && m_readHandler) {
        ReadyHandler handler = m_readHandler;
        handler();
        return;
    }
    if (waiting.error == NetError::WouldBlock) {
        return; // a stale report
    }
    reportClose(waiting.error);
}

void PosixTcpStream::reportClose(NetError error)
{
    if (m_closeReported) {
        return;
    }
    // Set before the handler and before the watch is renewed: a hang-up lasts, and watching it
    // further would wake the loop again and again. The descriptor stays open until close().
    m_closeReported = true;
    m_writeWanted = false;
    updateWatch();
    if (ErrorHandler handler = m_closeHandler) {
        handler(error);
    }
}

PosixTcpListener::~PosixTcpListener()
{
    close();
}

NetError PosixTcpListener::listen(SocketAddress on, int backlog)
{
    if (m_fd >= 0) {
        return NetError::Other;
    }
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        return netErrorFromErrno(errno);
    }
    // A restarted server must not wait for the old connections' TIME_WAIT to pass.
    const int reuse = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    const sockaddr_in address = toSockaddr(on);
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_fd, backlog) != 0) {
        const NetError error = netErrorFromErrno(errno);
        close();
        return error;
    }
    updateWatch();
    return NetError::None;
}

void PosixTcpListener::setAcceptHandler(ReadyHandler handler)
{
    m_acceptHandler = std::move(handler);
    updateWatch();
}

// Gives one connection per call and null when none waits or accept fails. The flags are passed
// because on Linux an accepted socket does not inherit them from the listener.
std::unique_ptr<TcpStream> PosixTcpListener::accept()
{
    if (m_fd < 0) {
        return nullptr;
    }
    for (;;) {
        sockaddr_in peer{};
        socklen_t length = sizeof(peer);
        const int fd =
            ::accept4(m_fd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            setNoDelay(fd);
            return std::make_unique<PosixTcpStream>(m_watcher, fd, fromSockaddr(peer));
        }
        // A client that gave up before we took it is simply skipped.
        if (errno != EINTR && errno != ECONNABORTED) {
            return nullptr;
        }
    }
}

void PosixTcpListener::close()
{
    if (m_watch != 0) {
        m_watcher.unwatch(m_watch);
        m_watch = 0;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

SocketAddress PosixTcpListener::local() const
{
    return localOf(m_fd);
}

// Without a handler nothing is watched, and clients wait in the kernel's backlog.
void PosixTcpListener::updateWatch()
{
    const bool wanted = m_fd >= 0 && m_acceptHandler;
    m_watcher.setWatch(m_watch, m_fd, wanted ? fdWatch::readable : 0, [this](std::uint8_t) {
        if (ReadyHandler handler = m_acceptHandler) {
            handler();
        }
    });
}

} // namespace veskar::platform
