/*
 * Drives the UDP sockets, TCP streams, listener, name lookup and interface list on the machine's
 * own network stack. A fixture holds one poll loop; tests open sockets on it, set handlers that
 * append to local variables, and then pump the loop until a condition on those variables holds.
 * Handlers run only while the loop is pumped, so nothing is received between pumps and no locking
 * is needed. Ports are chosen by the system and read back from the open socket, so tests do not
 * collide over fixed numbers. Tests that need a non-loopback address skip themselves when the
 * machine has none.
 */
#include "platform/poll_loop.h"
#include "platform/posix_net.h"
#include "platform/posix_tcp.h"
#include "platform/posix_udp.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Smoke tests on real loopback sockets. Waits are on real readiness only, each bounded by a
// watchdog timer so a fault fails the test instead of hanging it.

namespace veskar::platform {
namespace {

constexpr std::uint32_t watchdogMs = 5000;
const Ipv4Address loopbackAddress = Ipv4Address::fromOctets(127, 0, 0, 1);

// Returns a view, not a copy, so the text must outlive the span. With a literal argument the
// temporary string lives until the end of the full expression: long enough for a call such as
// sendTo(bytesOf("hello"), to), too short for a span kept in a variable.
std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The member order matters: the loop is built on the clock and the network stack on the loop, and
// destruction runs the other way round. Sockets belong in test locals or in members of a derived
// fixture, which are both destroyed before the loop they use.
struct NetFixture : ::testing::Test {
    SystemClock clock;
    PollLoop loop{clock};
    PosixNetStack net{loop};

    // Pumps until done() holds; false when the watchdog ran out first.
    bool pumpUntil(const std::function<bool()>& done)
    {
        bool expired = false;
        // The callback writes to a local by reference, so the timer has to be cancelled before
        // this function returns. Otherwise a later pump could fire it into a dead stack frame.
        const TimerId guard = loop.startOneShot(watchdogMs, [&] { expired = true; });
        // Lives outside the while loop because pumpOne takes it by reference and carries its value
        // from one pump to the next.
        std::uint8_t counter = 0;
        // The condition is tested before the first pump, so one that already holds returns without
        // handling any event.
        while (!done() && !expired) {
            loop.pumpOne(counter);
        }
        loop.cancelTimer(guard);
        // Asks the condition again instead of returning !expired, so a condition met in the same
        // pump as the timeout still counts as success.
        return done();
    }

