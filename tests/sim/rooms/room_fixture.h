#pragma once

#include "app/program.h"
#include "chat/rooms.h"
#include "core/packet.h"
#include "core/packet_body.h"
#include "permissions/requests.h"
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_world.h"
#include "support/sim_instance.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace veskar::core::testing {

using platform::Ipv4Address;

// One simulated instance, started; sounds and log lines are written down.
struct Instance : veskar::testing::SimInstance {
    Instance(sim::SimHost& host, core::Settings settings)
        : SimInstance(host, std::move(settings)), requests(core.requests())
    {
        start();
    }
    permissions::Requests& requests;
    std::vector<std::string>& sounds = player.sounds;
};

struct RoomFixture : ::testing::Test {
    sim::SimWorld world{sim::SimWorld::seedFromEnvironment()};
    sim::SegmentId lan = world.addSegment(Ipv4Address::fromOctets(10, 0, 0, 0), 24);
    std::vector<std::unique_ptr<Instance>> instances;
    ::testing::ScopedTrace seedTrace{
        __FILE__, __LINE__, std::string(sim::SimWorld::seedVariable) + "=" + std::to_string(world.seed())};

    Instance& add(const std::string& login, std::uint8_t lastOctet, core::Settings settings = {})
    {
        sim::SimHost& host = world.addHost(
            {"PC" + std::to_string(lastOctet), login, {Ipv4Address::fromOctets(10, 0, 0, lastOctet)}});
        instances.push_back(std::make_unique<Instance>(host, std::move(settings)));
        return *instances.back();
    }
    // Long enough for any exchange on the segment, short of every request time-out.
    void exchange() { world.advance(1000); }

    // Long enough for a port to open: the LAN's port 255 waits out its admission request.
    void portsOpen() { world.advance(permissions::requestTimeoutMs + 1000); }

    // Every instance opens port 5 (nobody owns it), and they all meet.
    void meetOnPort5()
    {
        for (auto& instance : instances) {
            instance->open(5);
        }
        portsOpen();
    }
    // The first instance creates a room, every other one joins it.
    Room& roomForAll(const std::string& name)
    {
        Instance& creator = *instances.front();
        creator.rooms().joinRoomByName(*creator.port(5), &creator.port(5)->mainRoom(), name);
        exchange();
        for (std::size_t i = 1; i < instances.size(); ++i) {
            Instance& other = *instances[i];
            other.rooms().joinRoom(*other.room(name));
            exchange();
        }
        return *creator.room(name);
    }
};

} // namespace veskar::core::testing
