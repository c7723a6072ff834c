// The byte streams of the TCP fabric: sending in pieces under the receiver's window, receiving,
// half and full closes, readiness reports and the faults that cut connections.
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_tcp_fabric.h"
#include "sim/sim_tcp_stream.h"
#include "sim/sim_world.h"

#include <algorithm>
#include <string>

namespace veskar::sim {

using platform::IoResult;
using platform::MessageKind;
using platform::NetError;

// Takes as much as the receiver's window allows, cuts it into random pieces and schedules each
// one's arrival. The count returned may be less than the data given, and the caller must offer the
// rest again; a short or blocked write sets writeWanted, which brings a call of the write handler
// after the peer has made room.
IoResult SimTcpFabric::send(std::uint64_t id, int side, std::span<const std::uint8_t> data)
{
    SimTcpConnection* connection = find(id);
    if (!connection) {
        return {NetError::NotConnected, 0};
    }
    if (connection->state == SimTcpState::Reset) {
        return {NetError::ConnectionReset, 0};
    }
    SimTcpEnd& me = connection->ends[side];
    if (connection->state != SimTcpState::Established || !me.connected) {
        return {NetError::NotConnected, 0};
    }
    if (me.finSent) {
        return {NetError::Closed, 0};
    }
    if (data.empty()) {
        return {NetError::None, 0};
    }
    SimTcpEnd& them = connection->ends[1 - side];
    const std::size_t capacity = m_world.tcpReceiveBufferBytes();
    // Bytes on their way count as used, so they always find room when they arrive. With a capacity
    // of 1000, 600 bytes unread and 300 in flight, the window is 100: a write of 250 returns 100
    // and sets writeWanted, and a further write gets WouldBlock.
    const std::size_t used = them.received.size() + them.inFlightBytes;
    const std::size_t window = used >= capacity ? 0 : capacity - used;
    const std::size_t accepted = std::min(window, data.size());
    if (accepted < data.size()) {
        me.writeWanted = true; // the write handler runs when the peer has read
    }
    if (accepted == 0) {
        return {NetError::WouldBlock, 0};
    }
    // A configured maximum of 0 is treated as 1.
    const std::size_t pieceMax =
        connection->segment
            ? std::max<std::size_t>(1, m_world.segment(*connection->segment).faults.tcpPieceBytesMax)
            : localPieceBytesMax;
    std::size_t offset = 0;
    while (offset < accepted) {
        // The upper bound shrinks with what is left, so the pieces add up to exactly the accepted
        // count: 3000 bytes might go as 1200, 1460 and 340.
        const std::size_t piece = m_world.random().between(1, std::min(pieceMax, accepted - offset));
        schedulePiece(*connection, 1 - side,
                      std::vector<std::uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(offset),
                                                data.begin() + static_cast<std::ptrdiff_t>(offset + piece)));
        offset += piece;
    }
    them.inFlightBytes += accepted;
    return {NetError::None, accepted};
}

void SimTcpFabric::schedulePiece(SimTcpConnection& connection, int toSide, std::vector<std::uint8_t> bytes)
{
    const std::uint64_t id = connection.id;
    m_world.schedule(nextArrivalMs(connection, toSide),
                     [this, id, toSide, bytes = std::move(bytes)] { arrivePiece(id, toSide, bytes); });
}

void SimTcpFabric::arrivePiece(std::uint64_t id, int side, const std::vector<std::uint8_t>& bytes)
{
    SimTcpConnection* connection = find(id);
    if (!connection || connection->state == SimTcpState::Reset) {
        return;
    }
    SimTcpEnd& end = connection->ends[side];
    // The min keeps the unsigned count from wrapping below zero.
    end.inFlightBytes -= std::min(end.inFlightBytes, bytes.size());
    m_world.trace([&] {
        return "t=" + std::to_string(m_world.nowMs()) + " " + describe(*connection, side) + " " +
               std::to_string(bytes.size()) + " bytes" + (end.ownerClosed ? " discarded: closed" : "");
    });
    // The bytes are dropped, but their share of the window is given back, so a peer that waits to
    // write is still called.
    if (end.ownerClosed) {
        windowFreed(*connection, side);
        return;
    }
    end.received.insert(end.received.end(), bytes.begin(), bytes.end());
    postRead(*connection, side);
}

// Copies waiting bytes out, and with consume also removes them and frees the window. Without
// consume nothing changes, so the same bytes are seen again. Success with a count of 0 means the
// end of the stream, which is reported only after the buffer has been emptied and the FIN has
// arrived.
IoResult SimTcpFabric::receive(std::uint64_t id, int side, std::span<std::uint8_t> buffer, bool consume)
{
    SimTcpConnection* connection = find(id);
    if (!connection) {
        return {NetError::NotConnected, 0};
    }
    if (connection->state == SimTcpState::Reset) {
        return {NetError::ConnectionReset, 0};
    }
    SimTcpEnd& end = connection->ends[side];
    if (!end.connected) {
        return {NetError::NotConnected, 0};
    }
    if (end.received.empty()) {
        if (!end.finReceived) {
            return {NetError::WouldBlock, 0};
        }
        if (consume) {
            // Once the end has been read, postRead() no longer counts the side as readable, which
            // stops further read reports. A peek leaves the end to be reported again.
            end.endOfStreamRead = true;
            end.readProgress = true;
        }
        return {NetError::None, 0}; // end of stream
    }
    if (buffer.empty()) {
        return {NetError::Other, 0}; // zero bytes would read as the end of the stream
    }
    const std::size_t count = std::min(buffer.size(), end.received.size());
    std::copy_n(end.received.begin(), count, buffer.begin());
    if (consume) {
        end.received.erase(end.received.begin(), end.received.begin() + static_cast<std::ptrdiff_t>(count));
        end.readProgress = true;
        windowFreed(*connection, side);
    }
    return {NetError::None, count};
}

