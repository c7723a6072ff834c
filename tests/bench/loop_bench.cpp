#include "platform/poll_loop.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>

// What one message costs through the real loop: posting, the pump's poll and deferral rule, and
// dispatch. Reported per message.

namespace veskar::platform {
namespace {

void postAndDrain(benchmark::State& state, MessageKind kind, bool watchAnIdleDescriptor)
{
    SystemClock clock;
    PollLoop loop(clock);
    int fds[2] = {-1, -1};
    if (watchAnIdleDescriptor) {
        // A quiet descriptor makes every pump ask the kernel, as with open sockets.
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
            state.SkipWithError("pipe2 failed");
            return;
        }
        loop.watch(fds[0], fdWatch::readable, [](std::uint8_t) {});
    }
    const auto batch = static_cast<int>(state.range(0));
    std::uint64_t sum = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            loop.post([&sum, i] { sum += static_cast<std::uint64_t>(i); }, kind);
        }
        loop.drain();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * batch);
    if (watchAnIdleDescriptor) {
        ::close(fds[0]);
        ::close(fds[1]);
    }
}

void BM_PollLoopOrdinaryMessages(benchmark::State& state)
{
    postAndDrain(state, MessageKind::Ordinary, false);
}
BENCHMARK(BM_PollLoopOrdinaryMessages)->Arg(1000);

void BM_PollLoopOrdinaryMessagesWithAWatchedSocket(benchmark::State& state)
{
    postAndDrain(state, MessageKind::Ordinary, true);
}
BENCHMARK(BM_PollLoopOrdinaryMessagesWithAWatchedSocket)->Arg(1000);

// Network events go through the deferral queue when nothing else waits.
void BM_PollLoopNetworkEvents(benchmark::State& state)
{
    postAndDrain(state, MessageKind::Loopback, false);
}
BENCHMARK(BM_PollLoopNetworkEvents)->Arg(1000);

void BM_PollLoopTimerStartCancel(benchmark::State& state)
{
    SystemClock clock;
    PollLoop loop(clock);
    // A realistic number of other timers running: presence, requests, transfers.
    for (int i = 0; i < static_cast<int>(state.range(0)); ++i) {
        loop.startPeriodic(60000, [] {});
    }
    for (auto _ : state) {
        const TimerId id = loop.startOneShot(5000, [] {});
        benchmark::DoNotOptimize(loop.cancelTimer(id));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PollLoopTimerStartCancel)->Arg(0)->Arg(100);

} // namespace
} // namespace veskar::platform
