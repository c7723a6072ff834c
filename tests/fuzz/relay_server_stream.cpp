// A relay client is outside input: whatever bytes it sends, in whatever pieces, the server and
// proxy must neither crash nor grow without bound, and must close down cleanly afterwards. The
// first byte chooses the roles the server allows, the piece size and whether a Hello comes first.
#include "core/relay_frame.h"
#include "relay_fuzz_world.h"

#include <vector>

using namespace veskar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::uint8_t control = data[0];
    sim::SimWorld world(0x5EED0F0B1A2C3D4Eull);
    world.addSegment(platform::Ipv4Address::fromOctets(10, 0, 0, 0), 24,
                     relay::fuzzing::piecesOf(control >> 4));
    sim::SimHost& serverHost =
        world.addHost({"srv", "srv", {platform::Ipv4Address::fromOctets(10, 0, 0, 1)}});
    sim::SimHost& clientHost =
        world.addHost({"cli", "cli", {platform::Ipv4Address::fromOctets(10, 0, 0, 2)}});
    core::Settings settings;
    settings.acceptOvix = (control & 0x01) == 0;
    settings.acceptOvixProxy = (control & 0x02) == 0;
    settings.acceptOvixToLan = (control & 0x04) == 0;
    {
        relay::fuzzing::Instance server(serverHost, settings);
        {
            relay::fuzzing::RawEnd client(clientHost);
            client.connect(serverHost.address(), relay::relayTcpPortDefault);
            world.advance(10);

            std::vector<std::uint8_t> stream;
            if (control & 0x08) {
                const auto hello = core::RelayFrame::hello(0);
                stream.insert(stream.end(), hello.bytes().begin(), hello.bytes().end());
            }
            stream.insert(stream.end(), data + 1, data + size);
            client.pour(world, stream);
            world.runUntilIdle(60000);
            server.relay->shutdown();
        }
        world.runUntilIdle(60000);
    }
    return 0;
}