// Arranges one call of the sender's write handler if an earlier send() fell short. Any freed space
// is enough, even a single byte.
void SimTcpFabric::windowFreed(SimTcpConnection& connection, int receiverSide)
{
    const int senderSide = 1 - receiverSide;
    SimTcpEnd& sender = connection.ends[senderSide];
    if (!sender.writeWanted) {
        return;
    }
    // Cleared at once, so several reads in a row cause one update; the next short write asks
    // again.
    sender.writeWanted = false;
    // The window update travels back to the sender like any segment.
    const std::uint64_t id = connection.id;
    m_world.scheduleIn(m_world.drawLatencyMs(connection.segment),
                       [this, id, senderSide] { postWrite(id, senderSide); });
}

void SimTcpFabric::postWrite(std::uint64_t id, int side)
{
    SimTcpConnection* connection = find(id);
    // Checked here when the update arrives and again when the message runs, as the stream may be
    // released or the connection reset at either point.
    if (!connection || connection->state != SimTcpState::Established || !connection->ends[side].stream) {
        return;
    }
    connection->ends[side].host->loop().post(
        [this, id, side] {
            SimTcpConnection* c = find(id);
            if (c && c->state == SimTcpState::Established && c->ends[side].stream) {
                c->ends[side].stream->callWrite();
            }
        },
        MessageKind::SocketReady);
}

void SimTcpFabric::readHandlerSet(std::uint64_t id, int side)
{
    if (SimTcpConnection* connection = find(id)) {
        postRead(*connection, side);
    }
}

// Queues a call of the read handler if there is something to read and no call is already queued or
// running. Without a stream or handler nothing is posted; the data stays buffered until
// readHandlerSet() comes back here.
void SimTcpFabric::postRead(SimTcpConnection& connection, int side)
{
    SimTcpEnd& end = connection.ends[side];
    // Set even when nothing is posted: bytes that arrive while the handler runs are noticed by
    // runRead() through this flag.
    end.readProgress = true;
    // The end of the stream counts as readable until a consuming receive() has returned it.
    const bool readable = !end.received.empty() || (end.finReceived && !end.endOfStreamRead);
    if (end.readPosted || !readable || !end.stream || !end.stream->hasReadHandler()) {
        return;
    }
    end.readPosted = true;
    const std::uint64_t id = connection.id;
    end.host->loop().post([this, id, side] { runRead(id, side); }, MessageKind::SocketReady);
}

// Calls the read handler once and decides whether to queue another call. With 500 bytes waiting
// and a handler that takes 200, receive() sets readProgress and the remaining 300 bring a new
// message. If the handler takes nothing, the flag stays false and the next call waits for new
// bytes, a FIN or a newly set handler.
void SimTcpFabric::runRead(std::uint64_t id, int side)
{
    SimTcpConnection* connection = find(id);
    if (!connection) {
        return;
    }
    SimTcpEnd& end = connection->ends[side];
    if (!end.stream || connection->state == SimTcpState::Reset) {
        end.readPosted = false;
        return;
    }
    // Cleared before the call, so that afterwards it tells only what happened during it.
    // readPosted stays true meanwhile, which keeps a nested pump in the handler from starting a
    // second read call.
    end.readProgress = false;
    end.stream->callRead();
    // The handler may have closed the stream, or the whole connection may be gone.
    connection = find(id);
    if (!connection) {
        return;
    }
    SimTcpEnd& after = connection->ends[side];
    after.readPosted = false;
    // Only a handler that read something (or saw new bytes arrive) is called again while data
    // waits; one that leaves the data alone would otherwise spin for ever.
    if (after.readProgress) {
        postRead(*connection, side);
    }
}

void SimTcpFabric::postClose(SimTcpConnection& connection, int side, NetError reason)
{
    SimTcpEnd& end = connection.ends[side];
    // A side hears of its close once, so a reset after a reported FIN is not reported as well.
    // Without a stream the flag is left alone, which lets accept() report the close later.
    if (!end.stream || end.closeReported) {
        return;
    }
    end.closeReported = true;
    const std::uint64_t id = connection.id;
    end.host->loop().post(
        [this, id, side, reason] {
            SimTcpConnection* c = find(id);
            if (c && c->ends[side].stream) {
                c->ends[side].stream->callClose(reason);
            }
        },
        MessageKind::SocketClosed);
}

