#include "app/program.h"
#include "core/lan_transport.h"
#include "core/packet.h"
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_world.h"
#include "support/recording_frontend.h"
#include "support/sim_instance.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace veskar::core {
namespace {

using platform::Ipv4Address;
using sim::SimHost;
using sim::SimWorld;

// One link notification. What a and b hold depends on the event; for RequestTimedOut, a is the
// token the timer was started with.
struct Event {
    LinkEvent event;
    std::uint32_t a;
    std::uint32_t b;
};

// One simulated instance: the program with a bare LAN network whose ports write down what they
// received.
struct Instance : testing::SimInstance {
    // Creates the network that open() and close() reach through core.lan(); ports are left to the
    // tests.
    Instance(SimHost& host, core::Settings settings = {}) : SimInstance(host, std::move(settings))
    {
        core.networks().create(NetworkKind::Lan);
    }

    // The handlers are set before the link is attached, because attaching can report at once: with
    // a configured address SlotAssigned comes before this method returns. They capture this, so
    // the instance must stay where it was built.
    Port& open(int number)
    {
        Port* port = nullptr;
        core.lan()->addPort(number, port);
        port->handlers.packet = [this](Port& p, const Packet& packet) {
            received.push_back({p.number(), packet});
        };
        port->handlers.largePacket = [this](Port&, const LargePacket& packet) {
            // Copies bodyLength() bytes rather than all of body(), so the size of the entry is the
            // length of the message.
            large.emplace_back(packet.body().begin(),
                               packet.body().begin() + static_cast<long>(packet.bodyLength()));
        };
        port->handlers.linkEvent = [this](Port&, LinkEvent e, std::uint32_t a, std::uint32_t b) {
            events.push_back({e, a, b});
        };
        port->attachLink(core.transports(), host.clock());
        return *port;
    }

    // The port must be open, since findPort() has to find it.
    void close(int number)
    {
        core.lan()->removePort(*core.lan()->findPort(static_cast<std::uint8_t>(number)));
    }

    // Counts since the instance was made and over all its ports, so a second port adds to the
    // count of the first.
    std::size_t count(LinkEvent which) const
    {
        std::size_t n = 0;
        for (const auto& e : events) {
            n += e.event == which ? 1 : 0;
        }
        return n;
    }

    struct Received {
        std::uint8_t port;
        Packet packet;
    };

    std::vector<Received> received;
    std::vector<std::vector<std::uint8_t>> large;
    std::vector<Event> events;
};

// The marker tells packets apart on arrival. Sender and target are not set here; the sender that
// tests read later is filled in by sending.
Packet chatPacket(std::uint8_t marker)
{
    Packet packet(PacketType::RoomText);
    packet.bytes()[40] = marker;
    return packet;
}

// Members are built in the order written, so the hosts exist before the instances that run on
// them.
struct TransportFixture : ::veskar::testing::WorldFixture<> {
    SimHost& annHost = addHost("ann", 1);
    SimHost& bobHost = addHost("bob", 2);
    std::unique_ptr<Instance> ann = std::make_unique<Instance>(annHost);
    std::unique_ptr<Instance> bob = std::make_unique<Instance>(bobHost);

