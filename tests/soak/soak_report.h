#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace veskar::soak {

// The invariants checked in the runs of one seed, printed as they are decided so that a crash
// still shows how far the seed got.
class SoakReport {
public:
    explicit SoakReport(std::uint64_t seed) : m_seed(seed) {}

    std::uint64_t seed() const { return m_seed; }

    // Enters the scenario whose invariants follow.
    void scenario(const std::string& name)
    {
        m_scenario = name;
        std::printf("  %s\n", name.c_str());
        std::fflush(stdout);
    }
    // Records one invariant; detail says what was found, which shows that a check that held had
    // something to hold on.
    bool check(const std::string& invariant, bool holds, const std::string& detail = {})
    {
        std::printf("    %-50s %s%s%s\n", invariant.c_str(), holds ? "ok" : "FAILED",
                    detail.empty() ? "" : ": ", detail.c_str());
        std::fflush(stdout);
        if (!holds) {
            m_failures.push_back(m_scenario + ": " + invariant);
        }
        return holds;
    }

    bool passed() const { return m_failures.empty(); }
    const std::vector<std::string>& failures() const { return m_failures; }

private:
    std::uint64_t m_seed;
    std::string m_scenario;
    std::vector<std::string> m_failures;
};

} // namespace veskar::soak
