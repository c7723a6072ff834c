/*
 * Turns a TCP socket into a two-way stream of whole relay frames, driven by callbacks from the
 * event loop. Outgoing frames go straight to the socket or, once it takes no more, through
 * m_queue, which flush() empties in order. Incoming bytes pass from onReadable() through
 * dispatch() and m_reader to the frame handler. m_state gates these steps, and a graceful close
 * passes through Flushing and Draining before Closed. Once connected, failures end in fail(),
 * requested closes in finishClose() or close().
 */
#include "relay/relay_stream.h"

#include <array>
#include <vector>

namespace veskar::relay {

using platform::IoResult;
using platform::NetError;

RelayStream::RelayStream(platform::EventLoop& loop, std::unique_ptr<platform::TcpStream> stream,
                         bool connected)
    : m_loop(loop), m_stream(std::move(stream)), m_state(connected ? State::Connected : State::Idle)
{
    if (connected) {
        installHandlers();
    }
}

RelayStream::~RelayStream()
{
    // Expired first, so the linger timer and tasks already posted find the stream gone. A pending
    // closeAfterFlush() callback is dropped, not called.
    m_alive.reset();
    if (m_lingerTimer != 0) {
        m_loop.cancelTimer(m_lingerTimer);
    }
    closeSocket();
}

NetError RelayStream::connect(platform::SocketAddress to)
{
    if (m_state != State::Idle || !m_stream) {
        return NetError::Other;
    }
    m_state = State::Connecting;
    m_stream->setConnectHandler([this](NetError outcome) { onConnect(outcome); });
    const NetError error = m_stream->connect(to);
    // WouldBlock means the attempt is under way and counts as success; after another error the
    // state is Closed, so this stream cannot try again.
    if (error != NetError::None && error != NetError::WouldBlock) {
        closeSocket();
        return error;
    }
    return NetError::None;
}

void RelayStream::installHandlers()
{
    m_stream->setReadHandler([this] { onReadable(); });
    m_stream->setWriteHandler([this] { flush(); });
    m_stream->setCloseHandler([this](NetError reason) { onPeerClosed(reason); });
}

void RelayStream::onConnect(NetError outcome)
{
    if (m_state != State::Connecting) {
        return;
    }
    if (outcome == NetError::None) {
        m_state = State::Connected;
        installHandlers();
        flush();
    } else {
        closeSocket();
    }
    if (ConnectHandler handler = m_connectHandler) {
        handler(outcome);
    }
}

void RelayStream::send(const core::RelayFrame& frame)
{
    std::span<const std::uint8_t> bytes = frame.bytes();
    switch (m_state) {
    case State::Idle:
    case State::Connecting:
        break;
    case State::Connected:
        if (m_queue.empty()) {
            // The common case: the socket takes the whole frame and nothing is copied.
            const IoResult result = m_stream->send(bytes);
            // Of a 100-byte frame the socket may take 60; the remaining 40 must be queued, or the
            // peer would read the next frame's length from the wrong place.
            bytes = bytes.subspan(result.bytes);
            if (bytes.empty()) {
                return;
            }
            if (result.error != NetError::None && result.error != NetError::WouldBlock) {
                fail(End::Broken);
                return;
            }
            if (!m_queue.append(bytes)) {
                fail(End::Overflow);
            } else if (result.error == NetError::None) {
                // A short write: only a further attempt that would block arms the write handler.
                flush();
            }
            return;
        }
        break;
    default:
        return; // closing: nothing new goes out
    }
    // Reached before the connection is up, or while older bytes wait: sending directly then would
    // overtake them and break the frame order.
    if (!m_queue.append(bytes)) {
        fail(End::Overflow);
    }
}

void RelayStream::flush()
{
    if (m_state != State::Connected && m_state != State::Flushing) {
        return;
    }
    while (!m_queue.empty()) {
        const IoResult result = m_stream->send(m_queue.front());
        if (result.bytes > 0) {
            m_queue.consume(result.bytes);
            continue;
        }
        if (result.error == NetError::None || result.error == NetError::WouldBlock) {
            return; // the write handler calls again when the socket takes more
        }
        // In a requested close the owner waits for its done callback, not for an end report.
        if (m_state == State::Flushing) {
            finishClose();
        } else {
            fail(End::Broken);
        }
        return;
    }
    if (m_state == State::Flushing) {
        startDraining();
    }
}

void RelayStream::onReadable()
{
    if (m_state == State::Flushing || m_state == State::Draining) {
        discardIncoming();
        return;
    }
    if (m_state != State::Connected) {
        return;
    }
    std::array<std::uint8_t, readChunkBytes> buffer;
    const IoResult result = m_stream->receive(buffer);
    // Tested before the byte count: no bytes without an error means the peer ended its side, while
    // WouldBlock only means nothing has arrived.
    if (result.error == NetError::WouldBlock) {
        return;
    }
    if (result.error != NetError::None) {
        fail(End::Broken);
        return;
    }
    if (result.bytes == 0) {
        fail(End::PeerClosed);
        return;
    }
    dispatch(std::span<const std::uint8_t>(buffer).first(result.bytes));
}

void RelayStream::dispatch(std::span<const std::uint8_t> bytes)
{
    // Frames are handed on only after the reader is done with the bytes: a handler may close this
    // stream, and the reader must never run on after that.
    std::vector<core::RelayFrame> frames;
    const auto status = m_reader.feed(bytes, [&](const core::RelayFrame& frame) { frames.push_back(frame); });
    const std::weak_ptr<bool> alive = m_alive;
    for (const core::RelayFrame& frame : frames) {
        // expired() comes first, since m_state may not be read once the stream is gone. Remaining
        // frames are dropped if a handler closed the stream.
        if (alive.expired() || m_state != State::Connected) {
            return;
        }
        if (FrameHandler handler = m_frameHandler) {
            handler(frame);
        }
    }
    // Whole frames ahead of a bad length have been handed on by now; only then is the connection
    // ended.
    if (!alive.expired() && m_state == State::Connected && status == core::RelayFrameReader::Status::Broken) {
        fail(End::BadLength);
    }
}

void RelayStream::onPeerClosed(NetError reason)
{
    if (m_state == State::Flushing || m_state == State::Draining) {
        finishClose();
        return;
    }
    if (m_state != State::Connected) {
        return;
    }
    // What the peer sent before it closed is still handed on; a reset has already discarded it.
    const std::weak_ptr<bool> alive = m_alive;
    std::array<std::uint8_t, readChunkBytes> buffer;
    // With 10000 bytes waiting and full reads this takes 4096, 4096 and 1808. If dispatch() fails
    // the stream on the way, the state is Closed and no second end is posted below.
    while (!alive.expired() && m_state == State::Connected) {
        const IoResult result = m_stream->receive(buffer);
        if (result.error != NetError::None || result.bytes == 0) {
            break;
        }
        dispatch(std::span<const std::uint8_t>(buffer).first(result.bytes));
    }
    if (!alive.expired() && m_state == State::Connected) {
        fail(reason == NetError::None ? End::PeerClosed : End::Broken);
    }
}

void RelayStream::discardIncoming()
{
    std::array<std::uint8_t, readChunkBytes> buffer;
    const IoResult result = m_stream->receive(buffer);
    if (result.error == NetError::WouldBlock || result.bytes > 0) {
        return;
    }
    // The peer closed (or the connection broke): once our side is sent, nothing is left to wait for.
    if (m_state == State::Draining || result.error != NetError::None) {
        // Not reached while Flushing on a clean end of the peer's data: the peer may still be
        // reading what is queued.
        finishClose();
    }
}

void RelayStream::close()
{
    if (m_lingerTimer != 0) {
        m_loop.cancelTimer(m_lingerTimer);
        m_lingerTimer = 0;
    }
    m_closeDone = nullptr;
    closeSocket();
}

void RelayStream::closeAfterFlush(std::function<void()> done)
{
    m_closeDone = std::move(done);
    // Nothing can be flushed unless connected: an Idle, Connecting or Closed stream, or one
    // already closing, finishes at once, and done is still posted.
    if (m_state != State::Connected) {
        finishClose();
        return;
    }
    m_state = State::Flushing;
    const std::weak_ptr<bool> alive = m_alive;
    // Started before flush(), which may reach finishClose() at once; a timer started after that
    // would stay armed on a closed stream.
    m_lingerTimer = m_loop.startOneShot(closeLingerMs, [this, alive] {
        if (!alive.expired()) {
            m_lingerTimer = 0;
            finishClose();
        }
    });
    flush();
}

void RelayStream::startDraining()
{
    m_state = State::Draining;
    // Only the sending half ends, so the peer's close can still be seen. Closing outright with
    // unread input could make TCP reset the connection and lose queued data.
    m_stream->shutdownSend();
}

void RelayStream::finishClose()
{
    if (m_lingerTimer != 0) {
        m_loop.cancelTimer(m_lingerTimer);
        m_lingerTimer = 0;
    }
    closeSocket();
    std::function<void()> done = std::move(m_closeDone);
    m_closeDone = nullptr;
    if (done) {
        const std::weak_ptr<bool> alive = m_alive;
        // Posted so that done runs outside this stream's own calls and may destroy it. The task
        // holds its own copy of done.
        m_loop.post([alive, done] {
            if (!alive.expired()) {
                done();
            }
        });
    }
}

void RelayStream::fail(End end)
{
    // Closing first removes the socket handlers, so one failure gives one end report.
    closeSocket();
    const std::weak_ptr<bool> alive = m_alive;
    m_loop.post([this, alive, end] {
        if (!alive.expired()) {
            if (EndHandler handler = m_endHandler) {
                handler(end);
            }
        }
    });
}

void RelayStream::closeSocket()
{
    if (m_stream && m_state != State::Closed) {
        m_stream->setConnectHandler({});
        m_stream->setReadHandler({});
        m_stream->setWriteHandler({});
        m_stream->setCloseHandler({});
        m_stream->close();
    }
    m_state = State::Closed;
    m_queue.clear();
}

platform::SocketAddress RelayStream::peer() const
{
    return m_stream ? m_stream->peer() : platform::SocketAddress{};
}

} // namespace veskar::relay
