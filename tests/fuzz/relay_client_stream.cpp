// An Ovix server is outside input: whatever bytes it sends, in whatever pieces, the relay link and
// the ports above it must neither crash nor grow without bound. The first byte chooses the piece
// size and whether a welcome and a slot come first, so the fuzzer reaches the states after them.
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
                     relay::fuzzing::piecesOf(control >> 2));
    sim::SimHost& serverHost =
        world.addHost({"srv", "srv", {platform::Ipv4Address::fromOctets(10, 0, 0, 1)}});
    sim::SimHost& clientHost =
        world.addHost({"cli", "cli", {platform::Ipv4Address::fromOctets(10, 0, 0, 2)}});
    {
        relay::fuzzing::RawEnd server(serverHost);
        server.listen(relay::relayTcpPortDefault);
        {
            relay::fuzzing::Instance client(clientHost, core::Settings{});
            const std::vector<std::uint8_t> ports{5};
            client.relay->connect("10.0.0.1", "", ports);
            world.runUntil([&] { return server.stream != nullptr; }, 1000);
            world.advance(10);

            std::vector<std::uint8_t> stream;
            if (control & 0x01) {
                const auto welcome = core::RelayFrame::hello(0, "srv");
                stream.insert(stream.end(), welcome.bytes().begin(), welcome.bytes().end());
            }
            if (control & 0x02) {
                const auto slot =
                    core::RelayFrame::control(255, core::LinkEvent::SlotAssigned, 0xFFFFFFFFu, 1);
                stream.insert(stream.end(), slot.bytes().begin(), slot.bytes().end());
            }
            stream.insert(stream.end(), data + 1, data + size);
            server.pour(world, stream);
            world.runUntilIdle(60000);

            // Leaving the network closes the link whatever state it was left in.
            if (core::Network* network =
                    client.relay->links().empty()
                        ? nullptr
                        : client.core.networks().find(client.relay->links().front()->networkSerial())) {
                client.core.presence().closeNetwork(*network);
            }
            client.relay->shutdown();
            world.runUntilIdle(60000);
        }
    }
    return 0;
}
