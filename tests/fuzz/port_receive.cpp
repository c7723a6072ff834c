// Arbitrary datagrams, one after another, into a port's receive path: the duplicate filter, the
// dispatcher and every handler installed behind it. Nothing may crash or grow without bound.
#include "app/program.h"
#include "core/lan_transport.h"
#include "core/packet.h"
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_world.h"
#include "support/sim_instance.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace {

using veskar::platform::Ipv4Address;

struct Harness {
    // Inputs accumulate users and rooms; a fresh world now and then keeps memory flat.
    static constexpr int inputsPerWorld = 2000;

    veskar::sim::SimWorld world{1};
    veskar::sim::SegmentId lan = world.addSegment(Ipv4Address::fromOctets(10, 0, 0, 0), 24);
    veskar::sim::SimHost& host = world.addHost({"PC1", "ann", {Ipv4Address::fromOctets(10, 0, 0, 1)}});
    veskar::testing::SimInstance instance{host, veskar::core::Settings{}};
    veskar::app::Program& core = instance.core;
    int inputs = 0;

    Harness()
    {
        instance.frontend.recordLines = false;
        core.start();
        core.presence().openPort(*core.lan(), 5);
        world.runUntilIdle(60000);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::unique_ptr<Harness> harness;
    if (!harness || ++harness->inputs > Harness::inputsPerWorld) {
        harness.reset();
        harness = std::make_unique<Harness>();
    }
    Harness& h = *harness;
    veskar::core::LanTransport* transport = h.core.transports().findOpen(5);
    if (!transport) {
        return 0;
    }
    // Each datagram: one length byte, a source address octet, then that many bytes.
    std::span<const std::uint8_t> rest(data, size);
    while (rest.size() >= 2) {
        const std::size_t length = std::min<std::size_t>(rest[0] * 2u, rest.size() - 2);
        const Ipv4Address source = Ipv4Address::fromOctets(10, 0, 0, rest[1]);
        const auto packet = veskar::core::Packet::fromDatagram(rest.subspan(2, length), source);
        if (packet) {
            transport->receive(*packet);
        }
        rest = rest.subspan(2 + length);
    }
    h.world.advance(10);
    h.instance.frontend.lines.clear();
    h.instance.frontend.boxes.clear();
    return 0;
}
