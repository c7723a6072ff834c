// How the desktop front end stays responsive while a peer floods a room: chat lines arrive at a
// steady rate (1000 per second by default) into the room the main window shows, while a probe
// measures how late Qt's event loop delivers a 10 ms timer and how long a key typed into the
// input line waits before the line edit sees it. Offscreen; numbers are reported, never judged.
//   veskar_flood_latency [lines per second] [seconds]

#include "permissions/requests.h"
#include "support/desktop_instance.h"
#include "ui/chat/chat_panel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace veskar;

struct Latencies {
    std::vector<double> timerMs;
    std::vector<double> keyMs;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[at];
}

// Measures when key presses reach the input line.
class KeyProbe final : public QObject {
public:
    QElapsedTimer clock;
    std::vector<qint64> sentAtNs;
    std::vector<double>* waits = nullptr;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && !sentAtNs.empty()) {
            waits->push_back(static_cast<double>(clock.nsecsElapsed() - sentAtNs.front()) / 1e6);
            sentAtNs.erase(sentAtNs.begin());
        }
        return false;
    }
};

Latencies run(testing::DesktopInstance& ann, core::Room& room, int linesPerSecond, int seconds)
{
    Latencies result;
    QElapsedTimer clock;
    clock.start();
    int sent = 0;
    QTimer flood;
    flood.setTimerType(Qt::PreciseTimer);
    QObject::connect(&flood, &QTimer::timeout, [&] {
        // As many lines as are due by now, so a slow turn catches up as a real socket would.
        const auto due = static_cast<int>(clock.elapsed() * linesPerSecond / 1000);
        for (; sent < due; ++sent) {
            const std::string line = "|K8<Bob> |KE flood line " + std::to_string(sent) +
                                     " with a few words to wrap in the view like real chat does";
            ann.frontend.showLine(room, core::LineKind::Others, line);
        }
    });
    if (linesPerSecond > 0) {
        flood.start(1);
    }

    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    qint64 expectedNs = clock.nsecsElapsed() + 10'000'000;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        result.timerMs.push_back(static_cast<double>(std::max<qint64>(0, now - expectedNs)) / 1e6);
        expectedNs = now + 10'000'000;
    });
    probe.start(10);

    KeyProbe keys;
    keys.clock = clock;
    keys.waits = &result.keyMs;
    QLineEdit* input = ann.window.panel()->input();
    input->installEventFilter(&keys);
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        keys.sentAtNs.push_back(clock.nsecsElapsed());
        QCoreApplication::postEvent(
            input, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
        QCoreApplication::postEvent(
            input, new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    });
    typist.start(50);

    while (clock.elapsed() < seconds * 1000LL) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    input->removeEventFilter(&keys);
    input->clear();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    const int linesPerSecond = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 5;

    sim::SimWorld world(1);
    world.addSegment(platform::Ipv4Address::fromOctets(10, 0, 0, 0), 24);
    sim::SimHost& host = world.addHost({"PC1", "ann", {platform::Ipv4Address::fromOctets(10, 0, 0, 1)}});
    core::Settings settings;
    settings.nickName = "Ann";
    testing::DesktopInstance ann(host, settings);
    ann.window.resize(760, 520);
    ann.window.show();
    ann.instance.start();
    ann.instance.open(5);
    world.advance(permissions::requestTimeoutMs + 1000);
    testing::DesktopInstance::settle();
    core::Room& room = ann.instance.port(5)->mainRoom();

    std::printf("%-22s %12s %12s %12s %12s\n", "", "timer p50 ms", "timer p99 ms", "key p50 ms",
                "key p99 ms");
    for (const int rate : {0, linesPerSecond}) {
        const Latencies measured = run(ann, room, rate, seconds);
        std::printf("%-22s %12.2f %12.2f %12.2f %12.2f\n",
                    rate == 0 ? "quiet" : (std::to_string(rate) + " lines/s").c_str(),
                    percentile(measured.timerMs, 0.5), percentile(measured.timerMs, 0.99),
                    percentile(measured.keyMs, 0.5), percentile(measured.keyMs, 0.99));
    }
    return 0;
}
