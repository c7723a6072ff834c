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
#include "support/world_fixture.h"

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
    explicit Instance(sim::SimHost& host, core::Settings settings = {})
        : SimInstance(host, std::move(settings)), requests(core.requests())
    {
        start();
    }
    permissions::Requests& requests;
    std::vector<std::string>& sounds = player.sounds;
};

struct RoomFixture : veskar::testing::WorldFixture<Instance> {
    // Long enough for a port to open: the LAN's port 255 waits out its admission request.
    void portsOpen() { timeOut(); }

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
