// An Ovix server is outside input: whatever bytes it sends, in whatever pieces, the relay link and
// the ports above it must neither crash nor grow without bound, and leaving the network must end
// the link whatever state it was left in. The first byte chooses the piece size, whether a welcome
// and a slot come first, so the fuzzer reaches the states after them, and whether the network has
// a port besides its Ovix port.
//
// The inputs run one after another in one world with one client program: building a program, its
// hosts and their folders for every input cost far more than the input itself. Each input joins
// the network anew and leaves it, and no link may be left afterwards; every so many inputs the
// world is shut down and built afresh, so nothing carries over for long.
#include "core/relay_frame.h"
#include "relay/relay_link.h"
#include "relay/relay_stream.h"
#include "relay_fuzz_world.h"

#include <memory>
#include <vector>

using namespace veskar;

namespace {

constexpr std::uint64_t worldSeed = 0x5EED0F0B1A2C3D4Eull;
constexpr int inputsPerWorld = 4096;
constexpr std::uint64_t settleMs = 60000;
constexpr std::uint64_t acceptWaitMs = 1000;

struct ClientWorld {
    sim::SimWorld world{worldSeed};
    sim::SegmentId segment = world.addSegment(platform::Ipv4Address::fromOctets(10, 0, 0, 0), 24);
    sim::SimHost& serverHost =
        world.addHost({"srv", "srv", {platform::Ipv4Address::fromOctets(10, 0, 0, 1)}});
    sim::SimHost& clientHost =
        world.addHost({"cli", "cli", {platform::Ipv4Address::fromOctets(10, 0, 0, 2)}});
    relay::fuzzing::RawEnd server{serverHost};
    relay::fuzzing::Instance client{clientHost, core::Settings{}};
    int inputs = 0;

    ClientWorld()
    {
        world.setTracing(false);
        server.listen(relay::relayTcpPortDefault);
    }
    ~ClientWorld()
    {
        client.relay->shutdown();
        world.runUntilIdle(settleMs);
    }
};

std::unique_ptr<ClientWorld> current;

ClientWorld& clientWorld()
{
    if (!current || current->inputs == inputsPerWorld) {
        current.reset();
        current = std::make_unique<ClientWorld>();
    }
    ++current->inputs;
    current->client.forgetRecorded();
    return *current;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    relay::fuzzing::withoutLeakCheckPerInput(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::uint8_t control = data[0];
    ClientWorld& w = clientWorld();
    w.world.setSegmentFaults(w.segment,
                             relay::fuzzing::piecesChosenBy(static_cast<std::uint8_t>(control >> 2)));
    std::vector<std::uint8_t> ports;
    if (control & 0x40) {
        ports.push_back(5); // a port of the network besides the Ovix port
    }
    core::Network* network = w.client.relay->connect("10.0.0.1", "", ports);
    const core::Serial serial = network ? network->serial() : 0;
    w.world.runUntil([&] { return w.server.stream != nullptr; }, acceptWaitMs);

    std::vector<std::uint8_t> stream;
    if (control & 0x01) {
        const auto welcome = core::RelayFrame::hello(0, "srv");
        stream.insert(stream.end(), welcome.bytes().begin(), welcome.bytes().end());
    }
    if (control & 0x02) {
        const auto slot = core::RelayFrame::control(255, core::LinkEvent::SlotAssigned, 0xFFFFFFFFu, 1);
        stream.insert(stream.end(), slot.bytes().begin(), slot.bytes().end());
    }
    stream.insert(stream.end(), data + 1, data + size);
    w.server.pour(w.world, stream);
    w.world.runUntilIdle(settleMs);

    // Leaving the network closes the link whatever state it was left in.
    if (core::Network* still = w.client.core.networks().find(serial)) {
        w.client.core.presence().closeNetwork(*still);
    }
    w.server.stream.reset();
    const bool gone = w.world.runUntil(
        [&] { return !w.client.core.networks().find(serial) && w.client.relay->links().empty(); },
        relay::RelayStream::closeLingerMs + settleMs);
    if (!gone) {
        __builtin_trap();
    }
    return 0;
}
