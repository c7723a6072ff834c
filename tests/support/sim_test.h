#pragma once

#include "sim/sim_fatal.h"
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_world.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace veskar::sim::testing {

// Base of the simulation tests: one world made from VESKAR_SIM_SEED (else the fallback seed), and
// every failure message names the seed, so a failed run is replayed by setting the variable.
class SimTest : public ::testing::Test {
protected:
    explicit SimTest(std::uint64_t fallbackSeed = SimWorld::defaultSeed)
        : m_seed(SimWorld::seedFromEnvironment(fallbackSeed)),
          m_seedTrace(__FILE__, __LINE__, std::string(SimWorld::seedVariable) + "=" + std::to_string(m_seed)),
          m_world(m_seed)
    {
    }

    SimWorld& world() { return m_world; }
    std::uint64_t seed() const { return m_seed; }

    // A host with one address, in the segment that holds it.
    SimHost& addHost(const std::string& name, const std::string& address, bool privileged = true)
    {
        return m_world.addHost(SimHostConfig{name, name + "-user", {ipv4(address)}, privileged});
    }

private:
    std::uint64_t m_seed;
    ::testing::ScopedTrace m_seedTrace;
    SimWorld m_world;
};

} // namespace veskar::sim::testing
