#pragma once

#include "platform/event_loop.h"

#include <cstdint>
#include <optional>

namespace veskar::sim {

class SimWorld;
class SimHost;

// A host's message loop on the world's virtual clock. Socket readiness is posted into it by the
// world; waiting with nothing queued lets the world run until something arrives for this host.
class SimLoop final : public platform::EventLoop {
public:
    SimLoop(SimWorld& world, SimHost& host);

    // For the world: due timers become messages; when the next timer falls due (absolute ms).
    void queueTimers() { queueDueTimers(); }
    std::optional<std::uint64_t> nextTimerDueMs() const;
    bool hasQueued() const { return !queueEmpty(); }

protected:
    void collect(bool wait) override;

private:
    SimWorld& m_world;
    SimHost& m_host;
};

} // namespace veskar::sim
