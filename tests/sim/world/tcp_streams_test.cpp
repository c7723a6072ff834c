/*
 * Exercises simulated TCP connections between two hosts: data in small pieces, orderly close,
 * failed connects, the backlog, broken connections and a sender held up by a full receiver. An End
 * records what the handlers of one side report, and connectPair() gives a test two Ends joined
 * through ann's listener. From there a test sends, closes or cuts, drives the world through
 * virtual time, and compares the records.
 */
#include "platform/byte_io.h"
#include "platform/net.h"
#include "support/sim_test.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veskar::sim {
namespace {

using platform::IoResult;
using platform::NetError;
using platform::SocketAddress;

constexpr std::uint16_t relayPort = 77;

// The second term keeps the sequence from repeating every 256 bytes: byte 0 is 0, while byte 256
// is 1792 + 1, which is 1 as a byte. Data shifted by 256 bytes therefore shows up in a comparison.
std::vector<std::uint8_t> pattern(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    return bytes;
}

// One side of a connection: keeps what it reads and how the connection ended.
struct End {
    std::unique_ptr<platform::TcpStream> stream;
    std::vector<std::uint8_t> received;
    int reads = 0;
    bool endOfStream = false;
    std::optional<NetError> connected;
    std::vector<NetError> closes;

    // Needs stream to be set. The handlers keep this, so an End must not move afterwards. It may
    // be called again to put the three handlers back, as tests do after taking the read handler
    // away.
    void watch()
    {
        stream->setConnectHandler([this](NetError outcome) { connected = outcome; });
        stream->setCloseHandler([this](NetError reason) { closes.push_back(reason); });
        stream->setReadHandler([this] {
            ++reads;
            std::uint8_t buffer[512];
            const IoResult result = stream->receive(buffer);
            // Success with zero bytes means end of stream, as with a plain socket. One call takes
            // at most 512 bytes; what is left waits for further calls.
            if (result.error == NetError::None && result.bytes == 0) {
                endOfStream = true;
            }
            received.insert(received.end(), buffer, buffer + result.bytes);
        });
    }
};

class TcpWorld : public testing::SimTest {
protected:
    TcpWorld()
    {
        SegmentFaults faults;
        faults.latencyMsMin = 1;
        faults.latencyMsMax = 6;
        faults.tcpPieceBytesMax = 13;
        world().setSegmentFaults(lan, faults);
    }

    // Listens on ann, connects from bob, accepts: both ends watched and established.
    void connectPair(End& client, End& server)
    {
        // Assigning a new listener drops the old one, so a test can call this twice and use the
        // same port again.
        listener = ann.net().createListener();
        ASSERT_EQ(listener->listen({platform::Ipv4Address::any(), relayPort}, 5), NetError::None);
        // server is captured by reference while the listener belongs to the fixture, so the End
        // has to live as long as connections may still come in.
        listener->setAcceptHandler([&] {
            server.stream = listener->accept();
            server.watch();
        });
        client.stream = bob.net().createTcp();
        client.watch();
        ASSERT_EQ(client.stream->connect({ann.address(), relayPort}), NetError::None);
        ASSERT_TRUE(world().runUntil([&] { return client.connected && server.stream; }, 1000));
        ASSERT_EQ(client.connected, NetError::None);
    }

