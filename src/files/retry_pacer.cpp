#include "files/retry_pacer.h"

#include <algorithm>
#include <cmath>

namespace veskar::files {

namespace {

// The weights TCP gives a new sample: 1/8 for the round trip, 1/4 for its variation, and four
// variations of slack above the smoothed round trip.
constexpr double smoothingGain = 0.125;
constexpr double variationGain = 0.25;
constexpr double variationFactor = 4.0;

} // namespace

void RetryPacer::sample(std::uint64_t roundTripMs)
{
    const double sampleMs = static_cast<double>(roundTripMs);
    if (!m_measured) {
        m_measured = true;
        m_smoothedMs = sampleMs;
        m_variationMs = sampleMs / 2.0;
    } else {
        m_variationMs += variationGain * (std::fabs(m_smoothedMs - sampleMs) - m_variationMs);
        m_smoothedMs += smoothingGain * (sampleMs - m_smoothedMs);
    }
    const double wait = std::clamp(m_smoothedMs + variationFactor * m_variationMs, double{timeoutMsMin},
                                   double{timeoutMsMax});
    m_baseMs = static_cast<std::uint32_t>(std::ceil(wait));
}

std::uint32_t RetryPacer::timeoutMs(std::uint32_t repeats) const
{
    std::uint64_t wait = m_baseMs;
    for (std::uint32_t i = 0; i < repeats && wait < backedOffMsMax; ++i) {
        wait *= 2;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(wait, backedOffMsMax));
}

} // namespace veskar::files
