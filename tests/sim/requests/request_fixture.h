#pragma once

#include "app/app_core.h"
#include "core/packet.h"
#include "core/request_answer.h"
#include "permissions/permission_table.h"
#include "permissions/requests.h"
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_world.h"
#include "support/recording_frontend.h"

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

// One simulated instance with the request handlers in place. Every answer its ports receive is
// written down before it is handled.
struct Instance {
    explicit Instance(sim::SimHost& host, app::Settings settings = {})
        : host(host),
          core(app::AppCore::Services{host.loop(), host.net(), host.info(), frontend}, std::move(settings)),
          requests(installRequestHandlers(core))
    {
        core.dispatcher().on(PacketType::RequestAnswer, core::HandleWhen::Always,
                             [this](Port& port, const Packet& answer) {
                                 answers.push_back(answer);
                                 requests.onRequestAnswer(port, answer);
                             });
        core.start();
    }

    Port& open(int number)
    {
        core.presence().openPort(*core.lan(), number);
        return *port(number);
    }
    Port* port(int number) const { return core.lan()->findPort(static_cast<std::uint8_t>(number)); }
    bool active(int number) const { return port(number) && port(number)->link()->active(); }
    UserId id(int number) const
    {
        const core::PortLink& link = *port(number)->link();
        return UserId{link.ownAddress(), link.ownSlot()};
    }
    std::size_t count(const std::string& text) const
    {
        return static_cast<std::size_t>(std::count_if(frontend.lines.begin(), frontend.lines.end(),
                                                      [&](const auto& line) { return line.text == text; }));
    }
    bool saw(const std::string& text) const { return count(text) > 0; }
    std::size_t pending(int number) const { return port(number)->permissions.pending.size(); }
    core::RequestAnswer<const Packet> lastAnswer() const
    {
        return core::RequestAnswer<const Packet>(answers.back());
    }

    sim::SimHost& host;
    veskar::testing::RecordingFrontend frontend;
    app::AppCore core;
    Requests& requests;
    std::vector<Packet> answers;
};

struct RequestFixture : ::testing::Test {
    sim::SimWorld world{sim::SimWorld::seedFromEnvironment()};
    sim::SegmentId lan = world.addSegment(Ipv4Address::fromOctets(10, 0, 0, 0), 24);
    std::vector<std::unique_ptr<Instance>> instances;

    ::testing::ScopedTrace seedTrace{
        __FILE__, __LINE__, std::string(sim::SimWorld::seedVariable) + "=" + std::to_string(world.seed())};

    Instance& add(const std::string& login, std::uint8_t lastOctet, app::Settings settings = {})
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