// Half close: this side can send no more but goes on receiving. A repeated call does nothing, so
// at most one FIN is sent per side.
void SimTcpFabric::shutdownSend(std::uint64_t id, int side)
{
    SimTcpConnection* connection = find(id);
    if (!connection || connection->state != SimTcpState::Established) {
        return;
    }
    SimTcpEnd& end = connection->ends[side];
    if (end.connected && !end.finSent) {
        end.finSent = true;
        scheduleFin(*connection, side);
    }
}

void SimTcpFabric::scheduleFin(SimTcpConnection& connection, int fromSide)
{
    const int toSide = 1 - fromSide;
    const std::uint64_t id = connection.id;
    // Draws its time the same way as the pieces, so the FIN is never due before data sent earlier.
    m_world.schedule(nextArrivalMs(connection, toSide), [this, id, toSide] { arriveFin(id, toSide); });
}

void SimTcpFabric::arriveFin(std::uint64_t id, int side)
{
    SimTcpConnection* connection = find(id);
    if (!connection || connection->state == SimTcpState::Reset) {
        return;
    }
    SimTcpEnd& end = connection->ends[side];
    // Must be set before postRead(), which counts an empty buffer as readable only once the FIN is
    // in.
    end.finReceived = true;
    m_world.trace([&] {
        return "t=" + std::to_string(m_world.nowMs()) + " " + describe(*connection, side) + " end of stream";
    });
    if (end.ownerClosed) {
        forgetIfDone(id);
        return;
    }
    // The read is posted ahead of the close. Unread bytes stay in the buffer, so the owner can
    // still receive them after the close is reported.
    postRead(*connection, side);
    postClose(*connection, side, NetError::None);
}

void SimTcpFabric::release(std::uint64_t id, int side)
{
    SimTcpConnection* connection = find(id);
    if (!connection) {
        return;
    }
    SimTcpEnd& end = connection->ends[side];
    // Messages already queued for this side check the stream when they run and now do nothing.
    end.stream = nullptr;
    end.ownerClosed = true;
    // Unread data is thrown away, and the room it took is offered to a peer that waits to write.
    if (!end.received.empty()) {
        end.received.clear();
        windowFreed(*connection, side);
    }
    if (connection->state == SimTcpState::Established && !end.connected) {
        // Given up before the handshake finished: the accepting side sees a reset, not a stream
        // that never ends.
        connection->state = SimTcpState::Reset;
        postClose(*connection, 1 - side, NetError::ConnectionReset);
    } else if (connection->state == SimTcpState::Established && !end.finSent) {
        end.finSent = true;
        scheduleFin(*connection, side);
    }
    // May erase the connection, so neither the pointer nor the end may be used after this call.
    forgetIfDone(id);
}

// Erases a connection once nobody owns a side of it. The client must have let go in every case;
// the server side counts only if the connection was established, so one that is still connecting
// or has failed goes with the client alone.
void SimTcpFabric::forgetIfDone(std::uint64_t id)
{
    SimTcpConnection* connection = find(id);
    if (!connection || !connection->ends[0].ownerClosed) {
        return;
    }
    const bool serverSideExists =
        connection->state == SimTcpState::Established || connection->state == SimTcpState::Reset;
    if (serverSideExists && !connection->ends[1].ownerClosed) {
        return;
    }
    // Events still travelling for it find nothing and do nothing.
    m_connections.erase(id);
}

// Resets an established connection and tells both sides. The entry stays in the table until its
// owners release it, so a later send() or receive() returns ConnectionReset and not NotConnected.
bool SimTcpFabric::breakConnection(std::uint64_t id)
{
    SimTcpConnection* connection = find(id);
    if (!connection || connection->state != SimTcpState::Established) {
        return false;
    }
    connection->state = SimTcpState::Reset;
    m_world.trace(
        [&] { return "t=" + std::to_string(m_world.nowMs()) + " tcp#" + std::to_string(id) + " broken"; });
    for (int side = 0; side < 2; ++side) {
        SimTcpEnd& end = connection->ends[side];
        // Unread bytes are lost, and pieces still travelling are ignored by arrivePiece() because
        // of the Reset state.
        end.received.clear();
        end.inFlightBytes = 0;
        if (side == 0 && !end.connected) {
            postConnect(*connection, NetError::ConnectionReset); // the answer to its connect was lost
            // The failed connect is the only news this client gets; the mark keeps a close report
            // from following it.
            end.closeReported = true;
        } else {
            postClose(*connection, side, NetError::ConnectionReset);
        }
    }
    return true;
}

// Breaks established connections with either end on the host; one with both ends there is counted
// once. Connections still being set up are left alone.
std::size_t SimTcpFabric::breakAllConnections(const SimHost& host)
{
    std::vector<std::uint64_t> ids;
    for (const auto& [id, connection] : m_connections) {
        if (connection->state == SimTcpState::Established &&
            (connection->ends[0].host == &host || connection->ends[1].host == &host)) {
            ids.push_back(id);
        }
    }
    std::size_t count = 0;
    for (const std::uint64_t id : ids) {
        count += breakConnection(id) ? 1 : 0;
    }
    return count;
}

} // namespace veskar::sim
