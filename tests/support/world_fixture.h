#pragma once

#include "permissions/request_sender.h"
#include "sim/sim_host.h"
#include "sim/sim_world.h"
#include "support/sim_instance.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace veskar::testing {

// The world every program test starts from: one LAN segment, 10.0.0.0/24, in a world made from
// VESKAR_SIM_SEED (a failure names the seed, so the run can be replayed), instances of the
// program on hosts of their own, and the waits the protocol's time-outs ask for. Each suite
// names the instance it wants (the plain simulated instance, the console's, one with helpers of
// its own); the host of each instance is "PC<last octet>", logged in as the given user.
template <class Instance = SimInstance> class LanWorld {
public:
    // Long enough for any exchange on the segment, short of every request time-out.
    static constexpr std::uint64_t exchangeMs = 1000;
    // Long enough for a request to time out (a lone port's admission request among them).
    static constexpr std::uint64_t timeOutMs = permissions::requestTimeoutMs + 1000;

    // faults: what the segment does to what crosses it (nothing by default).
    explicit LanWorld(const sim::SegmentFaults& faults = {})
        : lan(world.addSegment(platform::Ipv4Address::fromOctets(10, 0, 0, 0), 24, faults))
    {
    }
    virtual ~LanWorld()
    {
        // The instances' sockets go before the world that made them.
        instances.clear();
    }
    LanWorld(const LanWorld&) = delete;
    LanWorld& operator=(const LanWorld&) = delete;

    // A new host at 10.0.0.<lastOctet>.
    sim::SimHost& addHost(const std::string& login, std::uint8_t lastOctet)
    {
        return world.addHost(sim::SimHostConfig{"PC" + std::to_string(lastOctet),
                                                login,
                                                {platform::Ipv4Address::fromOctets(10, 0, 0, lastOctet)}});
    }
    // An instance on a new host, as its type builds it (the arguments follow the host).
    template <class... Args> Instance& add(const std::string& login, std::uint8_t lastOctet, Args&&... args)
    {
        instances.push_back(
            std::make_unique<Instance>(addHost(login, lastOctet), std::forward<Args>(args)...));
        return *instances.back();
    }
    void exchange(std::uint64_t ms = exchangeMs) { world.advance(ms); }
    void timeOut() { world.advance(timeOutMs); }

    sim::SimWorld world{sim::SimWorld::seedFromEnvironment()};
    ::testing::ScopedTrace seedTrace{
        __FILE__, __LINE__, std::string(sim::SimWorld::seedVariable) + "=" + std::to_string(world.seed())};
    sim::SegmentId lan;
    std::vector<std::unique_ptr<Instance>> instances;
};

// The same world as a test fixture.
template <class Instance = SimInstance>
class WorldFixture : public ::testing::Test, public LanWorld<Instance> {
protected:
    using LanWorld<Instance>::LanWorld;
};

} // namespace veskar::testing
