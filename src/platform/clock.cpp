/*
 * Reads a steady clock for elapsed time and the system clock for calendar time, so a changed
 * system date leaves measured intervals alone.
 */
#include "platform/clock.h"

#include <chrono>

namespace veskar::platform {

std::uint64_t SystemClock::monotonicMs() const
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::int64_t SystemClock::wallSeconds() const
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

} // namespace veskar::platform
