#pragma once

#include "core/relay_frame.h"
#include "core/relay_frame_reader.h"
#include "platform/event_loop.h"
#include "platform/net.h"
#include "relay/send_queue.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace veskar::relay {

// One relay TCP connection seen as whole frames. Frames that arrive in pieces are buffered until
// whole; a length field outside 4..440 ends the connection, since the stream cannot be followed
// past it. Sending never blocks: what the socket does not take waits in a bounded queue, and a
// peer that lets the queue overflow is dropped.
//
// The owner must not destroy a stream from inside one of its handlers; it posts the deletion.
class RelayStream {
public:
    static constexpr std::size_t sendQueueBytesMax = 256 * 1024;
    static constexpr std::size_t readChunkBytes = 4096;
    // How long a closing connection may take to hand over what is queued and see the peer close.
    static constexpr std::uint32_t closeLingerMs = 5000;

    enum class End : std::uint8_t {
        PeerClosed, // the other side closed its end
        Broken,     // reset, or a read or send error
        BadLength,  // a length field outside 4..440
        Overflow,   // the peer stopped reading and the send queue is full
    };

    using ConnectHandler = std::function<void(platform::NetError)>;
    using FrameHandler = std::function<void(const core::RelayFrame&)>;
    using EndHandler = std::function<void(End)>;

    // With connected set the stream came from a listener and is read at once; otherwise connect()
    // follows.
    RelayStream(platform::EventLoop& loop, std::unique_ptr<platform::TcpStream> stream, bool connected);
    ~RelayStream();
    RelayStream(const RelayStream&) = delete;
    RelayStream& operator=(const RelayStream&) = delete;

    void setConnectHandler(ConnectHandler handler) { m_connectHandler = std::move(handler); }
    void setFrameHandler(FrameHandler handler) { m_frameHandler = std::move(handler); }
    // Called once, from the loop, when the connection ended by itself (not after close()).
    void setEndHandler(EndHandler handler) { m_endHandler = std::move(handler); }

    // Starts connecting; the connect handler tells the outcome. An error returned here means the
    // attempt failed at once.
    platform::NetError connect(platform::SocketAddress to);
    // Queues the frame; frames sent before the connection is up wait for it. Never calls a handler
    // before returning: an overflow or a send error is reported from the loop.
    void send(const core::RelayFrame& frame);
    // Closes at once; what is queued is dropped and no end is reported.
    void close();
    // Hands over what is queued, ends the sending side and waits for the peer to close, at most
    // closeLingerMs; then closes and calls done from the loop. Frames that still arrive are dropped.
    void closeAfterFlush(std::function<void()> done);

    bool connected() const { return m_state == State::Connected; }
    bool closed() const { return m_state == State::Closed; }
    std::size_t queuedBytes() const { return m_queue.size(); }
    platform::SocketAddress peer() const;

private:
    enum class State : std::uint8_t { Idle, Connecting, Connected, Flushing, Draining, Closed };

    void installHandlers();
    void onConnect(platform::NetError outcome);
    void onReadable();
    void onPeerClosed(platform::NetError reason);
    void dispatch(std::span<const std::uint8_t> bytes);
    void flush();
    void startDraining();
    void discardIncoming();
    void fail(End end);
    void finishClose();
    void closeSocket();

    platform::EventLoop& m_loop;
    std::unique_ptr<platform::TcpStream> m_stream;
    State m_state;
    core::RelayFrameReader m_reader;
    SendQueue m_queue{sendQueueBytesMax};
    ConnectHandler m_connectHandler;
    FrameHandler m_frameHandler;
    EndHandler m_endHandler;
    std::function<void()> m_closeDone;
    platform::TimerId m_lingerTimer = 0;
    // Tasks posted to the loop find the stream gone when this has expired.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace veskar::relay
