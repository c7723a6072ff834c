/*
 * Checks the order in which the event loop runs its messages, without real sockets or real time.
 * Tests post messages or start timers, move the clock by hand and then pump the loop; handlers
 * record that they ran, mostly in the trace, which is compared with the expected order. The main
 * rule is that network messages give way to waiting ordinary ones, but only for a limited count.
 * Other tests cover timers, quitting and delayed deletion.
 */
#include "platform/event_loop.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace veskar::platform {
namespace {

// Time stands still until a test raises now, so a timer becomes due exactly when the test says.
class ManualClock final : public Clock {
public:
    std::uint64_t monotonicMs() const override { return now; }
    std::int64_t wallSeconds() const override { return static_cast<std::int64_t>(now / 1000); }
    std::uint64_t now = 1000;
};

// A loop whose sources are the test itself: messages are posted by hand, timers run on a manual
// clock. Waiting with nothing to do is a fault of the test.
class ScriptedLoop final : public EventLoop {
public:
    explicit ScriptedLoop(ManualClock& clock) : EventLoop(clock) {}

protected:
    void collect(bool wait) override
    {
        // Due timers go into the queue first; otherwise a timer whose time has come would be taken
        // for a wait without end.
        queueDueTimers();
        ASSERT_FALSE(wait && queueEmpty()) << "the loop would wait forever";
    }
};

struct LoopFixture : ::testing::Test {
    // Members are constructed in this order, and the loop is given the clock, so the clock has to
    // come first.
    ManualClock clock;
    ScriptedLoop loop{clock};
    std::vector<std::string> trace;

