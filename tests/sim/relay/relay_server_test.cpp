/*
 * Checks the serving end of the relay: who meets whom on which port, who is refused, and how
 * connections end when a client breaks off, stalls, stays silent or sends a bad length. Full
 * instances act as ordinary clients, and a RawPeer takes over where a client has to misbehave.
 * Users on port 255 meet on the Ovix address, while port 5 joins a client to the server's LAN,
 * where a third host can watch it come and go. Most outcomes are checked twice, in the user lists
 * and in the server's connection counts or log.
 */
#include "core/packet.h"
#include "core/packet_body.h"
#include "core/presence_bodies.h"
#include "relay_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace veskar::relay::testing {
namespace {

using core::LinkEvent;
using core::RelayFrame;

// An id is the address in hex, a '#' and the slot. Calling rfind() with position 0 tests the
// prefix only. An empty list passes, so the size has to be checked separately.
bool allOnOvixAddress(const std::vector<std::string>& ids)
{
    return std::all_of(ids.begin(), ids.end(),
                       [](const std::string& id) { return id.rfind("FF.FF.FF.FF#", 0) == 0; });
}

// Equals the list's size only when no id occurs twice, that is, when each user has a slot of its
// own.
std::size_t distinct(const std::vector<std::string>& ids)
{
    return std::set<std::string>(ids.begin(), ids.end()).size();
}

using RelayServerTest = RelayWorld;

TEST_F(RelayServerTest, TwoClientsAndTheServersUserMeetOnTheOvixPort)
{
    RelayInstance& srv = add("srv", 1);
    RelayInstance& ann = add("ann", 2);
    RelayInstance& bob = add("bob", 3);
    settle();
    // ann types the command; bob's start-up list joins him.
    ann.core.commands().handleLine(ann.lanPort(255)->mainRoom(), "/ovix 10.0.0.1");
    // The port list is empty, yet bob still gets port 255, which is opened with every connection
    // here.
    bob.relay->connect("10.0.0.1", "", {});
    settle();

    // The server's user takes part through the LAN port 255 and the clients through their Ovix
    // networks, yet all three lists must show the same three users.
    for (const core::Port* port : {srv.lanPort(255), ann.ovixPort(255), bob.ovixPort(255)}) {
        const std::vector<std::string> ids = RelayInstance::ids(port);
        EXPECT_EQ(ids.size(), 3u);
        EXPECT_EQ(distinct(ids), 3u) << "three slots";
        EXPECT_TRUE(allOnOvixAddress(ids));
    }
    ASSERT_NE(ann.ovix(), nullptr);
    EXPECT_EQ(ann.ovix()->name, "srv") << "the welcome names the network";
    EXPECT_EQ(ann.saw("Ovix server contacted. Waiting for reply..."), 1u);
    EXPECT_EQ(ann.saw("Welcome to Ovix server srv"), 1u);
    EXPECT_TRUE(srv.logged("Ovix server: Incoming connection from 10.0.0.2"));
    EXPECT_TRUE(srv.logged("Ovix server: Incoming connection from 10.0.0.3"));
    // Comparing the whole list also fixes the order, ann before bob, and rules out further events.
    EXPECT_EQ(srv.frontend.relayEvents,
              (std::vector<std::string>{"Ovix server: Incoming connection from 10.0.0.2",
                                        "Ovix server: Incoming connection from 10.0.0.3"}))
        << "a server without a chat log shows them too";
    EXPECT_EQ(srv.relay->server().openConnectionCount(), 2u);
}

// Expected results for one value of acceptOvixToLan: the number of users dan sees on port 5, and
// how often ann is told that the LAN cannot be reached.
struct LanAccessCase {
    bool acceptToLan;
    std::size_t danSees;
    std::size_t annNotices;
};

class RelayLanAccessTest : public RelayWorld, public ::testing::WithParamInterface<LanAccessCase> {};

TEST_P(RelayLanAccessTest, ClientOnPort5AppearsOnTheServersLanOnlyWhenAllowed)
{
    core::Settings serverSettings;
    serverSettings.acceptOvixToLan = GetParam().acceptToLan;
    RelayInstance& srv = add("srv", 1, serverSettings);
    RelayInstance& dan = add("dan", 4);
    RelayInstance& ann = add("ann", 2);
    // The LAN side of port 5 is up and settled before ann connects, so whatever dan's list gains
    // afterwards comes from her.
    srv.core.presence().openPort(*srv.core.lan(), 5);
    dan.core.presence().openPort(*dan.core.lan(), 5);
    settle();
    const std::vector<std::uint8_t> ports{5};
    ann.relay->connect("10.0.0.1", "", ports);
    settle();

    const std::vector<std::string> seenByDan = RelayInstance::ids(dan.lanPort(5));
    // With access allowed dan sees himself, srv and ann, which makes 3; when it is refused ann is
    // missing and 2 remain.
    EXPECT_EQ(seenByDan.size(), GetParam().danSees);
    EXPECT_EQ(ann.saw("Connection aborted: LAN is unreacheable !"), GetParam().annNotices);
    if (GetParam().acceptToLan) {
        // The remote user carries the server's address with a slot of its own.
        EXPECT_EQ(std::count(seenByDan.begin(), seenByDan.end(), "0A.00.00.01#00"), 1);
        EXPECT_EQ(std::count(seenByDan.begin(), seenByDan.end(), "0A.00.00.01#01"), 1);
        EXPECT_EQ(RelayInstance::ids(ann.ovixPort(5)).size(), 3u) << "ann sees srv, dan and herself";
    } else {
        EXPECT_TRUE(RelayInstance::active(ann.ovixPort(255))) << "the Ovix port is not affected";
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, RelayLanAccessTest,
                         ::testing::Values(LanAccessCase{true, 3, 0}, LanAccessCase{false, 2, 1}),
                         [](const auto& info) { return info.param.acceptToLan ? "Allowed" : "Refused"; });

TEST_F(RelayServerTest, ProxyOnlyInstanceRefusesDirectClientsAndRelaysProxiedOnes)
{
    RelayInstance& srv = add("srv", 1);
    core::Settings proxyOnly;
    proxyOnly.acceptOvix = false;
    RelayInstance& prx = add("prx", 5, proxyOnly);
    RelayInstance& ann = add("ann", 2);
    RelayInstance& bob = add("bob", 3);
    // The server stands before the '#' and the proxy after it, so ann reaches srv through prx,
    // while bob addresses prx as if it were the server.
    ann.relay->connect("10.0.0.1#10.0.0.5");
    bob.relay->connect("10.0.0.5");
    settle();

    EXPECT_EQ(bob.saw("Access denied to server"), 1u);
    EXPECT_EQ(bob.frontend.boxes, std::vector<std::string>{"Access denied to server"});
    EXPECT_EQ(ann.saw("Proxy server contacted. Waiting for reply..."), 1u);
    EXPECT_EQ(ann.saw("Welcome to Ovix server srv"), 1u);
    // The two users are ann and srv; the proxy passes the traffic on without appearing as a user
    // itself.
    EXPECT_EQ(RelayInstance::ids(ann.ovixPort(255)).size(), 2u);
    EXPECT_EQ(RelayInstance::ids(srv.lanPort(255)).size(), 2u);
    EXPECT_TRUE(prx.logged("Ovix proxy server: Incoming connection from 10.0.0.2 to server 10.0.0.1"));
    EXPECT_TRUE(srv.logged("Ovix server: Incoming connection from 10.0.0.5"));
    EXPECT_EQ(prx.relay->server().openConnectionCount(), 1u) << "bob's refused connection is gone";
}

TEST_F(RelayServerTest, ClientRequestTimesOutOnTheServersTimerWithItsToken)
{
    add("srv", 1);
    RelayInstance& ann = add("ann", 2);
    ann.relay->connect("10.0.0.1");
    settle();
    std::vector<std::uint32_t> timedOut;
    // The observer is added after the join has settled, so requests that ran out during the join
    // are not counted.
    ann.core.dispatcher().onLinkEvent([&](core::Port&, LinkEvent event, std::uint32_t token, std::uint32_t) {
        if (event == LinkEvent::RequestTimedOut) {
            timedOut.push_back(token);
        }
    });
    core::PortLink& link = *ann.ovixPort(255)->link();
    // Both timers run for 2000 ms and differ only in their token. Cancelling the second must leave
    // the first one running.
    link.control(LinkEvent::StartRequestTimer, 0xC0FFEE11u, 2000);
    link.control(LinkEvent::StartRequestTimer, 0x0BADF00Du, 2000);
    link.control(LinkEvent::CancelRequestTimer, 0x0BADF00Du);

    // At 1900 ms neither timer is due. The next step reaches 2200 ms, which leaves 200 ms for the
    // messages between client and server.
    world.advance(1900);
    EXPECT_TRUE(timedOut.empty());
    world.advance(300);
    EXPECT_EQ(timedOut, std::vector<std::uint32_t>{0xC0FFEE11u});
}

TEST_F(RelayServerTest, BrokenClientLeavesEveryPortAtOnce)
{
    RelayInstance& srv = add("srv", 1);
    RelayInstance& dan = add("dan", 4);
    RelayInstance& ann = add("ann", 2);
    srv.core.presence().openPort(*srv.core.lan(), 5);
    dan.core.presence().openPort(*dan.core.lan(), 5);
    settle();
    const std::vector<std::uint8_t> ports{5};
    ann.relay->connect("10.0.0.1", "", ports);
    settle();
    ASSERT_EQ(RelayInstance::ids(srv.lanPort(255)).size(), 2u);
    // Those three are dan, srv and ann, so one fewer is expected once ann's connection is gone.
    ASSERT_EQ(RelayInstance::ids(dan.lanPort(5)).size(), 3u);

    // The break gives ann no chance to say goodbye, so the server has to announce her departure on
    // the ports she was in.
    world.breakAllConnections(ann.host);
    world.advance(100); // far from any ping time-out

    EXPECT_EQ(RelayInstance::ids(srv.lanPort(255)).size(), 1u);
    EXPECT_EQ(RelayInstance::ids(dan.lanPort(5)).size(), 2u);
    EXPECT_EQ(srv.saw("ann leaves chat room (Connection failed)"), 2u) << "in ports 255 and 5";
    // dan shares only port 5 with ann, so he gets one line where srv gets two.
    EXPECT_EQ(dan.saw("ann leaves chat room (Connection failed)"), 1u);
    EXPECT_TRUE(srv.logged("Ovix server: Closing connection from 10.0.0.2"));
    EXPECT_GE(ann.saw("Disconnected from Ovix server !!!"), 1u);
    EXPECT_EQ(srv.relay->server().connectionCount(), 0u);
}

// A client heard on the LAN leaves it at once when its connection goes, even one that never said
// its port was active: no ghost stays behind until the ping time-out.
TEST_F(RelayServerTest, AClientThatGoesAwayUnannouncedLeavesAtOnce)
{
    RelayInstance& srv = add("srv", 1);
    RelayInstance& dan = add("dan", 4);
    RawPeer& ghost = addPeer("ghost", 9);
    dan.core.presence().openPort(*dan.core.lan(), 5);
    ghost.connect(srv.address(), relayTcpPortDefault);
    settle();
    ghost.send(RelayFrame::hello(0));
    ghost.send(RelayFrame::openPort(5));
    settle();
    ASSERT_EQ(ghost.framesOf(core::RelayFrameKind::Control).size(), 1u) << "its slot";
    // This user record puts the ghost on dan's list, and its nick is the name that the leave line
    // shows later.
    core::Packet record(core::PacketType::UserInfo);
    core::BodyWriter body(record);
    body.textField(core::userRecord::nickOffset, "ghost");
    body.textField(core::userRecord::computerNameOffset, "GHOST");
    ghost.send(RelayFrame::packetData(5, record)); // no Control 1 ever
    settle();
    ASSERT_EQ(RelayInstance::ids(dan.lanPort(5)).size(), 2u) << "dan and the ghost";

    world.breakAllConnections(ghost.host);
    world.advance(100); // far from any ping time-out
    EXPECT_EQ(RelayInstance::ids(dan.lanPort(5)).size(), 1u);
    EXPECT_EQ(dan.saw("ghost leaves chat room (Connection failed)"), 1u);
}

TEST_F(RelayServerTest, StalledClientIsDroppedAndTheOthersKeepTalking)
{
    // A 4096-byte buffer holds only nine whole 440-byte frames, so a client that stops reading
    // soon leaves the rest waiting at the server.
    world.setTcpReceiveBufferBytes(4096);
    RelayInstance& srv = add("srv", 1);
    RelayInstance& ann = add("ann", 2);
    RelayInstance& cy = add("cy", 3);
    RawPeer& stuck = addPeer("stuck", 9);
    ann.relay->connect("10.0.0.1");
    cy.relay->connect("10.0.0.1");
    stuck.connect(srv.address(), relayTcpPortDefault);
    settle();
    stuck.send(RelayFrame::hello(0));
    stuck.send(RelayFrame::openPort(255));
    // Reading stops before the world runs on, so even the answers to the greeting and the port
    // request stay unread.
    stuck.reading = false;
    settle();
    ASSERT_EQ(srv.relay->server().openConnectionCount(), 3u);

    // ann floods the Ovix port; everything is relayed to every client, stuck included.
    core::Packet filler(core::PacketType::Alive);
    filler.bytes().back() = 1; // whole 440-byte frames
    // The loop stops as soon as a connection goes. Its limit of 40 batches of 40 packets, 1600 in
    // all, ends the test if none does, and the count below then fails.
    for (int batch = 0; batch < 40 && srv.relay->server().connectionCount() == 3; ++batch) {
        for (int i = 0; i < 40; ++i) {
            // Each send() gets a fresh copy, so the filler stays the same whatever happens to the
            // packet on its way.
            core::Packet copy = filler;
            ann.ovixPort(255)->link()->send(copy);
        }
        // The pause gives clients that do read time to drain their streams, so only the stuck one
        // falls further behind.
        world.advance(50);
    }
    settle();
    EXPECT_EQ(srv.relay->server().connectionCount(), 2u);
    EXPECT_TRUE(srv.logged("Ovix server: Closing connection from 10.0.0.9"));
    const std::string dropped = "Ovix server: Dropping connection from 10.0.0.9: the client stopped reading "
                                "and its send queue is full";
    EXPECT_TRUE(srv.logged(dropped));
    const auto& shown = srv.frontend.relayEvents;
    EXPECT_NE(std::find(shown.begin(), shown.end(), dropped), shown.end());
    // The reason is reported before the closing line, which must be the last event shown.
    EXPECT_EQ(shown.back(), "Ovix server: Closing connection from 10.0.0.9");
    EXPECT_TRUE(RelayInstance::active(ann.ovixPort(255)));
    EXPECT_TRUE(RelayInstance::active(cy.ovixPort(255)));

    // A nick change that travels from ann to cy shows that the relay still carries traffic between
    // the remaining clients.
    ann.core.presence().changeNick("annie");
    settle();
    EXPECT_EQ(cy.saw("ann is known as annie"), 1u);
}

TEST_F(RelayServerTest, ConnectionThatNeverGreetsIsClosed)
{
    RelayInstance& srv = add("srv", 1);
    RawPeer& silent = addPeer("silent", 9);
    silent.connect(srv.address(), relayTcpPortDefault);
    // One second before the handshake limit the connection must still be there; the next step ends
    // one second past it.
    world.advance(ServerConnection::handshakeTimeoutMs - 1000);
    EXPECT_EQ(srv.relay->server().connectionCount(), 1u);
    world.advance(2000);
    EXPECT_TRUE(silent.peerClosed);
    // The peer never closes its side; the server lets go after its linger time.
    world.advance(RelayStream::closeLingerMs);
    EXPECT_EQ(srv.relay->server().connectionCount(), 0u);
    // Both prefixes are checked because the server and proxy roles log under different names.
    EXPECT_TRUE(std::none_of(srv.log.lines.begin(), srv.log.lines.end(),
                             [](const std::string& line) {
                                 return line.rfind("Ovix server:", 0) == 0 ||
                                        line.rfind("Ovix proxy server:", 0) == 0;
                             }))
        << "a connection that never spoke leaves no line: " << ::testing::PrintToString(srv.log.lines);
}

// The first two bytes are the length field, low byte first, so 0xB9, 0x01 gives 0x01B9, or 441.
struct BadLengthCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

class RelayBadLengthTest : public RelayWorld, public ::testing::WithParamInterface<BadLengthCase> {};

TEST_P(RelayBadLengthTest, LengthOutsideTheFrameLimitsClosesTheConnection)
{
    RelayInstance& srv = add("srv", 1);
    RawPeer& peer = addPeer("peer", 9);
    peer.connect(srv.address(), relayTcpPortDefault);
    settle();
    // A valid greeting goes first, so the bad length meets a connection that is already accepted.
    // That is also why a closing line is logged here, unlike for a connection that never spoke.
    peer.send(RelayFrame::hello(0));
    peer.sendBytes(GetParam().bytes);
    settle();
    EXPECT_TRUE(peer.peerClosed);
    EXPECT_EQ(srv.relay->server().connectionCount(), 0u);
    EXPECT_TRUE(srv.logged("Ovix server: Closing connection from 10.0.0.9"));
    ASSERT_FALSE(peer.frames.empty());
    EXPECT_EQ(peer.frames.front().kind(), core::RelayFrameKind::Hello) << "the welcome came first";
}

// Two lengths are too small, 0 and 3. On the other side, 441 is one past a whole 440-byte frame,
// and 0xFFFF is the largest value the field can hold.
INSTANTIATE_TEST_SUITE_P(Lengths, RelayBadLengthTest,
                         ::testing::Values(BadLengthCase{"three", {3, 0, 255}},
                                           BadLengthCase{"zero", {0, 0, 1, 1}},
                                           BadLengthCase{"441", {0xB9, 0x01, 255, 2}},
                                           BadLengthCase{"max", {0xFF, 0xFF, 0, 0, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayServerTest, ShutdownClosesEveryConnectionAndWaitsForThem)
{
    RelayInstance& srv = add("srv", 1);
    RelayInstance& ann = add("ann", 2);
    RelayInstance& bob = add("bob", 3);
    ann.relay->connect("10.0.0.1");
    bob.relay->connect("10.0.0.1");
    settle();
    ASSERT_EQ(srv.relay->server().connectionCount(), 2u);

    bool finished = false;
    srv.core.shutdown([&] { finished = true; }); // networks first, then the relay's connections
    // The callback may have to wait for connections that linger, so the limit is the linger time
    // plus one second.
    EXPECT_TRUE(world.runUntil([&] { return finished; }, RelayStream::closeLingerMs + 1000));
    // Checked with no further simulated time, so the callback must not come before the last
    // connection is gone and the listener is closed.
    EXPECT_EQ(srv.relay->server().connectionCount(), 0u);
    EXPECT_FALSE(srv.relay->server().listening());
    // The clients learn of the closing through their own streams, so the world runs on before
    // their messages are checked.
    settle();
    EXPECT_GE(ann.saw("Disconnected from Ovix server !!!"), 1u);
    EXPECT_GE(bob.saw("Disconnected from Ovix server !!!"), 1u);
}

} // namespace
} // namespace veskar::relay::testing
