#pragma once

#include "platform/clock.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace veskar::platform {

using Task = std::function<void()>;
using TimerId = std::uint64_t; // never 0

// What a queued message is. Network events are held back by pumpOne so that a burst of datagrams
// or relay frames cannot starve painting, input and timers.
enum class MessageKind : std::uint8_t {
    Ordinary,     // posted work: front-end commands, modeless dialog results
    Timer,        // a timer ran out
    Loopback,     // command 153: a packet this instance sent to itself
    SocketReady,  // a socket became readable, writable, connected or accepted a client
    SocketClosed, // the peer closed a stream socket
    Quit,
};

constexpr bool isNetworkEvent(MessageKind kind)
{
    return kind == MessageKind::Loopback || kind == MessageKind::SocketReady ||
           kind == MessageKind::SocketClosed;
}

// The program's message loop: one thread, a queue of messages, timers and socket readiness. The
// deferral rule lives here; subclasses only say how ready sources become messages (poll(2) on real
// sockets, or the simulated world's virtual time).
class EventLoop {
public:
    static constexpr std::uint8_t deferralSpacingMessages = 5;

    explicit EventLoop(Clock& clock);
    virtual ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    Clock& clock() const { return m_clock; }

    // Appends a message to the queue; it runs when pumped.
    void post(Task task, MessageKind kind = MessageKind::Ordinary);
    // Command 153: a packet addressed to this instance, dispatched later as a network event.
    void postLoopback(Task task) { post(std::move(task), MessageKind::Loopback); }

    // Lets an object go on a later turn of the loop: a model that reported itself closed is not
    // deleted under the caller that closed it.
    template <class T> void deleteLater(std::unique_ptr<T> object)
    {
        post([kept = std::shared_ptr<T>(std::move(object))] {});
    }
    TimerId startTimer(std::uint32_t intervalMs, bool periodic, Task task);
    TimerId startOneShot(std::uint32_t delayMs, Task task)
    {
        return startTimer(delayMs, false, std::move(task));
    }
    TimerId startPeriodic(std::uint32_t periodMs, Task task)
    {
        return startTimer(periodMs, true, std::move(task));
    }
    // Returns false when no such timer was running. A cancelled timer never fires, even when its
    // message is already queued.
    bool cancelTimer(TimerId id);
    bool timerActive(TimerId id) const { return m_timers.count(id) != 0; }

    // One step of the run loop with a caller-held counter that starts at 0. Returns false when the
    // message just pumped was the quit message.
    bool pumpOne(std::uint8_t& counter);
    // Pumps until quit; deferred messages still held back then are discarded.
    void run();
    void quit();

    // True while a message is queued or held back, without looking for new ones.
    bool hasPending() const { return !m_queue.empty() || !m_deferred.empty(); }
    // Pumps without waiting until nothing is queued, held back or ready. Returns the number of
    // messages dispatched; stops early at quit.
    std::size_t drain();

    std::size_t deferredCount() const { return m_deferred.size(); }

    // What a driver from outside (a toolkit's loop) keeps between its steps: pumpOne's counter,
    // and whether its last step found nothing to do, so that it slept where pumpOne would wait.
    struct DriverState {
        std::uint8_t counter = 0;
        bool slept = false;
    };
    enum class Step : std::uint8_t { Pumped, Idle, Quit };
    // One step of pumpOne that never waits, for a loop driven from outside: Idle, taking nothing,
    // where pumpOne would wait. The first message after that is dispatched as the one that ends
    // pumpOne's wait (at once, the counter set to five), so the driver keeps the order of run().
    Step pumpReady(DriverState& state);

    // Milliseconds until the next timer is due; -1 when no timer runs. A timer whose message is
    // already queued does not count.
    std::int64_t msUntilNextTimer() const;

    // For a loop driven by another one (a toolkit's): called each time a message is posted or a
    // timer is started, so that the idle driver learns there is work or an earlier deadline.
    // Calls come in bursts and also while the loop itself is pumping; the driver coalesces them
    // into turns of pumpReady steps, and once a step is Idle sleeps until the next call or for
    // msUntilNextTimer(). Cancelling a timer only makes the next deadline later, so it wakes
    // nobody. A loop that waits in collect() itself needs none.
    void setWakeUp(Task wakeUp) { m_wakeUp = std::move(wakeUp); }

protected:
    // Moves ready sources (socket readiness, due timers) into the queue. With wait set, blocks
    // until at least one message is queued.
    virtual void collect(bool wait) = 0;

    // For subclasses: due timers become Timer messages. Returns how many were queued.
    std::size_t queueDueTimers();
    bool queueEmpty() const { return m_queue.empty(); }

private:
    struct Message {
        MessageKind kind = MessageKind::Ordinary;
        Task task;
    };
    struct Timer {
        std::uint64_t dueMs = 0;
        std::uint32_t intervalMs = 0;
        bool periodic = false;
        bool queued = false; // a message for it waits; a slow handler does not pile up copies
        Task task;
    };

    // Runs a message; returns false for quit.
    bool dispatch(Message& message);
    void fireTimer(TimerId id);
    void wakeUp();

    Clock& m_clock;
    std::deque<Message> m_queue;
    std::deque<Message> m_deferred;
    std::map<TimerId, Timer> m_timers;
    TimerId m_nextTimerId = 1;
    Task m_wakeUp;
};

} // namespace veskar::platform
