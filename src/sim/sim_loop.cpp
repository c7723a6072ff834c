#include "sim/sim_loop.h"

#include "sim/sim_host.h"
#include "sim/sim_world.h"

namespace veskar::sim {

SimLoop::SimLoop(SimWorld& world, SimHost& host) : EventLoop(world.clock()), m_world(world), m_host(host) {}

std::optional<std::uint64_t> SimLoop::nextTimerDueMs() const
{
    const std::int64_t left = msUntilNextTimer();
    if (left < 0) {
        return std::nullopt;
    }
    return clock().monotonicMs() + static_cast<std::uint64_t>(left);
}

void SimLoop::collect(bool wait)
{
    queueDueTimers();
    if (!wait || !queueEmpty()) {
        return;
    }
    // The caller is inside a pump of this loop (often a nested one); mark it so the world does not
    // drain this loop from underneath it while it moves time on.
    m_host.enterPump();
    m_world.waitForMessage(m_host);
    m_host.leavePump();
}

} // namespace veskar::sim
