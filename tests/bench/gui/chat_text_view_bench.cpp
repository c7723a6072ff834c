// A repaint of a chat view bound to a store: it walks up from the anchor only as far as the panes
// reach, so it costs the same whether the room saw ten lines or a hundred thousand.
#include "ui/chat/chat_text_view.h"
#include "ui/chattext/line_store.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

namespace veskar::ui {
namespace {

void chatViewPaint(benchmark::State& state, bool docked)
{
    chattext::LineStore store;
    for (std::int64_t n = 0; n < state.range(0); ++n) {
        const auto kind = n % 5 == 0 ? core::LineKind::System : core::LineKind::Others;
        store.append(kind,
                     "|K8<Bob> |KE line " + std::to_string(n) + " of chat that wraps now and then in a pane");
    }
    ChatTextView view;
    view.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    view.setDock(docked, false, 100);
    view.resize(420, 300);
    view.bind(&store);
    QImage image(view.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        view.render(&image);
        benchmark::ClobberMemory();
    }
    state.counters["kept_lines"] = static_cast<double>(store.count() - store.oldest() + 1);
}

void chatViewPaintUndocked(benchmark::State& state)
{
    chatViewPaint(state, false);
}
void chatViewPaintDocked(benchmark::State& state)
{
    chatViewPaint(state, true);
}
BENCHMARK(chatViewPaintUndocked)->Arg(10)->Arg(100)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(chatViewPaintDocked)->Arg(10)->Arg(100)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace veskar::ui

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