    // Port 0 lets the system pick a free port, which callers read from local().port. The check is
    // an EXPECT because ASSERT macros return without a value and cannot be used in a function that
    // returns one, so after a failed open the caller still gets a socket object.
    std::unique_ptr<PosixUdpSocket> openUdp(const UdpOptions& options, bool bindToDevice = true)
    {
        auto socket = std::make_unique<PosixUdpSocket>(loop, bindToDevice);
        EXPECT_EQ(socket->open(0, options), NetError::None);
        return socket;
    }
};

// A non-loopback address of this machine, for the interface filter; zero when there is none.
Ipv4Address someLanAddress()
{
    for (const InterfaceInfo& info : listInterfaces()) {
        if (info.up && !info.loopback && !info.address.isZero()) {
            return info.address;
        }
    }
    return Ipv4Address::any();
}

// One way of tying the receiving socket: to no address, to the loopback address through its
// device, or to the loopback address with binding to the device turned off. The name becomes the
// suffix of the test name, so it must be unique and made of letters and digits.
struct UdpCase {
    const char* name;
    bool tieToLoopback;
    bool bindToDevice;
};

class UdpRoundTrip : public NetFixture, public ::testing::WithParamInterface<UdpCase> {};

TEST_P(UdpRoundTrip, DatagramArrivesThroughTheLoopWithItsSource)
{
    UdpOptions options;
    if (GetParam().tieToLoopback) {
        options.lanAddress = loopbackAddress;
    }
    auto receiver = openUdp(options, GetParam().bindToDevice);
    auto sender = openUdp(UdpOptions{});
    if (GetParam().tieToLoopback && GetParam().bindToDevice) {
        EXPECT_NE(receiver->tie(), PosixUdpSocket::Tie::None); // the device, or the filter without rights
    } else if (GetParam().tieToLoopback) {
        // With device binding turned off the outcome is fixed, so the exact tie can be demanded
        // here; in the branch above it depends on the rights of the process.
        EXPECT_EQ(receiver->tie(), PosixUdpSocket::Tie::PacketFilter);
    }

    std::vector<std::pair<std::string, SocketAddress>> received;
    receiver->setReadHandler([&] {
        std::uint8_t buffer[64];
        // Reads until the socket is empty, since both datagrams may be waiting by the time of one
        // report.
        while (auto datagram = receiver->receiveFrom(buffer)) {
            received.emplace_back(std::string(reinterpret_cast<char*>(buffer), datagram->size),
                                  datagram->source);
        }
    });
    // The receiver may be open on all addresses, so only its port is taken from local(); the
    // destination address is given explicitly.
    const SocketAddress to{loopbackAddress, receiver->local().port};
    ASSERT_EQ(sender->sendTo(bytesOf("hello"), to), NetError::None);
    ASSERT_EQ(sender->sendTo(bytesOf("again"), to), NetError::None);

    ASSERT_TRUE(pumpUntil([&] { return received.size() == 2; }));
    EXPECT_EQ(received[0].first, "hello");
    EXPECT_EQ(received[1].first, "again");
    EXPECT_EQ(received[0].second, (SocketAddress{loopbackAddress, sender->local().port}));

    // A tied socket speaks with its LAN address too.
    received.clear();
    auto echo = openUdp(options, GetParam().bindToDevice);
    ASSERT_EQ(echo->sendTo(bytesOf("from tied"), to), NetError::None);
    ASSERT_TRUE(pumpUntil([&] { return received.size() == 1; }));
    EXPECT_EQ(received[0].second, (SocketAddress{loopbackAddress, echo->local().port}));
}

INSTANTIATE_TEST_SUITE_P(Ties, UdpRoundTrip,
                         ::testing::Values(UdpCase{"AllAddresses", false, true},
                                           UdpCase{"LanAddressOnDevice", true, true},
                                           UdpCase{"LanAddressByFilter", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Uses the packet filter on purpose, by refusing the device binding, so the result does not depend
// on the rights of the test process.
TEST_F(NetFixture, FilterDropsDatagramsOfOtherInterfacesAndSendsFromTheLanAddress)
{
    const Ipv4Address lan = someLanAddress();
    if (lan.isZero()) {
        GTEST_SKIP() << "no non-loopback interface on this machine";
    }
    UdpOptions tied;
    tied.lanAddress = lan;
    auto receiver = openUdp(tied, false);
    auto sender = openUdp(UdpOptions{});
    ASSERT_EQ(receiver->tie(), PosixUdpSocket::Tie::PacketFilter);

    std::vector<std::string> received;
    receiver->setReadHandler([&] {
        std::uint8_t buffer[64];
        while (auto datagram = receiver->receiveFrom(buffer)) {
            received.emplace_back(reinterpret_cast<char*>(buffer), datagram->size);
        }
    });
    const std::uint16_t port = receiver->local().port;
    // Loopback traffic for another address is not ours; a datagram for our own address is.
    ASSERT_EQ(sender->sendTo(bytesOf("foreign"), SocketAddress{loopbackAddress, port}), NetError::None);
    // Sent second on purpose. Both datagrams go to the same socket, so one let through by mistake
    // would already be queued ahead of this one, and the exact comparison below would find
    // "foreign" in the list.
    ASSERT_EQ(sender->sendTo(bytesOf("ours"), SocketAddress{lan, port}), NetError::None);
    ASSERT_TRUE(pumpUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<std::string>{"ours"});

    // Replies carry the LAN address as source, even toward a loopback peer.
    std::vector<SocketAddress> sources;
    sender->setReadHandler([&] {
        std::uint8_t buffer[64];
        while (auto datagram = sender->receiveFrom(buffer)) {
            sources.push_back(datagram->source);
        }
    });
    // The sender is open on all addresses and can therefore be reached through loopback, while the
    // tied receiver must still show its LAN address as the source.
    ASSERT_EQ(receiver->sendTo(bytesOf("reply"), SocketAddress{loopbackAddress, sender->local().port}),
              NetError::None);
    ASSERT_TRUE(pumpUntil([&] { return !sources.empty(); }));
    EXPECT_EQ(sources[0], (SocketAddress{lan, port}));
}

// The parameter is the bindToDevice argument of openUdp: true asks for the device, false forces
// the packet filter.
class TiedBroadcast : public NetFixture, public ::testing::WithParamInterface<bool> {};

// What address detection relies on: the socket of a LAN address hears its own broadcast, and the
// broadcast carries the LAN address as its source.
TEST_P(TiedBroadcast, SocketHearsItsOwnBroadcastFromItsLanAddress)
{
    const Ipv4Address lan = someLanAddress();
    const Ipv4Address broadcast = broadcastFor(lan, listInterfaces());
    if (lan.isZero()) {
        GTEST_SKIP() << "no non-loopback interface on this machine";
    }
    UdpOptions tied;
    tied.lanAddress = lan;
    auto socket = openUdp(tied, GetParam());
    std::vector<SocketAddress> sources;
    socket->setReadHandler([&] {
        std::uint8_t buffer[64];
        while (auto datagram = socket->receiveFrom(buffer)) {
            sources.push_back(datagram->source);
        }
    });
    const std::uint16_t port = socket->local().port;
    ASSERT_EQ(socket->sendTo(bytesOf("probe"), SocketAddress{broadcast, port}), NetError::None);
    // The first probe goes to the broadcast address of the interface's own network, this one to
    // 255.255.255.255. The socket must hear both, so two sources are awaited.
    ASSERT_EQ(socket->sendTo(bytesOf("probe"), SocketAddress{Ipv4Address::allOnes(), port}), NetError::None);
    ASSERT_TRUE(pumpUntil([&] { return sources.size() == 2; }));
    EXPECT_EQ(sources[0], (SocketAddress{lan, port}));
    EXPECT_EQ(sources[1], (SocketAddress{lan, port}));
}

INSTANTIATE_TEST_SUITE_P(Ties, TiedBroadcast, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Device" : "Filter"); });

TEST_F(NetFixture, UdpOpenFailuresAreMapped)
{
    UdpOptions exclusive;
    // Both sockets must give up address reuse, or the system could let them share the port and the
    // second open would succeed.
    exclusive.reuseAddress = false;
    auto first = openUdp(exclusive);
    PosixUdpSocket second(loop, true);
    EXPECT_EQ(second.open(first->local().port, exclusive), NetError::AddressInUse);
    EXPECT_FALSE(second.isOpen());

    UdpOptions foreign;
    foreign.lanAddress = Ipv4Address::fromOctets(203, 0, 113, 7); // documentation range
    PosixUdpSocket third(loop, true);
    EXPECT_EQ(third.open(0, foreign), NetError::AddressNotAvailable);
    // A failed open leaves the socket closed, so sending reports Closed before the destination
    // matters.
    EXPECT_EQ(third.sendTo(bytesOf("x"), SocketAddress{loopbackAddress, 9}), NetError::Closed);
}

// Adds one connected pair to the network fixture. The client exists from the start; the server
// stream appears only when the accept handler runs, so tests must call connectPair() before
// touching it. Bytes and close reports of the server side are collected in members, which the
// tests compare with what the client did.
struct TcpFixture : NetFixture {
    std::unique_ptr<PosixTcpListener> listener = std::make_unique<PosixTcpListener>(loop);
    std::unique_ptr<TcpStream> client = net.createTcp();
    std::unique_ptr<TcpStream> server;
    std::string serverReceived;
    std::vector<NetError> serverCloses;

    void connectPair()
    {
        ASSERT_EQ(listener->listen(SocketAddress{loopbackAddress, 0}, 5), NetError::None);
        listener->setAcceptHandler([&] {
            server = listener->accept();
            // Set inside the accept handler, before control returns to the loop, so data or a
            // close that follows the connection at once finds its handler in place.
            server->setReadHandler([&] {
                std::uint8_t buffer[256];
                const IoResult got = server->receive(buffer);
                serverReceived.append(reinterpret_cast<char*>(buffer), got.bytes);
            });
            server->setCloseHandler([&](NetError error) { serverCloses.push_back(error); });
        });
        std::optional<NetError> connected;
        client->setConnectHandler([&](NetError error) { connected = error; });
        ASSERT_EQ(client->connect(SocketAddress{loopbackAddress, listener->local().port}), NetError::None);
        // Waits for both ends because their order is not fixed: the system can complete the
        // client's handshake before the listener has accepted the stream.
        ASSERT_TRUE(pumpUntil([&] { return connected.has_value() && server != nullptr; }));
        ASSERT_EQ(*connected, NetError::None);
    }
};

TEST_F(TcpFixture, ConnectSendReceiveAndPeerClose)
{
    connectPair();
    EXPECT_EQ(server->peer(), client->local());
    EXPECT_EQ(client->peer(), server->local());

    EXPECT_EQ(client->send(bytesOf("hello")).bytes, 5u);
    ASSERT_TRUE(pumpUntil([&] { return serverReceived == "hello"; }));

    std::string clientReceived;
    client->setReadHandler([&] {
        std::uint8_t buffer[16];
        // Peeking must leave the bytes in place, so the receive that follows has to return the
        // same count. The received text is gathered in a string because a stream may deliver
        // "welcome" in pieces.
        const IoResult peeked = client->peek(buffer);
        const IoResult got = client->receive(buffer);
        EXPECT_EQ(peeked.bytes, got.bytes);
        clientReceived.append(reinterpret_cast<char*>(buffer), got.bytes);
    });
    EXPECT_EQ(server->send(bytesOf("welcome")).bytes, 7u);
    ASSERT_TRUE(pumpUntil([&] { return clientReceived == "welcome"; }));

    // Data sent just before the close is read before the close is reported, and once only.
    EXPECT_EQ(client->send(bytesOf(" bye")).bytes, 4u);
    client->close();
    ASSERT_TRUE(pumpUntil([&] { return !serverCloses.empty(); }));
    EXPECT_EQ(serverReceived, "hello bye");
    // Gives a second close report the chance to arrive, so the single entry checked next really
    // means once.
    loop.drain();
    EXPECT_EQ(serverCloses, std::vector<NetError>{NetError::None});

    // Writing on toward the closed peer fails (its reset comes back at once on loopback) and never
    // raises SIGPIPE, which would end this process.
    server->send(bytesOf("late"));
    // The result of the first late send is not checked, since the system may accept those bytes
    // before the reset arrives. This second one meets the reset or the broken pipe, hence the two
    // accepted errors.
    const NetError again = server->send(bytesOf("later")).error;
    EXPECT_TRUE(again == NetError::Closed || again == NetError::ConnectionReset) << describe(again);
}

TEST_F(TcpFixture, FullSendBufferReportsWouldBlockThenWritableOnce)
{
    connectPair();
    int writable = 0;
    client->setWriteHandler([&] { ++writable; });
    server->setReadHandler({}); // the server stops reading so the buffers fill
    const std::vector<std::uint8_t> chunk(64 * 1024, 0x5A);
    std::size_t sent = 0;
    IoResult result;
    for (int i = 0; i < 4096 && result.error == NetError::None; ++i) { // at most 256 MiB
        result = client->send(chunk);
        // Counts the bytes of each call, the last one included, so a partly accepted chunk is not
        // lost from the total.
        sent += result.bytes;
    }
    ASSERT_EQ(result.error, NetError::WouldBlock);

    std::size_t drained = 0;
    server->setReadHandler([&] {
        std::uint8_t buffer[65536];
        const IoResult got = server->receive(buffer);
        drained += got.bytes;
    });
    // Needs both conditions: room must be reported to the client, and every byte it counted as
    // sent must reach the server. The drain below then lets any surplus report show up before the
    // count is compared with one.
    ASSERT_TRUE(pumpUntil([&] { return writable > 0 && drained == sent; }));
    loop.drain();
    EXPECT_EQ(writable, 1);
}

TEST_F(NetFixture, ConnectToAClosedPortIsRefused)
{
    std::uint16_t port = 0;
    {
        // Borrows a free port from the system and releases it when the block ends, which gives a
        // port number that nothing is listening on.
        PosixTcpListener probe(loop);
        ASSERT_EQ(probe.listen(SocketAddress{loopbackAddress, 0}, 1), NetError::None);
        port = probe.local().port;
    }
    auto stream = net.createTcp();
    std::optional<NetError> outcome;
    stream->setConnectHandler([&](NetError error) { outcome = error; });
    const NetError started = stream->connect(SocketAddress{loopbackAddress, port});
    // The refusal may come straight from connect or later through the handler; both are accepted,
    // and in the first case there is no report to wait for.
    if (started != NetError::None) {
        EXPECT_EQ(started, NetError::ConnectionRefused);
        return;
    }
    ASSERT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, NetError::ConnectionRefused);
    EXPECT_FALSE(stream->isOpen());
    EXPECT_EQ(stream->send(bytesOf("x")).error, NetError::Closed);
}

TEST_F(NetFixture, ResolveAndInterfaces)
{
    EXPECT_EQ(net.resolve("127.0.0.1"), loopbackAddress);
    EXPECT_EQ(net.resolve("localhost"), loopbackAddress);
    EXPECT_EQ(net.resolve(""), std::nullopt);

    bool sawLoopback = false;
    for (const InterfaceInfo& info : net.interfaces()) {
        if (info.address == loopbackAddress) {
            sawLoopback = true;
            EXPECT_TRUE(info.loopback);
            EXPECT_TRUE(info.up);
            EXPECT_EQ(info.netmask, Ipv4Address::fromOctets(255, 0, 0, 0));
            EXPECT_TRUE(info.broadcast.isZero()); // loopback cannot broadcast
        } else if (!info.broadcast.isZero()) {
            EXPECT_EQ(broadcastFor(info.address, net.interfaces()), info.broadcast);
        }
    }
    // Without this check the test would pass on an empty interface list, because the checks inside
    // the loop would never run.
    EXPECT_TRUE(sawLoopback);
}

TEST(NetErrorMapping, ErrnoValues)
{
    // EACCES and EPERM share one result, and EMSGSIZE shows that a code without a counterpart of
    // its own falls back to Other.
    const std::pair<int, NetError> cases[] = {
        {0, NetError::None},
        {EAGAIN, NetError::WouldBlock},
        {EACCES, NetError::AccessDenied},
        {EPERM, NetError::AccessDenied},
        {EADDRINUSE, NetError::AddressInUse},
        {EADDRNOTAVAIL, NetError::AddressNotAvailable},
        {ECONNREFUSED, NetError::ConnectionRefused},
        {ECONNRESET, NetError::ConnectionReset},
        {ENOTCONN, NetError::NotConnected},
        {ENETUNREACH, NetError::Unreachable},
        {ETIMEDOUT, NetError::TimedOut},
        {EPIPE, NetError::Closed},
        {EMSGSIZE, NetError::Other},
    };
    for (const auto& [code, expected] : cases) {
        EXPECT_EQ(netErrorFromErrno(code), expected) << "errno " << code;
    }
}

} // namespace
} // namespace veskar::platform
