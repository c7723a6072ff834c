// Where the LAN transport sends a packet: to the addressee's machine when it names one user, to the
// broadcast address when it is for everyone.
#include "app/program.h"
#include "core/lan_transport.h"
#include "core/network.h"
#include "core/packet.h"
#include "core/port.h"
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_world.h"
#include "support/recording_frontend.h"
#include "support/sim_instance.h"
#include "support/world_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace veskar::core {
namespace {

using platform::Ipv4Address;

// One instance with port 5 open, keeping every packet the port receives.
struct Listener : testing::SimInstance {
    // The packet handler set below keeps this, so a Listener must stay at one address once it is
    // built; the fixture's unique_ptr members see to that.
    explicit Listener(sim::SimHost& host) : SimInstance(host, {})
    {
        core.networks().create(NetworkKind::Lan);
        core.lan()->addPort(5, port);
        port->handlers.packet = [this](Port&, const Packet& packet) { received.push_back(packet); };
        port->handlers.linkEvent = [](Port&, LinkEvent, std::uint32_t, std::uint32_t) {};
        port->attachLink(core.transports(), host.clock());
    }

    std::size_t count(std::uint8_t marker) const
    {
        return static_cast<std::size_t>(std::count_if(
            received.begin(), received.end(), [&](const Packet& p) { return p.bytes()[40] == marker; }));
    }

    Port* port = nullptr;
    std::vector<Packet> received;
};

// The offset 40 must stay the same as in Listener::count(), or the marked packets are no longer
// counted.
Packet marked(std::uint8_t marker)
{
    Packet packet(PacketType::RoomText);
    packet.bytes()[40] = marker;
    return packet;
}

struct UnicastFixture : ::veskar::testing::WorldFixture<> {
    std::unique_ptr<Listener> ann = add("PC1", 1);
    std::unique_ptr<Listener> bob = add("PC2", 2);
    std::unique_ptr<Listener> carol = add("PC3", 3);

    std::unique_ptr<Listener> add(const std::string& name, std::uint8_t octet)
    {
        return std::make_unique<Listener>(
            world.addHost({name, "user", {Ipv4Address::fromOctets(10, 0, 0, octet)}}));
    }
    void settle() { world.runUntilIdle(60000); }

    // The datagrams that left ann's machine since the trace had `from` lines, by destination.
    std::vector<std::string> destinationsSince(std::size_t from) const
    {
        std::vector<std::string> out;
        for (std::size_t i = from; i < world.trace().size(); ++i) {
            const std::string& line = world.trace()[i];
            const auto start = line.find("udp 10.0.0.1:955>");
            if (start != std::string::npos) {
                const auto to = start + std::string("udp 10.0.0.1:955>").size();
                out.push_back(line.substr(to, line.find(' ', to) - to));
            }
        }
        return out;
    }
};

TEST_F(UnicastFixture, APacketForOneUserGoesToItsMachineOnly)
{
    settle();
    // Measured after start-up traffic has settled, so destinationsSince(from) begins with what the
    // send below causes.
    const std::size_t from = world.trace().size();
    Packet packet = marked(0x51);
    packet.setTarget(bob->port->link()->ownAddress(), bob->port->link()->ownSlot());
    ann->port->link()->send(packet);
    settle();
    EXPECT_EQ(bob->count(0x51), 1u);
    EXPECT_EQ(carol->count(0x51), 0u);
    EXPECT_EQ(ann->count(0x51), 0u);
    EXPECT_EQ(destinationsSince(from), std::vector<std::string>{"10.0.0.2:955"});
}

TEST_F(UnicastFixture, APacketForEveryoneIsBroadcast)
{
    settle();
    const std::size_t from = world.trace().size();
    Packet packet = marked(0x52);
    ann->port->link()->send(packet);
    settle();
    EXPECT_EQ(bob->count(0x52), 1u);
    EXPECT_EQ(carol->count(0x52), 1u);
    EXPECT_EQ(ann->count(0x52), 1u) << "the sender hears its own broadcast";
    const auto destinations = destinationsSince(from);
    ASSERT_FALSE(destinations.empty());
    // all_of is true for an empty list, which is why the list must first be shown to hold
    // something. The number of datagrams is left open; only their destination counts.
    EXPECT_TRUE(std::all_of(destinations.begin(), destinations.end(),
                            [](const std::string& d) { return d == "10.0.0.255:955"; }));
}

TEST_F(UnicastFixture, ABroadcastAfterALongRunOfPacketsToOthersIsNotTakenForADuplicate)
{
    settle();
    Packet first = marked(0x53);
    ann->port->link()->send(first);
    settle();
    // Exactly 65535 packets to bob: the counter comes round to the number carol saw last.
    for (int i = 0; i < 65535; ++i) {
        Packet packet = marked(0x54);
        packet.setTarget(bob->port->link()->ownAddress(), bob->port->link()->ownSlot());
        ann->port->link()->send(packet);
        // Settles after i = 999, 1999 and so on up to 64999, so the packets of at most 1000 sends
        // pile up in the world; the last 535 are handled by the settle() after the loop.
        if (i % 1000 == 999) {
            settle();
        }
    }
    settle();
    EXPECT_EQ(bob->count(0x54), 65535u);
    // If the counter simply ran on in 16 bits, a first number n would be followed by 65535 others,
    // ending at n - 1, and this packet would carry n again. carol, to whom none of the packets
    // between were addressed, could then take it for a repeat of the first.
    Packet after = marked(0x55);
    ann->port->link()->send(after);
    settle();
    EXPECT_EQ(carol->count(0x55), 1u);
    EXPECT_EQ(bob->count(0x55), 1u);
    // Compares the numbers found in the two packets after sending, so send() has to write the
    // number into the caller's packet.
    EXPECT_NE(after.sequence(), first.sequence());
}

} // namespace
} // namespace veskar::core
