/*
 * Runs the same work through the plain poll loop and through the loop that lives inside Qt's, and
 * compares the traces. The poll loop's trace is the expected result, so no order is written down
 * here. Two further tests cover work posted with no socket present and a flood of messages split
 * into turns.
 */
#include "platform/clock.h"
#include "platform/poll_loop.h"
#include "ui/desktop/qt_loop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// The program's loop inside Qt's keeps the run loop's order and needs no socket to make progress.

namespace veskar::ui {
namespace {

namespace fdWatch = platform::fdWatch;

// Non-blocking, so a reader that drains its socket gets an error at the end instead of hanging the
// test.
struct SocketPair {
    SocketPair() { socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0, fds); }
    ~SocketPair()
    {
        close(fds[0]);
        close(fds[1]);
    }
    int fds[2] = {-1, -1};
};

// Three sockets with a datagram waiting each, and work posted around them: the order in which
// the loop dispatches them is that of its deferral rule, whoever drives it.
std::vector<std::string> runScenario(platform::EventLoop& loop, platform::FdWatcher& watcher,
                                     const std::function<void()>& runUntilQuit)
{
    // The callbacks hold references to these locals, so they must have run or been dropped before
    // this function returns.
    std::vector<std::string> trace;
    SocketPair pairs[3];
    std::vector<platform::WatchId> watches;
    for (int i = 0; i < 3; ++i) {
        const int reader = pairs[i].fds[0];
        send(pairs[i].fds[1], "x", 1, 0);
        watches.push_back(
            watcher.watch(reader, fdWatch::readable, [&trace, &watcher, &watches, reader, i](std::uint8_t) {
                char byte = 0;
                while (recv(reader, &byte, 1, 0) > 0) {
                }
                trace.push_back("net" + std::to_string(i));
                // The id is read from the vector when the callback runs, since watch() has not yet
                // returned it when the lambda is made.
                watcher.unwatch(watches[static_cast<std::size_t>(i)]);
            }));
    }
    for (int i = 0; i < 8; ++i) {
        loop.post([&trace, &loop, i] {
            trace.push_back("work" + std::to_string(i));
            // Work posted from within work shows where the loop places it among items already
            // waiting.
            if (i == 3) {
                loop.post([&trace] { trace.push_back("posted by work3"); });
            }
        });
    }
    // The timer ends the run, and its 30 ms leave time for the rest to be dispatched before it.
    loop.startOneShot(30, [&trace, &loop] {
        trace.push_back("timer");
        loop.quit();
    });
    runUntilQuit();
    // A second unwatch for sockets that were served, and the first for those that never were.
    for (platform::WatchId id : watches) {
        watcher.unwatch(id);
    }
    return trace;
}

TEST(QtLoop, DispatchesInTheOrderOfThePollLoop)
{
    platform::SystemClock clock;
    platform::PollLoop pollLoop(clock);
    const std::vector<std::string> expected = runScenario(pollLoop, pollLoop, [&] { pollLoop.run(); });

    QtLoop qtLoop(clock);
    bool quit = false;
    // Qt owns the running loop here, so quit() reports through this handler and the loop below
    // watches the flag.
    qtLoop.setQuitHandler([&] { quit = true; });
    const std::vector<std::string> driven = runScenario(qtLoop, qtLoop, [&] {
        QElapsedTimer waited;
        waited.start();
        // The five second limit turns a stalled loop into a failed check instead of a hang.
        while (!quit && waited.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
    });
    ASSERT_TRUE(quit);
    EXPECT_EQ(driven, expected);
    // Three sockets, eight work items, one posted by work3 and the timer make 13, so two equally
    // short traces cannot pass.
    EXPECT_EQ(expected.size(), 13u);
}

TEST(QtLoop, WorkPostedFromAWidgetSlotRunsWithoutAnySocket)
{
    platform::SystemClock clock;
    QtLoop loop(clock);
    std::vector<std::string> trace;
    // The posts are made from inside a Qt callback, when the program's loop is not the one
    // running.
    QTimer::singleShot(0, [&] {
        loop.post([&] { trace.push_back("posted from a slot"); });
        loop.startOneShot(20, [&] { trace.push_back("timer"); });
    });
    QElapsedTimer waited;
    waited.start();
    while (trace.size() < 2 && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_EQ(trace, (std::vector<std::string>{"posted from a slot", "timer"}));
}

TEST(QtLoop, AFloodIsPumpedInBoundedTurns)
{
    platform::SystemClock clock;
    QtLoop loop(clock);
    int done = 0;
    // Four times the limit for one turn, so finishing in fewer than four turns would mean that a
    // turn went over it.
    constexpr int messages = QtLoop::stepsPerTurnMax * 4;
    for (int i = 0; i < messages; ++i) {
        loop.post([&] { ++done; });
    }
    const std::uint64_t turnsBefore = loop.turns();
    QElapsedTimer waited;
    waited.start();
    while (done < messages && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(done, messages);
    // Qt got its turn between batches: at least one turn per batch of messages.
    EXPECT_GE(loop.turns() - turnsBefore, 4u);
}

} // namespace
} // namespace veskar::ui