    void postNetwork(const std::string& name)
    {
        loop.post([this, name] { trace.push_back(name); }, MessageKind::SocketReady);
    }
    void postOrdinary(const std::string& name)
    {
        loop.post([this, name] { trace.push_back(name); });
    }
};

TEST_F(LoopFixture, FloodOfNetworkEventsLetsPaintRunAfterAtMostOne)
{
    for (int i = 0; i < 20; ++i) {
        postNetwork("net" + std::to_string(i));
    }
    postOrdinary("paint");
    // The caller holds the counter for the whole run of steps; a new one for each step would lose
    // the deferral count.
    std::uint8_t counter = 0;
    while (loop.hasPending()) {
        loop.pumpOne(counter);
    }
    ASSERT_EQ(trace.size(), 21u);
    EXPECT_EQ(trace[0], "net0");
    // With paint gone no ordinary message waits, so net1 need not be held back for a count of
    // five.
    EXPECT_EQ(trace[1], "paint");
    // Deferred events keep their order among themselves.
    for (int i = 1; i < 20; ++i) {
        EXPECT_EQ(trace[static_cast<std::size_t>(i) + 1], "net" + std::to_string(i));
    }
}

TEST_F(LoopFixture, NetworkEventsWaitForFiveOthersWhenOthersAreWaiting)
{
    // n0 n1 o0 o1 ... o9: n1 is held back until five ordinary messages ran after n0.
    postNetwork("n0");
    postNetwork("n1");
    for (int i = 0; i < 10; ++i) {
        postOrdinary("o" + std::to_string(i));
    }
    std::uint8_t counter = 0;
    while (loop.hasPending()) {
        loop.pumpOne(counter);
    }
    const std::vector<std::string> expected = {"n0", "o0", "o1", "o2", "o3", "o4",
                                               "n1", "o5", "o6", "o7", "o8", "o9"};
    EXPECT_EQ(trace, expected);
}

TEST_F(LoopFixture, WithNothingElseWaitingDeferredEventsRunOneByOneInOrder)
{
    for (int i = 0; i < 4; ++i) {
        postNetwork("net" + std::to_string(i));
    }
    std::uint8_t counter = 0;
    std::vector<std::size_t> sizes;
    while (loop.hasPending()) {
        loop.pumpOne(counter);
        sizes.push_back(trace.size());
    }
    const std::vector<std::string> expected = {"net0", "net1", "net2", "net3"};
    EXPECT_EQ(trace, expected);
    // Each step dispatches at most one of them.
    for (std::size_t i = 1; i < sizes.size(); ++i) {
        EXPECT_LE(sizes[i] - sizes[i - 1], 1u);
    }
}

TEST_F(LoopFixture, LoopbackCountsAsNetworkEvent)
{
    loop.postLoopback([this] { trace.push_back("self0"); });
    loop.postLoopback([this] { trace.push_back("self1"); });
    postOrdinary("paint");
    loop.drain();
    // In plain posting order self1 would come before paint; it is held back like a second network
    // event.
    const std::vector<std::string> expected = {"self0", "paint", "self1"};
    EXPECT_EQ(trace, expected);
}

TEST_F(LoopFixture, TimersFireInDueOrderAndCancelledOnesNever)
{
    loop.startOneShot(30, [this] { trace.push_back("t30"); });
    const TimerId cancelled = loop.startOneShot(10, [this] { trace.push_back("cancelled"); });
    loop.startOneShot(20, [this] { trace.push_back("t20"); });
    int ticks = 0;
    // Starting at 1000, this timer is due at 1015 and 1030. The drain at 1025 sees the first tick
    // and the one at 1035 the second; counting the next period from 1025 would move that tick to
    // 1040 and fail the check.
    const TimerId periodic = loop.startPeriodic(15, [&] { ++ticks; });
    EXPECT_NE(cancelled, 0u);
    EXPECT_TRUE(loop.cancelTimer(cancelled));
    EXPECT_FALSE(loop.cancelTimer(cancelled));

    clock.now += 25;
    loop.drain();
    EXPECT_EQ(trace, std::vector<std::string>{"t20"});
    EXPECT_EQ(ticks, 1);

    clock.now += 10;
    loop.drain();
    EXPECT_EQ(trace, (std::vector<std::string>{"t20", "t30"}));
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(loop.timerActive(cancelled));
    EXPECT_TRUE(loop.timerActive(periodic));

    loop.cancelTimer(periodic);
    clock.now += 100;
    loop.drain();
    EXPECT_EQ(ticks, 2);
}

TEST_F(LoopFixture, TimerCancelledWhileItsMessageWaitsDoesNotFire)
{
    bool fired = false;
    const TimerId id = loop.startOneShot(5, [&] { fired = true; });
    clock.now += 5;
    postOrdinary("first");
    // The due timer is collected during drain, after both posts, so this handler runs before the
    // timer's message and the cancellation must still count.
    loop.post([&] { loop.cancelTimer(id); });
    loop.drain();
    EXPECT_FALSE(fired);
}

TEST_F(LoopFixture, RunStopsAtQuitAndPostingOrderIsKept)
{
    postOrdinary("a");
    postOrdinary("b");
    // quit takes its place in the queue even before run starts: what was posted ahead of it still
    // runs, and what follows does not.
    loop.quit();
    postOrdinary("after quit");
    loop.run();
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "b"}));
}

} // namespace
} // namespace veskar::platform

namespace veskar::platform {
namespace {

// A model that reports itself closed is deleted on a later turn, never under its own call.
TEST_F(LoopFixture, DeleteLaterKeepsTheObjectUntilTheLoopTurns)
{
    struct Tracked {
        explicit Tracked(bool& gone) : gone(gone) {}
        ~Tracked() { gone = true; }
        // The destructor writes through this reference, so the flag has to outlive the object.
        bool& gone;
    };
    bool gone = false;
    // The loop takes over ownership here, and the object must survive the call itself.
    loop.deleteLater(std::make_unique<Tracked>(gone));
    EXPECT_FALSE(gone);
    loop.drain();
    EXPECT_TRUE(gone);
}

} // namespace
} // namespace veskar::platform
