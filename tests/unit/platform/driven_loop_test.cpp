#include "platform/event_loop.h"
#include "platform/fd_watch_table.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// A loop driven from outside, as a toolkit drives it: it never waits itself, it learns of work
// through the wake-up hook and of readiness through notifiers of its own, and it is pumped in
// turns of pumpReady steps.

namespace veskar::platform {
namespace {

class ManualClock final : public Clock {
public:
    std::uint64_t monotonicMs() const override { return now; }
    std::int64_t wallSeconds() const override { return static_cast<std::int64_t>(now / 1000); }
    std::uint64_t now = 1000;
};

// Messages arrive in batches, one batch whenever the loop would otherwise wait. Pumped with
// pumpOne it delivers them from its wait; driven from outside it must never get there.
class BatchLoop final : public EventLoop, public FdWatchTable {
public:
    explicit BatchLoop(ManualClock& clock) : EventLoop(clock), FdWatchTable(static_cast<EventLoop&>(*this)) {}

    std::deque<std::function<void()>> batches;
    bool waited = false;
    // Per watch, whether its read and write notifiers are enabled, as a notifier-based loop
    // keeps them.
    std::map<WatchId, std::pair<bool, bool>> notifiers;

    // A notifier that fires: only an enabled one can.
    bool fire(WatchId id, Direction direction, std::uint8_t events)
    {
        auto it = notifiers.find(id);
        const bool enabled =
            it != notifiers.end() && (direction == Direction::Read ? it->second.first : it->second.second);
        if (enabled) {
            queueReport(id, direction, events);
        }
        return enabled;
    }

protected:
    void collect(bool wait) override
    {
        queueDueTimers();
        if (!wait || !queueEmpty()) {
            return;
        }
        waited = true;
        if (batches.empty()) {
            ADD_FAILURE() << "the loop would wait forever";
            post([] {}); // ends the wait all the same
            return;
        }
        batches.front()();
        batches.pop_front();
    }

    void armingChanged(WatchId id) override
    {
        if (!watching(id)) {
            notifiers.erase(id);
            return;
        }
        notifiers[id] = {armed(id, Direction::Read), armed(id, Direction::Write)};
    }
};

// The test's stand-in for the toolkit: a turn runs whenever the wake-up hook asked for one or
// the loop's next timer is due, and ends when a step finds nothing to do.
struct Driver {
    explicit Driver(BatchLoop& loop) : loop(loop)
    {
        loop.setWakeUp([this] { ++wakeUps; });
    }

    void turn()
    {
        while (loop.pumpReady(state) == EventLoop::Step::Pumped) {
        }
        handled = wakeUps; // what was posted during the turn came before its idle step
    }
    bool wantsTurn() const { return wakeUps != handled || loop.msUntilNextTimer() == 0; }

    BatchLoop& loop;
    EventLoop::DriverState state;
    int wakeUps = 0;
    int handled = 0;
};

struct DrivenLoopFixture : ::testing::Test {
    ManualClock clock;
    BatchLoop loop{clock};
    std::vector<std::string> trace;

