#pragma once

#include "platform/clock.h"

#include <cstdint>

namespace veskar::sim {

// Virtual time shared by every host of a world. It moves only when the world runs; the wall clock
// is the monotonic time laid over a settable epoch.
class SimClock final : public platform::Clock {
public:
    // Not zero: code that takes 0 for "never" would otherwise meet it on the first instant.
    static constexpr std::uint64_t startMs = 1000;
    static constexpr std::int64_t defaultEpochSeconds = 1704067200; // 2024-01-01 00:00:00 UTC

    std::uint64_t monotonicMs() const override { return m_nowMs; }
    std::int64_t wallSeconds() const override
    {
        return m_epochSeconds + static_cast<std::int64_t>((m_nowMs - startMs) / 1000);
    }

    // Sets the wall clock to seconds at the current instant; monotonic time is untouched.
    void setWallSeconds(std::int64_t seconds)
    {
        m_epochSeconds = seconds - static_cast<std::int64_t>((m_nowMs - startMs) / 1000);
    }

    // Only the world moves time, and never backwards.
    void moveTo(std::uint64_t ms)
    {
        if (ms > m_nowMs) {
            m_nowMs = ms;
        }
    }

private:
    std::uint64_t m_nowMs = startMs;
    std::int64_t m_epochSeconds = defaultEpochSeconds;
};

} // namespace veskar::sim
