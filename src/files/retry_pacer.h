#pragma once

#include <cstdint>
#include <optional>

namespace veskar::files {

// How long a receiver waits for a block before it asks again, from the round trips it measured:
// a smoothed round trip and its variation, as TCP keeps them. A LAN answers in well under a
// millisecond, a busy wireless one in tens of milliseconds, and a peer that died never; waiting
// the same two seconds for all of them made every lost datagram cost seconds.
class RetryPacer {
public:
    // Never sooner than this: a clock of whole milliseconds cannot tell shorter waits apart.
    static constexpr std::uint32_t timeoutMsMin = 10;
    // The measured wait never goes past the progress window's tick...
    static constexpr std::uint32_t timeoutMsMax = 2000;
    // ...and a repeated question, whose wait doubles each time, never past two ticks: a silent
    // peer is asked no more often than a stalled transfer always asked it.
    static constexpr std::uint32_t backedOffMsMax = 4000;
    // Before the first answer nothing was measured.
    static constexpr std::uint32_t initialTimeoutMs = 1000;

    // A round trip of a question that was asked only once (an answer to a repeated question could
    // belong to either copy, so it says nothing).
    void sample(std::uint64_t roundTripMs);
    bool measured() const { return m_measured; }
    double smoothedMs() const { return m_smoothedMs; }
    // The wait before asking again after repeats earlier questions for the same thing.
    std::uint32_t timeoutMs(std::uint32_t repeats = 0) const;

private:
    // The wait before a first repeat, kept ready: it is asked for on every answer.
    std::uint32_t m_baseMs = initialTimeoutMs;
    bool m_measured = false;
    double m_smoothedMs = 0.0;
    double m_variationMs = 0.0;
};

} // namespace veskar::files