    SegmentId lan = world().addSegment(ipv4("10.0.0.0"), 24);
    SimHost& ann = addHost("ann", "10.0.0.1");
    SimHost& bob = addHost("bob", "10.0.0.2");
    std::unique_ptr<platform::TcpListener> listener;
};

TEST_F(TcpWorld, StreamArrivesInPiecesByteIdenticalAndInOrder)
{
    End client;
    End server;
    connectPair(client, server);
    EXPECT_EQ(server.stream->peer().address, bob.address());
    EXPECT_EQ(server.stream->local(), (SocketAddress{ann.address(), relayPort}));
    EXPECT_EQ(client.stream->local(), server.stream->peer());

    const std::vector<std::uint8_t> upstream = pattern(20000);
    const std::vector<std::uint8_t> downstream = pattern(3000);
    ASSERT_EQ(client.stream->send(upstream).bytes, upstream.size());
    ASSERT_EQ(server.stream->send(downstream).bytes, downstream.size());
    ASSERT_TRUE(world().runUntilIdle(60000));

    EXPECT_EQ(server.received, upstream);
    EXPECT_EQ(client.received, downstream);
    // Pieces of at most 13 bytes travelled toward bob.
    std::size_t pieces = 0;
    for (const std::string& line : world().trace()) {
        pieces += line.find(" ann>bob ") != std::string::npos && line.ends_with(" bytes") ? 1 : 0;
    }
    // 3000 / 13 is 230 in whole numbers, which is a lower bound, since 230 pieces of 13 bytes
    // carry only 2990.
    EXPECT_GE(pieces, downstream.size() / 13);
}

TEST_F(TcpWorld, PeerCloseIsSeenAsEndOfStreamAfterTheLastBytes)
{
    End client;
    End server;
    connectPair(client, server);
    ASSERT_EQ(server.stream->send(platform::asBytes("goodbye")).bytes, 7u);
    // The stream is closed and destroyed with the data still under way; the seven bytes must
    // arrive all the same.
    server.stream->close();
    server.stream.reset();
    // Leave the data waiting for a moment: peek must not take it.
    client.stream->setReadHandler(nullptr);
    world().advance(100);
    std::uint8_t buffer[16];
    ASSERT_EQ(client.stream->peek(buffer).bytes, 7u);
    ASSERT_EQ(client.stream->peek(buffer).bytes, 7u);

    // Setting the read handler again must report the data that already waits, since the peer is
    // gone and sends nothing more.
    client.watch();
    world().advance(100);
    EXPECT_EQ(std::string(client.received.begin(), client.received.end()), "goodbye");
    EXPECT_TRUE(client.endOfStream);
    EXPECT_EQ(client.closes, std::vector<NetError>{NetError::None});
    EXPECT_TRUE(client.stream->isOpen()); // our side stays usable until we close it
}

TEST_F(TcpWorld, ConnectFailsAsTheRealNetworkWould)
{
    world().setTcpConnectTimeoutMs(21000);
    struct Case {
        const char* what;
        const char* address;
        NetError expected;
        std::uint64_t atLeastMs;
        std::uint64_t atMostMs;
    };
    // The refusal takes one trip there and one back at 1 to 6 ms each, hence 2 to 12 ms. The other
    // two get no answer and end exactly at the timeout of 21000 ms.
    const Case cases[] = {
        {"nothing listens", "10.0.0.1", NetError::ConnectionRefused, 2, 12},
        {"nobody holds the address", "10.0.0.99", NetError::TimedOut, 21000, 21000},
        {"no route to the address", "172.16.0.1", NetError::TimedOut, 21000, 21000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        End client;
        client.stream = bob.net().createTcp();
        client.watch();
        const std::uint64_t start = world().nowMs();
        // Even a connect that is bound to fail starts without an error; the outcome comes later
        // through the connect handler.
        ASSERT_EQ(client.stream->connect({ipv4(c.address), relayPort}), NetError::None);
        ASSERT_TRUE(world().runUntil([&] { return client.connected.has_value(); }, 60000));
        EXPECT_EQ(client.connected, c.expected);
        EXPECT_GE(world().nowMs() - start, c.atLeastMs);
        EXPECT_LE(world().nowMs() - start, c.atMostMs);
        EXPECT_EQ(client.stream->send(platform::asBytes("x")).error, NetError::NotConnected);
    }
}

TEST_F(TcpWorld, ConnectionsBeyondTheBacklogAreRefused)
{
    listener = ann.net().createListener();
    ASSERT_EQ(listener->listen({ann.address(), relayPort}, 2), NetError::None);
    // Sized once and not grown afterwards, because the handlers point into the elements.
    std::vector<End> clients(3);
    for (End& client : clients) {
        client.stream = bob.net().createTcp();
        client.watch();
        ASSERT_EQ(client.stream->connect({ann.address(), relayPort}), NetError::None);
        world().advance(20); // nobody accepts
    }
    // The first two are connected although accept() has not been called yet: they wait in the
    // backlog of 2, and the third finds it full.
    EXPECT_EQ(clients[0].connected, NetError::None);
    EXPECT_EQ(clients[1].connected, NetError::None);
    EXPECT_EQ(clients[2].connected, NetError::ConnectionRefused);
    EXPECT_NE(listener->accept(), nullptr);
    EXPECT_NE(listener->accept(), nullptr);
    EXPECT_EQ(listener->accept(), nullptr);
}

TEST_F(TcpWorld, BrokenConnectionIsReportedOnBothSidesAsReset)
{
    End client;
    End server;
    connectPair(client, server);
    ASSERT_EQ(client.stream->send(pattern(500)).bytes, 500u);
    // No time has passed since send(), so the 500 bytes are still on the way when the connection
    // is cut.
    ASSERT_TRUE(world().breakConnection(*server.stream));
    ASSERT_TRUE(world().runUntilIdle(1000));

    EXPECT_EQ(client.closes, std::vector<NetError>{NetError::ConnectionReset});
    EXPECT_EQ(server.closes, std::vector<NetError>{NetError::ConnectionReset});
    EXPECT_TRUE(server.received.empty()); // what was on the way is lost with the connection
    std::uint8_t buffer[8];
    EXPECT_EQ(client.stream->receive(buffer).error, NetError::ConnectionReset);
    EXPECT_EQ(server.stream->send(platform::asBytes("x")).error, NetError::ConnectionReset);
    EXPECT_FALSE(client.stream->isOpen());

    // Cutting every connection of a host.
    End second;
    End secondServer;
    connectPair(second, secondServer);
    // The first pair is broken already and is not counted again, so one connection is left to cut.
    EXPECT_EQ(world().breakAllConnections(bob), 1u);
    ASSERT_TRUE(world().runUntilIdle(1000));
    EXPECT_EQ(secondServer.closes, std::vector<NetError>{NetError::ConnectionReset});
}

TEST_F(TcpWorld, ClientGivingUpDuringTheHandshakeResetsTheAcceptedSide)
{
    listener = ann.net().createListener();
    ASSERT_EQ(listener->listen({platform::Ipv4Address::any(), relayPort}, 5), NetError::None);
    End server;
    listener->setAcceptHandler([&] {
        server.stream = listener->accept();
        server.watch();
    });
    End client;
    client.stream = bob.net().createTcp();
    client.watch();
    ASSERT_EQ(client.stream->connect({ann.address(), relayPort}), NetError::None);
    // Accepted on ann; the answer is still on its way back to bob.
    ASSERT_TRUE(world().runUntil([&] { return server.stream != nullptr; }, 1000));
    ASSERT_FALSE(client.connected);
    // Destroying the stream before its handshake is complete must reach ann as a reset, not as the
    // orderly close that NetError::None would stand for.
    client.stream.reset();
    ASSERT_TRUE(world().runUntilIdle(1000));
    EXPECT_EQ(server.closes, std::vector<NetError>{NetError::ConnectionReset});
}

TEST_F(TcpWorld, FullReceiverMakesTheSenderWaitForTheWriteHandler)
{
    world().setTcpReceiveBufferBytes(1000);
    End client;
    End server;
    connectPair(client, server);
    server.stream->setReadHandler(nullptr); // not reading yet

    const std::vector<std::uint8_t> data = pattern(5000);
    // Only 1000 of the 5000 bytes fit into the receive buffer, and with nobody reading, the send
    // after this one finds no room at all.
    std::size_t sent = client.stream->send(data).bytes;
    EXPECT_EQ(sent, 1000u);
    EXPECT_EQ(client.stream->send(std::span(data).subspan(sent)).error, NetError::WouldBlock);
    int writeCalls = 0;
    client.stream->setWriteHandler([&] {
        ++writeCalls;
        // Send until the window is full again; the next write call comes when it opens.
        for (;;) {
            const IoResult result = client.stream->send(std::span(data).subspan(sent));
            sent += result.bytes;
            // sent has grown before this check, so a partial send counts too. Stopping at
            // data.size() avoids a further send of an empty span.
            if (result.error != NetError::None || sent == data.size()) {
                break;
            }
        }
    });
    world().advance(1000);
    EXPECT_EQ(writeCalls, 0);

    server.watch();
    ASSERT_TRUE(world().runUntil([&] { return server.received.size() == data.size(); }, 60000));
    EXPECT_EQ(server.received, data);
    // 4000 bytes remain after the first send and one call can place at most 1000 of them, so at
    // least four calls are needed.
    EXPECT_GE(writeCalls, 4);
}

} // namespace
} // namespace veskar::sim
