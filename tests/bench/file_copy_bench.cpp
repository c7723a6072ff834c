// What "Save as..." of a received file costs: the copy into a temporary file beside the target,
// flushed to disk, and the rename over the target.
#include "platform/file_copy.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace veskar::platform {
namespace {

void copyFileReplacingBench(benchmark::State& state)
{
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/veskar-copy-bench-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path folder = made;
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::ofstream(folder / "received.bin", std::ios::binary) << std::string(bytes, 'r');
    const std::string source = (folder / "received.bin").string();
    const std::string target = (folder / "saved.bin").string();
    for (auto _ : state) {
        benchmark::DoNotOptimize(copyFileReplacing(source, target));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    fs::remove_all(folder);
}
BENCHMARK(copyFileReplacingBench)->Arg(64 << 10)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace veskar::platform
