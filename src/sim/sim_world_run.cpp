// How the world moves: at each instant deliver what is due, then pump every host's loop in a fixed
// order until nothing is left; then jump to the next event or timer.
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_world.h"

namespace veskar::sim {

bool SimWorld::deliverDueEvents()
{
    bool any = false;
    // The front is read afresh each round, so an action that schedules something for this same
    // instant has it delivered in this call.
    while (!m_events.empty() && m_events.begin()->first.first <= nowMs()) {
        // The event leaves the map before it runs. A wait nested inside the action can then
        // deliver other events without running this one again.
        auto node = m_events.extract(m_events.begin());
        node.mapped()();
        any = true;
    }
    return any;
}

// Gives each host that is not already pumping one drain, in the order the hosts were added, and
// adds what the drains report to messages. The result tells the caller whether another round is
// needed.
bool SimWorld::pumpIdleHosts(std::uint64_t& messages)
{
    bool any = false;
    // An index stays usable if a handler adds a host and the vector grows.
    for (std::size_t i = 0; i < m_hosts.size(); ++i) {
        SimHost& host = *m_hosts[i];
        if (host.pumpDepth() > 0) {
            continue; // its pump is further down the stack; it carries on when that returns
        }
        // Due timers are queued before the check for pending work, else a host with nothing but a
        // due timer would be passed over.
        host.loop().queueTimers();
        if (!host.loop().hasPending()) {
            continue;
        }
        host.enterPump();
        messages += host.loop().drain();
        host.leavePump();
        any = true;
    }
    return any;
}

// Works off the current instant. Events can queue messages and handlers can schedule events for
// now, so it ends only after a round in which neither happened. The message limit stops hosts that
// answer each other for ever without delay.
void SimWorld::settle()
{
    std::uint64_t messages = 0;
    for (;;) {
        const bool delivered = deliverDueEvents();
        const bool pumped = pumpIdleHosts(messages);
        if (!delivered && !pumped) {
            return;
        }
        if (messages > instantMessagesMax) {
            fail("the hosts never fall quiet: more than " + std::to_string(instantMessagesMax) +
                 " messages in one instant");
        }
    }
}

// The earliest of the first event and the timers that can run: an event at 120 and a timer at 90
// give 90. The waiter's own timers count although it is inside a pump, because they can end its
// wait. Empty means that nothing is due at any time.
std::optional<std::uint64_t> SimWorld::nextEventMs(const SimHost* waiter) const
{
    std::optional<std::uint64_t> next;
    if (!m_events.empty()) {
        next = m_events.begin()->first.first;
    }
    for (const auto& host : m_hosts) {
        // A host suspended under another's wait cannot run its timers before that wait ends.
        if (host->pumpDepth() > 0 && host.get() != waiter) {
            continue;
        }
        if (auto due = host->loop().nextTimerDueMs(); due && (!next || *due < *next)) {
            next = due;
        }
    }
    return next;
}

// A host still pumping here means that the call came from within a handler. That host would be
// skipped throughout the run, so the call is refused.
void SimWorld::checkTopLevel(const char* what) const
{
    for (const auto& host : m_hosts) {
        if (host->pumpDepth() > 0) {
            fail(std::string(what) + " called from inside a handler of host " + host->computerName() +
                 "; a handler waits by pumping its own loop");
        }
    }
}

// Stops at each due instant instead of jumping. From 100, advance(50) handles events at 120 and
// 150 at their own times and leaves one at 170 waiting.
void SimWorld::advance(std::uint64_t ms)
{
    checkTopLevel("advance");
    const std::uint64_t target = nowMs() + ms;
    // Work already queued is handled before the clock moves.
    settle();
    for (;;) {
        const auto next = nextEventMs(nullptr);
        if (!next || *next > target) {
            break;
        }
        m_clock.moveTo(*next);
        settle();
    }
    m_clock.moveTo(target);
    settle();
}

bool SimWorld::runUntil(const std::function<bool()>& predicate, std::uint64_t limitMs)
{
    checkTopLevel("runUntil");
    const std::uint64_t target = nowMs() + limitMs;
    settle();
    while (!predicate()) {
        const auto next = nextEventMs(nullptr);
        // The comparison lets an instant exactly at the limit run. With nothing left before the
        // limit, the clock still moves there and the predicate gets a last check.
        if (!next || *next > target) {
            m_clock.moveTo(target);
            settle();
            return predicate();
        }
        m_clock.moveTo(*next);
        settle();
    }
    return true;
}

bool SimWorld::runUntilIdle(std::uint64_t limitMs)
{
    checkTopLevel("runUntilIdle");
    const std::uint64_t target = nowMs() + limitMs;
    settle();
    // After settling no loop has work left, so the world is idle once nothing is in flight.
    while (!m_events.empty()) {
        // Timers are still honoured while events are in flight. With an event at 30 and a timer
        // every 10, the world stops at 10, 20 and 30, then returns unless a handler has scheduled
        // more.
        const auto next = nextEventMs(nullptr);
        if (!next || *next > target) {
            m_clock.moveTo(target);
            settle();
            return m_events.empty();
        }
        m_clock.moveTo(*next);
        settle();
    }
    return true;
}

void SimWorld::waitForMessage(SimHost& waiter)
{
    const std::uint64_t start = nowMs();
    SimLoop& loop = waiter.loop();
    std::uint64_t messages = 0;
    for (;;) {
        const bool delivered = deliverDueEvents();
        // pumpIdleHosts passes over a host that is pumping, so the waiter's due timers must be
        // queued here.
        loop.queueTimers();
        // Returning before the other hosts are pumped hands the message over at once; their work
        // waits for a later round.
        if (loop.hasQueued()) {
            return;
        }
        const bool pumped = pumpIdleHosts(messages);
        loop.queueTimers();
        if (loop.hasQueued()) {
            return;
        }
        // Progress may have made more work due at this instant, so time stands still until a round
        // brings nothing.
        if (delivered || pumped) {
            if (messages > instantMessagesMax) {
                fail("the hosts never fall quiet while " + waiter.computerName() + " waits");
            }
            continue;
        }
        // The message limit applies to one instant, the wait limit below to the whole wait since
        // start.
        messages = 0;
        const auto next = nextEventMs(&waiter);
        if (!next) {
            fail("host " + waiter.computerName() +
                 " waits for a message, but no datagram, segment or timer is due anywhere: the simulated "
                 "loop would wait for ever");
        }
        if (*next - start > nestedWaitMsMax) {
            fail("host " + waiter.computerName() + " has waited for a message for more than " +
                 std::to_string(nestedWaitMsMax) + " ms of simulated time");
        }
        m_clock.moveTo(*next);
    }
}

} // namespace veskar::sim
