#pragma once

#include "platform/clock.h"
#include "platform/poll_loop.h"

#include <cstdint>
#include <functional>

namespace veskar::bench {

// The real loop a benchmark runs its instances on, and a way to pump it until something holds.
struct RealLoop {
    explicit RealLoop(std::uint64_t waitMs = 10000) : waitMsMax(waitMs) {}

    // False when done() did not come true within waitMsMax.
    bool pumpUntil(const std::function<bool()>& done)
    {
        const std::uint64_t until = clock.monotonicMs() + waitMsMax;
        std::uint8_t counter = 0;
        while (!done()) {
            if (clock.monotonicMs() > until) {
                return false;
            }
            loop.pumpOne(counter);
        }
        return true;
    }

    std::uint64_t waitMsMax;
    platform::SystemClock clock;
    platform::PollLoop loop{clock};
};

} // namespace veskar::bench
