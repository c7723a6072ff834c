#pragma once

#include "app/program.h"
#include "core/packet.h"
#include "core/request_answer.h"
#include "permissions/permission_table.h"
#include "permissions/port_permissions.h"
#include "permissions/requests.h"
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_world.h"
#include "support/sim_instance.h"
#include "support/world_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace veskar::permissions::testing {

using core::Packet;
using core::PacketType;
using core::Port;
using core::UserId;
using platform::Ipv4Address;

// One simulated instance as the program wires it, started. Every answer its ports receive is
// written down before it is handled.
struct Instance : veskar::testing::SimInstance {
    explicit Instance(sim::SimHost& host, core::Settings settings = {})
        : SimInstance(host, std::move(settings)), requests(core.requests())
    {
        core.dispatcher().watch([this](Port&, const Packet& packet) {
            if (packet.type() == PacketType::RequestAnswer) {
                answers.push_back(packet);
            }
        });
        start();
    }
    bool active(int number) const { return port(number) && port(number)->link()->active(); }
    std::size_t pending(int number) const
    {
        return permissions::portPermissions(*port(number)).pending.size();
    }
    core::RequestAnswer<const Packet> lastAnswer() const
    {
        return core::RequestAnswer<const Packet>(answers.back());
    }

    Requests& requests;
    std::vector<Packet> answers;
};

struct RequestFixture : veskar::testing::WorldFixture<Instance> {
    // The admission request of a lone port runs out and the port opens by itself.
    void admissionRunsOut() { timeOut(); }
};

} // namespace veskar::permissions::testing
