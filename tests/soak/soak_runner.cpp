// Runs every soak scenario over many seeds and checks their invariants:
//
//   veskar_soak [--seeds N] [--first-seed S]     also positional: veskar_soak [N [S]]
//
// VESKAR_SIM_SEED=<n> replays the one seed n. Exits non-zero when any invariant failed.
#include "sim/sim_world.h"
#include "soak_report.h"
#include "soak_scenarios.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using veskar::soak::SoakReport;

// Turns the command line or the environment into a first seed and a count, then runs the three
// scenarios in turn for each seed, with a fresh report per seed. A failed invariant only adds to
// the tally and the run goes on, while a crash ends the process. For that case the loop shares the
// current seed and a running flag with the signal handler, which prints the replay line itself.
constexpr std::uint64_t seedsDefault = 20;
constexpr std::uint64_t firstSeedDefault = 1;

// The seed being run, for the crash handler: a crash is a failure too and must name its seed.
volatile std::sig_atomic_t g_running = 0;
std::uint64_t g_currentSeed = 0;

void onCrash(int signal)
{
    if (g_running) {
        char text[64] = "\nreplay: VESKAR_SIM_SEED=";
        std::size_t length = std::strlen(text);
        char digits[24];
        std::size_t count = 0;
        std::uint64_t value = g_currentSeed;
        // Digits come out lowest first, so 120 is gathered as 0, 2, 1 and copied back in reverse.
        // The do-while gives seed 0 its one digit. Prefix, at most 20 digits and newline take 46
        // of the 64 bytes.
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        while (count > 0) {
            text[length++] = digits[--count];
        }
        text[length++] = '\n';
        [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, text, length);
    }
    // Raising the signal again under its default action makes the process still end by it, so the
    // caller sees a crash and not an exit code.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::optional<std::uint64_t> parseCount(const char* text)
{
    char* end = nullptr;
    // Base 0 also takes hex and octal: "0x10" is 16 and "010" is 8.
    const unsigned long long value = std::strtoull(text, &end, 0);
    // The minus sign is refused here because strtoull would wrap "-1" to the largest value.
    if (!text[0] || *end || text[0] == '-') {
        return std::nullopt;
    }
    return value;
}

int usage()
{
    std::fprintf(stderr, "usage: veskar_soak [--seeds N] [--first-seed S]   (or: veskar_soak [N [S]])\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::uint64_t seeds = seedsDefault;
    std::uint64_t firstSeed = firstSeedDefault;
    std::vector<std::uint64_t*> positional{&seeds, &firstSeed};
    std::size_t nextPositional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::uint64_t* target = nullptr;
        if (argument == "--seeds" || argument == "--first-seed") {
            if (++i >= argc) {
                return usage();
            }
            target = argument == "--seeds" ? &seeds : &firstSeed;
        } else if (nextPositional < positional.size()) {
            // Options do not use up positional slots: in "--seeds 5 7" the 7 fills the first slot
            // and replaces the 5. An unknown option lands here too and fails to parse.
            target = positional[nextPositional++];
        } else {
            return usage();
        }
        const std::optional<std::uint64_t> value = parseCount(argv[i]);
        if (!value) {
            return usage();
        }
        *target = *value;
    }
    // The environment wins over the arguments, which must still parse.
    if (std::getenv(veskar::sim::SimWorld::seedVariable)) {
        firstSeed = veskar::sim::SimWorld::seedFromEnvironment();
        seeds = 1;
    }
    for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        std::signal(signal, onCrash);
    }

    std::uint64_t passed = 0;
    std::uint64_t failed = 0;
    // Comparing the distance keeps the count right even if the seed wraps past the largest value;
    // first seed 5 with 3 seeds runs 5, 6 and 7.
    for (std::uint64_t seed = firstSeed; seed - firstSeed < seeds; ++seed) {
        std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
        std::fflush(stdout);
        g_currentSeed = seed;
        g_running = 1;
        SoakReport report(seed);
        veskar::soak::lanChatAndTransfer(report);
        veskar::soak::delayedMessages(report);
        veskar::soak::ovixRelay(report);
        g_running = 0;
        if (report.passed()) {
            ++passed;
        } else {
            ++failed;
            std::printf("  seed %llu failed; replay: %s=%llu\n", static_cast<unsigned long long>(seed),
                        veskar::sim::SimWorld::seedVariable, static_cast<unsigned long long>(seed));
        }
    }
    std::printf("%llu passed, %llu failed\n", static_cast<unsigned long long>(passed),
                static_cast<unsigned long long>(failed));
    return failed == 0 ? 0 : 1;
}
