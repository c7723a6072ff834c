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

struct RequestFixture : ::testing::Test {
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
    // The admission request of a lone port runs out and the port opens by itself.
    void admissionRunsOut() { world.advance(requestTimeoutMs + 1000); }
};

} // namespace veskar::permissions::testing
