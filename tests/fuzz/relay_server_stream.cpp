// A relay client is outside input: whatever bytes it sends, in whatever pieces, the server and
// proxy must neither crash nor grow without bound, and must be back where they started once the
// client has gone. The first byte chooses the roles the server allows, the piece size and whether a
// Hello comes first.
//
// The inputs run one after another against one server in one world: building a program, its hosts
// and their folders for every input cost far more than the input itself. Each input brings its own
// connection and leaves none behind, which is checked; every so many inputs the world is shut down
// and built afresh, so the shutdown is tried too and nothing carries over for long.
#include "core/relay_frame.h"
#include "relay/relay_stream.h"
#include "relay_fuzz_world.h"

#include <memory>
#include <vector>

using namespace veskar;

namespace {

constexpr std::uint64_t worldSeed = 0x5EED0F0B1A2C3D4Eull;
constexpr int inputsPerWorld = 4096;
constexpr std::uint64_t settleMs = 60000;
constexpr std::uint64_t connectMs = 10;

struct ServerWorld {
    sim::SimWorld world{worldSeed};
    sim::SegmentId segment = world.addSegment(platform::Ipv4Address::fromOctets(10, 0, 0, 0), 24);
    sim::SimHost& serverHost =
        world.addHost({"srv", "srv", {platform::Ipv4Address::fromOctets(10, 0, 0, 1)}});
    sim::SimHost& clientHost =
        world.addHost({"cli", "cli", {platform::Ipv4Address::fromOctets(10, 0, 0, 2)}});
    relay::fuzzing::Instance server{serverHost, core::Settings{}};
    int inputs = 0;

    ServerWorld() { world.setTracing(false); }
    ~ServerWorld()
    {
        server.relay->shutdown();
        world.runUntilIdle(settleMs);
    }
};

std::unique_ptr<ServerWorld> current;

ServerWorld& serverWorld()
{
    if (!current || current->inputs == inputsPerWorld) {
        current.reset();
        current = std::make_unique<ServerWorld>();
    }
    ++current->inputs;
    current->server.forgetRecorded();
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
    ServerWorld& w = serverWorld();
    w.world.setSegmentFaults(w.segment,
                             relay::fuzzing::piecesChosenBy(static_cast<std::uint8_t>(control >> 4)));
    core::Settings& settings = w.server.core.settings();
    settings.acceptOvix = (control & 0x01) == 0;
    settings.acceptOvixProxy = (control & 0x02) == 0;
    settings.acceptOvixToLan = (control & 0x04) == 0;
    {
        relay::fuzzing::RawEnd client(w.clientHost);
        client.connect(w.serverHost.address(), relay::relayTcpPortDefault);
        w.world.advance(connectMs);

        std::vector<std::uint8_t> stream;
        if (control & 0x08) {
            const auto hello = core::RelayFrame::hello(0);
            stream.insert(stream.end(), hello.bytes().begin(), hello.bytes().end());
        }
        stream.insert(stream.end(), data + 1, data + size);
        client.pour(w.world, stream);
        w.world.runUntilIdle(settleMs);
    }
    // The client went: its connection, bridges and proxied connection go with it, at the latest
    // once a closing connection has lingered its time.
    const bool gone = w.world.runUntil([&] { return w.server.relay->server().connectionCount() == 0; },
                                       relay::RelayStream::closeLingerMs + settleMs);
    if (!gone) {
        __builtin_trap();
    }
    return 0;
}
