/*
 * Checks the client's end of a relay link: targets that fail, the order in which ports open,
 * closing one port or the whole network, and a stream that stops making sense. Where the exact
 * bytes or the moment of an answer matter, a RawPeer plays the server; otherwise full instances
 * talk to each other. Results are read from the link's status, the port states and the lines shown
 * to the user.
 */
#include "core/packet.h"
#include "relay_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace veskar::relay::testing {
namespace {

using core::LinkEvent;
using core::RelayFrame;
using core::RelayFrameKind;

using RelayLinkTest = RelayWorld;

// The argument is a server alone or server#proxy. The name becomes part of the test's name, where
// GoogleTest takes only letters, digits and underscores and needs each one to be unique.
struct NotFoundCase {
    const char* name;
    const char* argument;
};

class RelayNotFoundTest : public RelayWorld, public ::testing::WithParamInterface<NotFoundCase> {};

TEST_P(RelayNotFoundTest, ShowsServerNotFoundInTheOvixPort)
{
    core::Settings quiet;
    quiet.acceptOvix = false;
    quiet.acceptOvixProxy = false;
    add("quiet", 1, quiet); // nothing listens on its relay port
    core::Settings proxyOnly;
    proxyOnly.acceptOvix = false;
    add("prx", 5, proxyOnly);
    RelayInstance& ann = add("ann", 2);
    ann.relay->connect(GetParam().argument);
    settle();

    ASSERT_NE(ann.ovixPort(255), nullptr) << "the ports stay open";
    EXPECT_EQ(ann.saw("Server not found !!!"), 1u);
    // The whole list is compared, so a second box would fail the test too.
    EXPECT_EQ(ann.frontend.boxes, std::vector<std::string>{"Server not found !!!"});
    EXPECT_EQ(ann.relay->links().front()->lastStatus(), LinkEvent::ServerNotFound);
}

INSTANTIATE_TEST_SUITE_P(Targets, RelayNotFoundTest,
                         ::testing::Values(NotFoundCase{"NothingListens", "10.0.0.1"},
                                           NotFoundCase{"NoSuchHost", "10.0.0.77"},
                                           NotFoundCase{"UnknownName", "no.such.host"},
                                           NotFoundCase{"ProxyCannotReachServer", "10.0.0.1#10.0.0.5"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RelayLinkTest, PortOpenedBeforeTheWelcomeOpensOnlyOnceTheOvixPortIsActive)
{
    RawPeer& server = addPeer("server", 9);
    server.listen(relayTcpPortDefault);
    // The script plays the server's port 255: slot 3, every packet back as the loop-back would,
    // and request timers that run out at once.
    server.onFrame = [&](const RelayFrame& frame) {
        if (frame.kind() == RelayFrameKind::OpenPort) {
            server.send(RelayFrame::control(frame.port(), LinkEvent::SlotAssigned, 0xFFFFFFFFu, 3));
        } else if (frame.kind() == RelayFrameKind::PacketData) {
            // The echo goes back under the all-ones address, which users on an Ovix port carry.
            core::Packet packet = frame.packet();
            packet.setSenderAddress(platform::Ipv4Address::allOnes());
            server.send(RelayFrame::packetData(frame.port(), packet));
        } else if (frame.kind() == RelayFrameKind::Control &&
                   frame.controlEvent() == LinkEvent::StartRequestTimer) {
            // The token from the request is returned with the event, so the client can tell which
            // of its requests ran out.
            server.send(RelayFrame::control(frame.port(), LinkEvent::RequestTimedOut, frame.controlFirst()));
        }
    };
    RelayInstance& ann = add("ann", 2);
    const std::vector<std::uint8_t> ports{5};
    ann.relay->connect("10.0.0.9", "", ports);
    settle();
    // The script does not answer the Hello, so this single frame shows that no port is opened
    // before the server's welcome, although ann already asked for port 5.
    ASSERT_EQ(server.frames.size(), 1u);
    EXPECT_EQ(server.frames[0].kind(), RelayFrameKind::Hello);

    server.send(RelayFrame::hello(0, "peer"));
    settle();
    EXPECT_EQ(ann.ovix()->name, "peer");
    EXPECT_TRUE(RelayInstance::active(ann.ovixPort(255)));

    std::vector<std::string> opened;
    // Zero can stand for "not found" because frame 0 is the Hello, as checked above.
    std::size_t activeAt = 0;
    for (std::size_t i = 0; i < server.frames.size(); ++i) {
        const RelayFrame& frame = server.frames[i];
        if (frame.kind() == RelayFrameKind::OpenPort) {
            // Each entry is the port and the index of its frame, so "255@1" is port 255 in the
            // frame straight after the Hello.
            opened.push_back(std::to_string(frame.port()) + "@" + std::to_string(i));
        }
        if (frame.kind() == RelayFrameKind::Control && frame.port() == 255 &&
            frame.controlEvent() == LinkEvent::PortActive) {
            activeAt = i;
        }
    }
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], "255@1") << "port 255 right after the welcome";
    ASSERT_GT(activeAt, 0u);
    // The index must match exactly: if PortActive is frame 9, OpenPort for port 5 must be frame
    // 10, with nothing between them.
    EXPECT_EQ(opened[1], "5@" + std::to_string(activeAt + 1)) << "port 5 right after 255 became active";
}

TEST_F(RelayLinkTest, ClosingAnotherPortSendsClosePortAndKeepsTheLink)
{
    RelayInstance& srv = add("srv", 1);
    RelayInstance& ann = add("ann", 2);
    const std::vector<std::uint8_t> ports{5, 6};
    ann.relay->connect("10.0.0.1", "", ports);
    settle();
    // The reference is used until the end of the test, which works only because closing a single
    // port leaves the connection in place.
    const ServerConnection& connection = *srv.relay->server().connections().at(0);
    ASSERT_NE(connection.bridge(5), nullptr);

    // Port 5 alone loses its bridge; port 6 and the Ovix port show that the others are untouched.
    EXPECT_TRUE(ann.core.presence().closePort(*ann.ovixPort(5), false));
    settle();
    EXPECT_EQ(connection.bridge(5), nullptr);
    EXPECT_NE(connection.bridge(6), nullptr);
    EXPECT_NE(connection.bridge(255), nullptr);
    EXPECT_FALSE(connection.closing());
    EXPECT_TRUE(ann.relay->links().at(0)->connected());
    EXPECT_TRUE(RelayInstance::active(ann.ovixPort(255)));
    EXPECT_EQ(ann.saw("Disconnected from Ovix server !!!"), 0u);

    // Opened again once the Ovix port is active, it is opened on the server at once (whose
    // transport for port 5 first finishes closing).
    ann.core.presence().openPort(*ann.ovix(), 5);
    world.advance(100);
    settle();
    EXPECT_NE(connection.bridge(5), nullptr);
    EXPECT_TRUE(RelayInstance::active(ann.ovixPort(5)));
}

TEST_F(RelayLinkTest, LeavingTheNetworkClosesTheLinkAfterTheFarewells)
{
    RelayInstance& srv = add("srv", 1);
    RelayInstance& ann = add("ann", 2);
    ann.relay->connect("10.0.0.1");
    settle();
    // Closing the whole network, unlike closing one port, also ends the link and the server's
    // connection.
    ann.core.presence().closeNetwork(*ann.ovix());
    settle();
    EXPECT_EQ(ann.ovix(), nullptr);
    EXPECT_TRUE(ann.relay->links().empty());
    EXPECT_EQ(srv.relay->server().connectionCount(), 0u);
    // After a broken connection the same line ends in "(Connection failed)".
    EXPECT_EQ(srv.saw("ann leaves chat room"), 1u) << "a proper leave, not a lost connection";
    EXPECT_TRUE(srv.logged("Ovix server: Closing connection from 10.0.0.2"));
}

TEST_F(RelayLinkTest, ServerStreamThatCannotBeFollowedDisconnects)
{
    RawPeer& server = addPeer("server", 9);
    server.listen(relayTcpPortDefault);
    RelayInstance& ann = add("ann", 2);
    ann.relay->connect("10.0.0.9");
    settle();
    // The valid welcome comes first, so the failure hits an established link and ends as
    // Disconnected, not as ServerNotFound.
    server.send(RelayFrame::hello(0, "peer"));
    // The first two bytes are the length, low byte first: 0x01B9 is 441, one more than a whole
    // 440-byte frame.
    const std::uint8_t oversized[] = {0xB9, 0x01, 255, 2, 0, 0};
    server.sendBytes(oversized);
    settle();
    EXPECT_EQ(ann.relay->links().at(0)->lastStatus(), LinkEvent::Disconnected);
    // The client closes the stream from its side; the scripted server does nothing to end it.
    EXPECT_TRUE(server.peerClosed);
}

} // namespace
} // namespace veskar::relay::testing