    void settle() { world.runUntilIdle(60000); }
};

TEST_F(TransportFixture, ProbeDetectsTheAddressAndReopensOnce)
{
    Port& port = ann->open(5);
    settle();
    ASSERT_EQ(ann->count(LinkEvent::SlotAssigned), 1u);
    EXPECT_EQ(port.link()->ownAddress(), Ipv4Address::fromOctets(10, 0, 0, 1));
    EXPECT_EQ(port.link()->ownSlot(), 0);
    EXPECT_EQ(ann->core.own().currentLanAddress, "10.0.0.1");
    EXPECT_EQ(ann->core.own().broadcastAddress, "10.0.0.255");
    EXPECT_EQ(ann->log.lines, std::vector<std::string>{"Automatic IP detection. Your IP is 10.0.0.1"});
    // Only the probe went out, and bob's transport for another port never saw it.
    EXPECT_TRUE(ann->received.empty());

    // A second port takes the known address without probing or logging again.
    ann->open(6);
    settle();
    // A total of two, one for port 5 and one for port 6, while the log still has its single line
    // from the first detection.
    EXPECT_EQ(ann->count(LinkEvent::SlotAssigned), 2u);
    EXPECT_EQ(ann->log.lines.size(), 1u);
}

TEST_F(TransportFixture, TwoInstancesExchangePacketsAndEachHearsItsOwnBroadcast)
{
    ann->open(5);
    bob->open(5);
    settle();

    Packet packet = chatPacket(0x42);
    ann->core.lan()->findPort(5)->link()->send(packet);
    settle();

    // Ann is in the list too: a sender gets her own broadcast exactly once, with the same address
    // and slot that bob sees.
    for (Instance* who : {ann.get(), bob.get()}) {
        ASSERT_EQ(who->received.size(), 1u) << who->host.computerName();
        const Packet& got = who->received[0].packet;
        EXPECT_EQ(got.senderAddress(), Ipv4Address::fromOctets(10, 0, 0, 1));
        EXPECT_EQ(got.senderSlot(), 0);
        EXPECT_EQ(got.bytes()[40], 0x42);
    }
}

TEST_F(TransportFixture, DuplicatedDatagramsAreHandledOnce)
{
    sim::SegmentFaults faults;
    // With probability 1 each datagram is doubled, and since this is set before the ports open,
    // the probes are doubled as well.
    faults.duplicateProbability = 1.0;
    world.setSegmentFaults(lan, faults);
    ann->open(5);
    bob->open(5);
    settle();
    for (std::uint8_t i = 1; i <= 5; ++i) {
        Packet packet = chatPacket(i);
        ann->core.lan()->findPort(5)->link()->send(packet);
    }
    settle();
    // Five packets out of ten datagrams, in the order sent: repeats are dropped, but different
    // packets sent in quick succession are not mistaken for repeats.
    ASSERT_EQ(bob->received.size(), 5u);
    for (std::uint8_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(bob->received[i - 1].packet.bytes()[40], i);
    }
}

TEST_F(TransportFixture, PacketToOneselfArrivesAfterTheSendingHandlerReturned)
{
    Port& port = ann->open(5);
    bob->open(5);
    settle();
    // Taken after settle(), so that the traffic of opening the ports is not counted.
    const std::size_t traced = world.traceCount();

    // Starts as true so that the test also fails if the posted handler never runs.
    bool arrivedDuringHandler = true;
    annHost.loop().post([&] {
        Packet packet = chatPacket(7);
        packet.setTarget(port.link()->ownAddress(), port.link()->ownSlot());
        port.link()->send(packet);
        arrivedDuringHandler = !ann->received.empty();
    });
    settle();
    EXPECT_FALSE(arrivedDuringHandler);
    ASSERT_EQ(ann->received.size(), 1u);
    EXPECT_EQ(ann->received[0].packet.senderAddress(), Ipv4Address::fromOctets(10, 0, 0, 1));
    EXPECT_TRUE(bob->received.empty());
    EXPECT_EQ(world.traceCount(), traced) << "a packet to oneself never reaches the network";
}

// A relay bridge's link, as a relay server attaches one per remote client.
struct BridgeOwner final : PortLinkOwner {
    std::vector<Packet> packets;
    std::vector<Event> events;
    void linkDeliver(const Packet& packet) override { packets.push_back(packet); }
    void linkNotify(LinkEvent e, std::uint32_t a, std::uint32_t b) override { events.push_back({e, a, b}); }
};

TEST_F(TransportFixture, OwnPortAndBridgeShareTheTransportAndHearEachOther)
{
    Port& port = ann->open(7);
    BridgeOwner bridgeOwner;
    // Declared after its owner and so destroyed before it; the link reports to the owner for as
    // long as it is attached.
    PortLink bridge(ann->core.transports(), bridgeOwner);
    bridge.attach(7, LinkKind::RelayBridge);
    settle();
    // Slots are handed out in order of attaching: the port came first and has 0, the bridge has 1.
    EXPECT_EQ(port.link()->ownSlot(), 0);
    EXPECT_EQ(bridge.ownSlot(), 1);
    EXPECT_EQ(ann->core.transports().openTransports().size(), 1u);

    Packet fromBridge = chatPacket(1);
    bridge.send(fromBridge);
    Packet fromPort = chatPacket(2);
    port.link()->send(fromPort);
    settle();
    // Both ends hear both packets, their own included. The bridge sent first, so entry 0 carries
    // slot 1 and entry 1 carries slot 0.
    ASSERT_EQ(ann->received.size(), 2u);
    ASSERT_EQ(bridgeOwner.packets.size(), 2u);
    EXPECT_EQ(ann->received[0].packet.senderSlot(), 1);
    EXPECT_EQ(bridgeOwner.packets[1].senderSlot(), 0);
    bridge.detach();
}

TEST_F(TransportFixture, ReopeningWithinTheCloseDelayGetsAWorkingSocket)
{
    ann->open(7);
    bob->open(7);
    settle();
    ann->close(7);
    EXPECT_EQ(ann->core.transports().closingCount(), 1u);
    Port& again = ann->open(7); // well within the 10 ms
    EXPECT_FALSE(ann->core.transports().findOpen(7)->opened()) << "waits for the closing socket";
    // Longer than the close delay, so the old socket is gone and the waiting transport has opened
    // its own.
    world.advance(50);
    EXPECT_EQ(ann->core.transports().closingCount(), 0u);
    Packet packet = chatPacket(9);
    again.link()->send(packet);
    settle();
    ASSERT_EQ(bob->received.size(), 1u);
    EXPECT_EQ(bob->received[0].packet.bytes()[40], 9);
}

TEST_F(TransportFixture, LanPort255StaysInsideAndEveryUserIsAllOnes)
{
    Port& port = ann->open(255);
    // Bob listens on the same number, so his empty list shows that nothing was sent out and not
    // merely that he had no port open.
    bob->open(255);
    settle();
    EXPECT_EQ(port.link()->ownAddress(), Ipv4Address::allOnes());
    Packet packet = chatPacket(3);
    port.link()->send(packet);
    settle();
    ASSERT_EQ(ann->received.size(), 1u);
    EXPECT_EQ(ann->received[0].packet.senderAddress(), Ipv4Address::allOnes());
    EXPECT_TRUE(bob->received.empty());
    EXPECT_TRUE(ann->log.lines.empty());
}

TEST_F(TransportFixture, RequestTimersFireWithTheirTokenUnlessCancelled)
{
    Port& port = ann->open(5);
    settle();
    // Two timers of equal length that differ only in their token: cancelling one must leave the
    // other running.
    port.link()->control(LinkEvent::StartRequestTimer, 0xAB, 5000);
    port.link()->control(LinkEvent::StartRequestTimer, 0xCD, 5000);
    port.link()->control(LinkEvent::CancelRequestTimer, 0xCD);
    // Stops just short of the 5000; the next step goes to 5001, just past it.
    world.advance(4999);
    EXPECT_EQ(ann->count(LinkEvent::RequestTimedOut), 0u);
    world.advance(2);
    ASSERT_EQ(ann->count(LinkEvent::RequestTimedOut), 1u);
    EXPECT_EQ(ann->events.back().a, 0xABu);
}

TEST_F(TransportFixture, LocalIpSettingSkipsDetection)
{
    core::Settings settings;
    settings.localIp = "10.0.0.2";
    // The old instance has to go first. Assigning alone would build the new one while the old one
    // still occupied the host.
    bob.reset();
    bob = std::make_unique<Instance>(bobHost, settings);
    Port& port = bob->open(5);
    // Checked before settle(), because a probe would need the world to run before it could yield
    // an address.
    EXPECT_EQ(bob->count(LinkEvent::SlotAssigned), 1u) << "known at once, no probe needed";
    EXPECT_EQ(port.link()->ownAddress(), Ipv4Address::fromOctets(10, 0, 0, 2));
    settle();
    EXPECT_TRUE(bob->log.lines.empty());
}

TEST_F(TransportFixture, SocketThatCannotOpenReportsLanUnreachable)
{
    // The closing false withholds the privilege that the port's socket needs.
    SimHost& plain = world.addHost({"PC3", "cy", {Ipv4Address::fromOctets(10, 0, 0, 3)}, false});
    Instance cy(plain);
    cy.open(5); // UDP 955 needs a privilege this host lacks
    settle();
    EXPECT_EQ(cy.count(LinkEvent::LanUnreachable), 1u);
    EXPECT_EQ(cy.count(LinkEvent::SlotAssigned), 0u);
    // The transport is still found after its socket failed, which is how the reason can be read.
    EXPECT_EQ(cy.core.transports().findOpen(5)->openError(), platform::NetError::AccessDenied);
}

TEST_F(TransportFixture, AllSlotsTakenRefusesTheNextLink)
{
    ann->open(5);
    settle();
    // Owners are allocated one by one so that their addresses hold while the vector grows, and
    // they are declared before the links so that they outlive them.
    std::vector<std::unique_ptr<BridgeOwner>> owners;
    std::vector<std::unique_ptr<PortLink>> links;
    // Ann's port already holds a slot, so as many bridges as there are slots is one too many:
    // links 0 to 199 attach and link 200 is refused.
    for (std::size_t i = 0; i < LanTransport::slotCount; ++i) {
        owners.push_back(std::make_unique<BridgeOwner>());
        links.push_back(std::make_unique<PortLink>(ann->core.transports(), *owners.back()));
        links.back()->attach(5, LinkKind::RelayBridge);
    }
    EXPECT_TRUE(links[199]->attached());
    EXPECT_FALSE(links[200]->attached());
    // A refused link still tells its owner why, although it was never attached.
    ASSERT_FALSE(owners[200]->events.empty());
    EXPECT_EQ(owners[200]->events.back().event, LinkEvent::TooManyConnections);
}

TEST_F(TransportFixture, LargePacketCrossesAsFragments)
{
    Port& port = ann->open(5);
    Port& bobPort = bob->open(5);
    settle();
    bobPort.link()->control(LinkEvent::PortActive); // fragments count only on an active port
    LargePacket message(PacketType::InstantMessage, 50000);
    for (std::size_t i = 0; i < 50000; ++i) {
        // Gives neighbouring bytes different values, so that misplaced data shows: index 0 gives
        // 1, index 1 gives 8, and index 37 gives 260, which wraps to 4.
        message.body()[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    port.sendLarge(message);
    settle();
    ASSERT_EQ(bob->large.size(), 1u);
    // Compares only as many bytes as arrived, so a message cut short would pass here; the size
    // check after it catches that.
    EXPECT_TRUE(std::equal(bob->large[0].begin(), bob->large[0].end(), message.body().begin()));
    EXPECT_EQ(bob->large[0].size(), 50000u);
}

} // namespace
} // namespace veskar::core
