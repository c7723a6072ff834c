#pragma once

#include "platform/net.h"
#include "sim/sim_segment.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veskar::sim {

class SimWorld;
class SimHost;
class SimTcpStream;
class SimTcpListener;

// One side of a simulated connection. The receive buffer and the bytes still travelling toward it
// together never exceed the world's receive buffer size: that is the sender's window.
struct SimTcpEnd {
    SimHost* host = nullptr;
    platform::SocketAddress local;
    platform::SocketAddress peer;
    SimTcpStream* stream = nullptr; // the owner's object; none before accept and after close
    bool connected = false;
    bool ownerClosed = false;
    std::deque<std::uint8_t> received;
    std::size_t inFlightBytes = 0;   // sent by the peer, not yet arrived here
    std::uint64_t lastArrivalMs = 0; // keeps the peer's pieces (and its FIN) in order
    bool finSent = false;
    bool finReceived = false;
    bool endOfStreamRead = false;
    bool writeWanted = false;
    bool readPosted = false;
    bool readProgress = false;
    bool closeReported = false;
};

enum class SimTcpState : std::uint8_t { Connecting, Established, Failed, Reset };

struct SimTcpConnection {
    std::uint64_t id = 0;
    SimTcpState state = SimTcpState::Connecting;
    std::optional<SegmentId> segment; // nullopt: inside one host
    std::uint64_t listenerId = 0;
    SimTcpEnd ends[2]; // 0: the side that connected, 1: the side that accepted
};

// All TCP of a world: listeners, connection set-up, the byte streams with their pieces, windows and
// closes, and the faults that cut connections. Streams and listeners are thin fronts on this.
class SimTcpFabric {
public:
    static constexpr int backlogConnectionsMax = 128;
    // Connections inside one host have no segment; they are cut like a default segment's.
    static constexpr std::size_t localPieceBytesMax = SegmentFaults{}.tcpPieceBytesMax;

    explicit SimTcpFabric(SimWorld& world);
    ~SimTcpFabric();

    // Listeners
    // Registers the listener on the address; port 0 picks a free port and writes it back.
    platform::NetError listen(SimTcpListener& listener, platform::SocketAddress& on);
    void unlisten(SimTcpListener& listener);
    SimTcpListener* findListener(std::uint64_t id) const;
    // Hands the next waiting connection of the listener to a new stream.
    std::unique_ptr<platform::TcpStream> accept(SimTcpListener& listener);

    // Streams
    platform::NetError connect(SimTcpStream& stream, platform::SocketAddress to);
    platform::IoResult send(std::uint64_t connection, int side, std::span<const std::uint8_t> data);
    platform::IoResult receive(std::uint64_t connection, int side, std::span<std::uint8_t> buffer,
                               bool consume);
    void shutdownSend(std::uint64_t connection, int side);
    // The owner lets go of its side: a FIN goes out after the data already sent.
    void release(std::uint64_t connection, int side);
    // The stream's read handler changed: report data that already waits.
    void readHandlerSet(std::uint64_t connection, int side);
    const SimTcpEnd* end(std::uint64_t connection, int side) const;
    bool isOpen(std::uint64_t connection, int side) const;

    // Faults
    bool breakConnection(std::uint64_t connection);
    std::size_t breakAllConnections(const SimHost& host);

private:
    static std::string describe(const SimTcpConnection& connection, int toSide);
    SimTcpConnection* find(std::uint64_t id);
    void arriveSyn(std::uint64_t id);
    void fail(std::uint64_t id, platform::NetError error);
    void schedulePiece(SimTcpConnection& connection, int toSide, std::vector<std::uint8_t> bytes);
    void scheduleFin(SimTcpConnection& connection, int fromSide);
    void arrivePiece(std::uint64_t id, int side, const std::vector<std::uint8_t>& bytes);
    void arriveFin(std::uint64_t id, int side);
    void windowFreed(SimTcpConnection& connection, int receiverSide);
    void postRead(SimTcpConnection& connection, int side);
    void runRead(std::uint64_t id, int side);
    void postClose(SimTcpConnection& connection, int side, platform::NetError reason);
    void postWrite(std::uint64_t id, int side);
    void postConnect(SimTcpConnection& connection, platform::NetError outcome);
    void forgetIfDone(std::uint64_t id);
    std::uint64_t nextArrivalMs(SimTcpConnection& connection, int toSide);

    SimWorld& m_world;
    std::map<std::uint64_t, std::unique_ptr<SimTcpConnection>> m_connections;
    std::vector<SimTcpListener*> m_listeners;
};

} // namespace veskar::sim
