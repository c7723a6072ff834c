#pragma once

#include <cstdint>

namespace veskar::platform {

// The only way the program learns the time. The real clock reads the system; the simulated world
// supplies virtual time that moves only when a test advances it.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; never goes backwards.
    virtual std::uint64_t monotonicMs() const = 0;
    // Seconds since 1970-01-01 UTC (wall clock: stamps, message dates, expiry).
    virtual std::int64_t wallSeconds() const = 0;
};

class SystemClock final : public Clock {
public:
    std::uint64_t monotonicMs() const override;
    std::int64_t wallSeconds() const override;
};

} // namespace veskar::platform