    std::function<void()> record(const std::string& name)
    {
        return [this, name] { trace.push_back(name); };
    }
};

TEST_F(DrivenLoopFixture, WakeUpComesWithEveryPostAndNewTimer)
{
    Driver driver(loop);
    loop.post(record("a"));
    EXPECT_EQ(driver.wakeUps, 1);
    const TimerId timer = loop.startOneShot(40, record("t"));
    EXPECT_EQ(driver.wakeUps, 2);
    EXPECT_EQ(loop.msUntilNextTimer(), 40);
    loop.cancelTimer(timer);
    EXPECT_EQ(driver.wakeUps, 2);
    EXPECT_EQ(loop.msUntilNextTimer(), -1);
    EXPECT_TRUE(trace.empty()); // the hook only tells; the driver pumps
}

TEST_F(DrivenLoopFixture, DriverRunsPostedWorkAndTimersWithoutAnySocket)
{
    Driver driver(loop);
    loop.post([this] {
        trace.push_back("first");
        loop.post(record("posted from a handler"));
        loop.startOneShot(30, record("timer"));
    });
    ASSERT_TRUE(driver.wantsTurn());
    driver.turn();
    EXPECT_EQ(trace, (std::vector<std::string>{"first", "posted from a handler"}));
    EXPECT_EQ(loop.msUntilNextTimer(), 30);

    EXPECT_FALSE(driver.wantsTurn()); // nothing is due yet
    clock.now += 30;
    ASSERT_TRUE(driver.wantsTurn());
    driver.turn();
    EXPECT_EQ(trace.back(), "timer");
    EXPECT_FALSE(driver.wantsTurn());
    EXPECT_FALSE(loop.waited);
}

// Each scenario is batches of arrivals: 'n' a network event, 'o' an ordinary message. pumpOne
// receives the next batch from its wait; the driver receives it while asleep. Both must
// dispatch in the same order, the order of the run loop's deferral rule.
struct OrderCase {
    const char* name;
    std::vector<std::string> batches;
};

void PrintTo(const OrderCase& scenario, std::ostream* out)
{
    *out << scenario.name;
}

class DeferralOrderTest : public ::testing::TestWithParam<OrderCase> {};

std::vector<std::string> runScenario(const OrderCase& scenario, bool driven)
{
    ManualClock clock;
    BatchLoop loop(clock);
    std::vector<std::string> trace;
    int serial = 0;
    std::vector<std::function<void()>> arrivals;
    for (const std::string& batch : scenario.batches) {
        std::vector<std::pair<char, std::string>> items;
        for (char kind : batch) {
            items.emplace_back(kind, std::string(1, kind) + std::to_string(serial++));
        }
        arrivals.push_back([&loop, &trace, items] {
            for (const auto& item : items) {
                loop.post([&trace, name = item.second] { trace.push_back(name); },
                          item.first == 'n' ? MessageKind::SocketReady : MessageKind::Ordinary);
            }
        });
    }
    if (driven) {
        Driver driver(loop);
        driver.turn(); // nothing yet: the driver sleeps where pumpOne waits
        for (const auto& arrive : arrivals) {
            arrive();
            EXPECT_TRUE(driver.wantsTurn());
            driver.turn();
        }
        EXPECT_FALSE(loop.waited);
    } else {
        loop.batches.assign(arrivals.begin(), arrivals.end());
        std::uint8_t counter = 0;
        while (!loop.batches.empty() || loop.hasPending()) {
            loop.pumpOne(counter);
        }
    }
    return trace;
}

TEST_P(DeferralOrderTest, DriverKeepsTheOrderOfRun)
{
    const std::vector<std::string> byRun = runScenario(GetParam(), false);
    const std::vector<std::string> byDriver = runScenario(GetParam(), true);
    EXPECT_EQ(byDriver, byRun);
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, DeferralOrderTest,
    ::testing::Values(OrderCase{"BurstThenOrdinary", {"nnoooooooooo"}},
                      OrderCase{"FloodWithOnePaint", {"nnnnnnnnno"}},
                      // After a wait even an ordinary message restarts the count of five.
                      OrderCase{"OrdinaryEndsAWait", {"n", "onooooo"}},
                      OrderCase{"NetworkEndsAWait", {"o", "nnoo", "ooon"}},
                      OrderCase{"CountCarriesOverTurns", {"nn", "oonooo", "noooooon"}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST(DeferralOrder, DriverHoldsANetworkEventBehindFiveOthers)
{
    const std::vector<std::string> expected = {"n0", "o2", "o3", "o4", "o5",  "o6",
                                               "n1", "o7", "o8", "o9", "o10", "o11"};
    EXPECT_EQ(runScenario(OrderCase{"", {"nnoooooooooo"}}, true), expected);
}

TEST_F(DrivenLoopFixture, NotifierIsOffWhileItsReportWaitsAndForAWatchRemovedMeanwhile)
{
    Driver driver(loop);
    std::vector<std::uint8_t> reads;
    const WatchId id = loop.watch(7, fdWatch::readable | fdWatch::writable,
                                  [&](std::uint8_t events) { reads.push_back(events); });
    ASSERT_EQ(loop.notifiers.at(id), std::make_pair(true, true));

    EXPECT_TRUE(loop.fire(id, FdWatchTable::Direction::Read, fdEvent::readable));
    EXPECT_EQ(loop.notifiers.at(id), std::make_pair(false, true)); // one message per report
    EXPECT_FALSE(loop.fire(id, FdWatchTable::Direction::Read, fdEvent::readable));
    ASSERT_TRUE(driver.wantsTurn());
    driver.turn();
    EXPECT_EQ(reads, std::vector<std::uint8_t>{fdEvent::readable});
    EXPECT_EQ(loop.notifiers.at(id), std::make_pair(true, true)); // on again once handled

    // Closed while its report waits: the report does nothing, even for a new watch on the
    // same descriptor.
    EXPECT_TRUE(loop.fire(id, FdWatchTable::Direction::Read, fdEvent::readable | fdEvent::hangUp));
    EXPECT_TRUE(loop.unwatch(id));
    EXPECT_EQ(loop.notifiers.count(id), 0u);
    int newReports = 0;
    const WatchId reused = loop.watch(7, fdWatch::readable, [&](std::uint8_t) { ++newReports; });
    driver.turn();
    EXPECT_EQ(reads.size(), 1u);
    EXPECT_EQ(newReports, 0);
    EXPECT_EQ(loop.notifiers.at(reused), std::make_pair(true, false));
}

} // namespace
} // namespace veskar::platform
