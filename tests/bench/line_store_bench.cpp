// What a chat line costs in a room's line store: appending stays the same per line however many
// lines came before, and the store's memory stops growing once its ring is full.
#include "ui/chattext/line_store.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <malloc.h>
#include <memory>
#include <string>

namespace veskar::chattext {
namespace {

constexpr int linesPerBatch = 10000;

std::string chatLine(std::int64_t n)
{
    std::string text = "|K8<Bob> |KE line " + std::to_string(n) + " of an ordinary length chat";
    text.resize(48 + static_cast<std::size_t>(n % 40), '.');
    return text;
}

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// 10 000 lines appended to a store that already took range(0) lines.
void lineStoreAppend(benchmark::State& state)
{
    const std::size_t heapBefore = heapInUse();
    auto store = std::make_unique<LineStore>();
    std::int64_t n = 0;
    for (; n < state.range(0); ++n) {
        store->append(LineKind::Others, chatLine(n));
    }
    std::size_t heapAfterBatch = 0;
    const std::string line = chatLine(7);
    for (auto _ : state) {
        for (int i = 0; i < linesPerBatch; ++i) {
            store->append(LineKind::Others, line);
        }
        heapAfterBatch = heapInUse();
    }
    state.SetItemsProcessed(state.iterations() * linesPerBatch);
    state.counters["kept_lines"] = static_cast<double>(store->count() - store->oldest() + 1);
    state.counters["heap_bytes"] =
        static_cast<double>(static_cast<long long>(heapAfterBatch) - static_cast<long long>(heapBefore));
    benchmark::DoNotOptimize(store->count());
}
BENCHMARK(lineStoreAppend)
    ->Arg(0)
    ->Arg(300)
    ->Arg(3000)
    ->Arg(30000)
    ->Arg(300000)
    ->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veskar::chattext
