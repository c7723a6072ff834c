#include "platform/poll_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace veskar::platform {
namespace {

// Every wait in these tests ends by this at the latest, so a fault fails instead of hanging.
constexpr std::uint32_t watchdogMs = 5000;

struct Pipe {
    int readFd = -1;
    int writeFd = -1;
    Pipe()
    {
        int fds[2];
        EXPECT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        readFd = fds[0];
        writeFd = fds[1];
    }
    ~Pipe()
    {
        closeWrite();
        if (readFd >= 0) {
            ::close(readFd);
        }
    }
    void put(char byte) { ASSERT_EQ(::write(writeFd, &byte, 1), 1); }
    int take()
    {
        char byte = 0;
        return ::read(readFd, &byte, 1) == 1 ? byte : -1;
    }
    void closeWrite()
    {
        if (writeFd >= 0) {
            ::close(writeFd);
            writeFd = -1;
        }
    }
};

struct PollLoopFixture : ::testing::Test {
    SystemClock clock;
    PollLoop loop{clock};
    std::vector<std::string> trace;

    // Runs the loop until quit or the watchdog; true when quit came first.
    bool runGuarded()
    {
        bool expired = false;
        const TimerId guard = loop.startOneShot(watchdogMs, [&] {
            expired = true;
            loop.quit();
        });
        loop.run();
        loop.cancelTimer(guard);
        return !expired;
    }
};

TEST_F(PollLoopFixture, TimersFireInDueOrderAndCancelledOnesNever)
{
    loop.startOneShot(30, [&] {
        trace.push_back("late");
        loop.quit();
    });
    loop.startOneShot(5, [&] { trace.push_back("early"); });
    const TimerId cancelled = loop.startOneShot(10, [&] { trace.push_back("cancelled"); });
    int ticks = 0;
    loop.startPeriodic(2, [&] {
        if (++ticks == 3) {
            trace.push_back("third tick");
        }
    });
    EXPECT_TRUE(loop.cancelTimer(cancelled));

    ASSERT_TRUE(runGuarded());
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace.front(), "early");
    // On a busy machine the periodic timer may fall behind the 30 ms one, so only the one-shot
    // timers' order is fixed.
    const auto late = std::find(trace.begin(), trace.end(), "late");
    ASSERT_NE(late, trace.end());
    EXPECT_LE(std::count(late, trace.end(), "third tick"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "cancelled"), 0);
    EXPECT_LE(std::count(trace.begin(), trace.end(), "third tick"), 1);
    EXPECT_GE(ticks, 1);
}

TEST_F(PollLoopFixture, WaitEndsWhenADescriptorBecomesReady)
{
    Pipe pipe;
    std::uint8_t seen = 0;
    loop.watch(pipe.readFd, fdWatch::readable, [&](std::uint8_t events) {
        seen = events;
        EXPECT_EQ(pipe.take(), 'x');
        loop.quit();
    });
    // The only thing that can wake the blocked loop is the descriptor the timer makes readable.
    loop.startOneShot(5, [&] { pipe.put('x'); });
    ASSERT_TRUE(runGuarded());
    EXPECT_EQ(seen, fdEvent::readable);
}

TEST_F(PollLoopFixture, ReadinessHeldBackByDeferralIsNotDuplicated)
{
    Pipe pipe;
    int reports = 0;
    loop.watch(pipe.readFd, fdWatch::readable, [&](std::uint8_t) {
        ++reports;
        pipe.take();
    });
    // A network event just ran, so the report waits behind five ordinary messages.
    loop.post([] {}, MessageKind::Loopback);
    loop.post([] {});
    loop.post([] {});
    std::uint8_t counter = 0;
    loop.pumpOne(counter);
    pipe.put('a');
    for (int i = 0; i < 3; ++i) {
        loop.pumpOne(counter); // two ordinary messages, then the report is held back
    }
    ASSERT_EQ(loop.deferredCount(), 1u);
    loop.post([] {});
    loop.post([] {});
    loop.pumpOne(counter); // each pump polls again while the report is held back
    loop.pumpOne(counter);
    EXPECT_EQ(loop.deferredCount(), 1u);
    EXPECT_EQ(reports, 0);

    for (int i = 0; i < 20 && loop.hasPending(); ++i) { // bounded: a fault must not spin forever
        loop.pumpOne(counter);
    }
    EXPECT_FALSE(loop.hasPending());
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(loop.deferredCount(), 0u);
}

TEST_F(PollLoopFixture, HandlerIsCalledAgainWhileDataWaits)
{
    Pipe pipe;
    std::string read;
    loop.watch(pipe.readFd, fdWatch::readable, [&](std::uint8_t) {
        const int byte = pipe.take(); // one byte per report
        if (byte >= 0) {
            read.push_back(static_cast<char>(byte));
        }
    });
    pipe.put('a');
    pipe.put('b');
    pipe.put('c');
    loop.drain();
    EXPECT_EQ(read, "abc");
}

TEST_F(PollLoopFixture, ReportOfARemovedWatchDoesNothingEvenWhenTheNumberIsReused)
{
    auto first = std::make_unique<Pipe>();
    int oldReports = 0;
    int newReports = 0;
    const WatchId old = loop.watch(first->readFd, fdWatch::readable, [&](std::uint8_t) { ++oldReports; });
    first->put('a');
    // The report is queued behind an ordinary message; the descriptor is closed under it.
    loop.post([] {});
    std::uint8_t counter = 0;
    loop.pumpOne(counter);
    ASSERT_TRUE(loop.hasPending());
    EXPECT_TRUE(loop.unwatch(old));
    EXPECT_FALSE(loop.unwatch(old));
    first.reset();

    Pipe second; // most likely gets the same descriptor numbers
    loop.watch(second.readFd, fdWatch::readable, [&](std::uint8_t) {
        ++newReports;
        second.take();
    });
    second.put('b');
    loop.drain();
    EXPECT_EQ(oldReports, 0);
    EXPECT_EQ(newReports, 1);
}

TEST_F(PollLoopFixture, DirectionsReportSeparatelyAndHangUpIsFlagged)
{
    Pipe pipe;
    std::vector<std::uint8_t> writeReports;
    std::vector<std::uint8_t> readReports;
    WatchId writer = 0;
    writer = loop.watch(pipe.writeFd, fdWatch::writable, [&](std::uint8_t events) {
        writeReports.push_back(events);
        loop.change(writer, 0); // once is enough, as after a send that would have blocked
    });
    WatchId reader = 0;
    reader = loop.watch(pipe.readFd, fdWatch::hangUp, [&](std::uint8_t events) {
        readReports.push_back(events);
        loop.unwatch(reader); // from inside its own handler
    });
    loop.drain();
    EXPECT_EQ(writeReports, std::vector<std::uint8_t>{fdEvent::writable});
    EXPECT_TRUE(readReports.empty());

    loop.unwatch(writer);
    pipe.closeWrite();
    loop.drain();
    ASSERT_EQ(readReports.size(), 1u);
    EXPECT_NE(readReports[0] & fdEvent::hangUp, 0);
    EXPECT_EQ(loop.watchCount(), 0u);
}

} // namespace
} // namespace veskar::platform
