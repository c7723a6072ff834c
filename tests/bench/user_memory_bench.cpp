// What a known user costs: 100 LAN ports with 200 users each, added to the model as presence adds
// them, measured as heap bytes in use (mallinfo2) and as the growth of the process's resident
// memory, per user. Run it alone (--benchmark_filter=KnownUser) for the resident figure: other
// benchmarks leave memory behind. Reported, never asserted.
#include "core/model_listener.h"
#include "core/network.h"
#include "core/settings.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace veskar::core {
namespace {

constexpr int portsCount = 100;
constexpr int usersPerPort = 200;

std::size_t heapBytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

std::size_t residentBytes()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) {
        return 0;
    }
    unsigned long sizePages = 0;
    unsigned long residentPages = 0;
    const int read = std::fscanf(statm, "%lu %lu", &sizePages, &residentPages);
    std::fclose(statm);
    return read == 2 ? residentPages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// A user as a user record brings it: a nick and computer name of ordinary length, its own address
// and slot, rights in the main room.
PeerUser record(int port, int index)
{
    PeerUser user;
    user.id = UserId{platform::Ipv4Address::fromOctets(10, static_cast<std::uint8_t>(port),
                                                       static_cast<std::uint8_t>(index / 250),
                                                       static_cast<std::uint8_t>(1 + index % 250)),
                     static_cast<std::uint8_t>(index % 3)};
    user.nick = "user" + std::to_string(port * usersPerPort + index);
    user.computerName = "PC-" + std::to_string(100000 + port * usersPerPort + index);
    user.portFlags = 0x07;
    return user;
}

// Opens the ports and lets the users arrive on every port in turn, as they come on a LAN.
std::unique_ptr<Network> knownUsers(const Settings& settings, ModelListener& listener, int users,
                                    std::size_t* heapUsed = nullptr, std::size_t* residentUsed = nullptr)
{
    auto lan = std::make_unique<Network>(NetworkKind::Lan, settings, listener);
    std::vector<Port*> ports;
    for (int number = 0; number < portsCount; ++number) {
        Port* port = nullptr;
        lan->addPort(number, port);
        ports.push_back(port);
    }
    const std::size_t heapBefore = heapBytesInUse();
    const std::size_t residentBefore = residentBytes();
    for (int index = 0; index < users; ++index) {
        for (Port* port : ports) {
            port->addUser(record(port->number(), index), 0, 1);
        }
    }
    if (heapUsed != nullptr && residentUsed != nullptr) {
        *heapUsed = heapBytesInUse() - heapBefore;
        *residentUsed = residentBytes() - residentBefore;
    }
    return lan;
}

void BM_KnownUserMemory(benchmark::State& state)
{
    const int users = static_cast<int>(state.range(0));
    const double known = static_cast<double>(portsCount) * users;
    Settings settings;
    ModelListener listener;
    // Once with a few users first, so that the code that runs is in memory before anything is
    // measured, and what the process gains is the users' data alone.
    knownUsers(settings, listener, 8).reset();
    malloc_trim(0);
    std::size_t heapUsed = 0;
    std::size_t residentUsed = 0;
    for (auto _ : state) {
        auto lan = knownUsers(settings, listener, users, &heapUsed, &residentUsed);
        benchmark::DoNotOptimize(lan.get());
        state.PauseTiming();
        lan.reset();
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.counters["heap_bytes_per_user"] = static_cast<double>(heapUsed) / known;
    state.counters["resident_bytes_per_user"] = static_cast<double>(residentUsed) / known;
    state.counters["record_bytes"] = static_cast<double>(sizeof(PeerUser));
}
// 100 ports of 200 users: 20 000 known users. One run: the figures are sizes, not times.
BENCHMARK(BM_KnownUserMemory)->Arg(usersPerPort)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veskar::core
