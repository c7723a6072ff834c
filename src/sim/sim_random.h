#pragma once

#include <cstdint>

namespace veskar::sim {

// The world's only source of chance. Written out here (xoshiro256** seeded by splitmix64) rather than
// taken from <random>: the standard distributions differ between library versions, and a seed must
// replay the same run on every machine.
class SimRandom {
public:
    explicit SimRandom(std::uint64_t seed)
    {
        for (auto& word : m_state) {
            seed += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            word = z ^ (z >> 31);
        }
    }

    std::uint64_t next()
    {
        const std::uint64_t result = rotl(m_state[1] * 5, 7) * 9;
        const std::uint64_t t = m_state[1] << 17;
        m_state[2] ^= m_state[0];
        m_state[3] ^= m_state[1];
        m_state[1] ^= m_state[2];
        m_state[0] ^= m_state[3];
        m_state[2] ^= t;
        m_state[3] = rotl(m_state[3], 45);
        return result;
    }

    // Uniform in [low, high]; high below low yields low.
    std::uint64_t between(std::uint64_t low, std::uint64_t high)
    {
        if (high <= low) {
            return low;
        }
        const std::uint64_t span = high - low + 1;
        if (span == 0) {
            return next(); // the whole 64-bit range
        }
        // Rejection keeps every value equally likely.
        const std::uint64_t limit = ~std::uint64_t{0} - (~std::uint64_t{0} % span);
        std::uint64_t value = next();
        while (value >= limit) {
            value = next();
        }
        return low + value % span;
    }

    // Uniform in [0, 1).
    double fraction() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    // True with the given probability. Probability 0 draws nothing, so a fault-free segment does not
    // disturb the sequence that other segments see.
    bool chance(double probability)
    {
        if (probability <= 0.0) {
            return false;
        }
        return fraction() < probability;
    }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::uint64_t m_state[4] = {};
};

} // namespace veskar::sim
