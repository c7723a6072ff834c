#include "platform/event_loop.h"

#include <algorithm>
#include <utility>

namespace veskar::platform {

EventLoop::EventLoop(Clock& clock) : m_clock(clock) {}

EventLoop::~EventLoop() = default;

void EventLoop::post(Task task, MessageKind kind)
{
    m_queue.push_back(Message{kind, std::move(task)});
    wakeUp();
}

void EventLoop::wakeUp()
{
    if (m_wakeUp) {
        m_wakeUp();
    }
}

void EventLoop::quit()
{
    post(Task{}, MessageKind::Quit);
}

TimerId EventLoop::startTimer(std::uint32_t intervalMs, bool periodic, Task task)
{
    const TimerId id = m_nextTimerId++;
    Timer timer;
    timer.dueMs = m_clock.monotonicMs() + intervalMs;
    timer.intervalMs = intervalMs;
    timer.periodic = periodic;
    timer.task = std::move(task);
    m_timers.emplace(id, std::move(timer));
    wakeUp();
    return id;
}

bool EventLoop::cancelTimer(TimerId id)
{
    return m_timers.erase(id) != 0;
}

std::size_t EventLoop::queueDueTimers()
{
    const std::uint64_t now = m_clock.monotonicMs();
    // Fire in due order, then by id, so equal deadlines keep the order they were started in.
    std::vector<std::pair<std::uint64_t, TimerId>> due;
    for (auto& [id, timer] : m_timers) {
        if (!timer.queued && timer.dueMs <= now) {
            due.emplace_back(timer.dueMs, id);
        }
    }
    std::sort(due.begin(), due.end());
    for (const auto& entry : due) {
        const TimerId id = entry.second;
        Timer& timer = m_timers.at(id);
        timer.queued = true;
        if (timer.periodic) {
            // A periodic timer that fell behind fires once and keeps its rhythm from now.
            timer.dueMs = std::max(timer.dueMs + timer.intervalMs, now + 1);
        }
        post([this, id] { fireTimer(id); }, MessageKind::Timer);
    }
    return due.size();
}

void EventLoop::fireTimer(TimerId id)
{
    auto it = m_timers.find(id);
    if (it == m_timers.end()) {
        return; // cancelled while its message waited
    }
    it->second.queued = false;
    if (it->second.periodic) {
        Task copy = it->second.task; // the handler may cancel its own timer
        copy();
    } else {
        Task task = std::move(it->second.task);
        m_timers.erase(it);
        task();
    }
}

std::int64_t EventLoop::msUntilNextTimer() const
{
    std::int64_t best = -1;
    const std::uint64_t now = m_clock.monotonicMs();
    for (const auto& [id, timer] : m_timers) {
        if (timer.queued) {
            continue;
        }
        const std::int64_t left = timer.dueMs <= now ? 0 : static_cast<std::int64_t>(timer.dueMs - now);
        if (best < 0 || left < best) {
            best = left;
        }
    }
    return best;
}

bool EventLoop::dispatch(Message& message)
{
    if (message.kind == MessageKind::Quit) {
        return false;
    }
    if (message.task) {
        message.task();
    }
    return true;
}

bool EventLoop::pumpOne(std::uint8_t& counter)
{
    Message message;
    if (counter == 0 && !m_deferred.empty()) {
        message = std::move(m_deferred.front());
        m_deferred.pop_front();
        counter = deferralSpacingMessages;
        return dispatch(message);
    }

    if (counter != 0 && !m_deferred.empty()) {
        // Looking at the sockets now could only find more network events, which would be held
        // back behind those already waiting and change nothing in this step; only timers can.
        // The look comes once the held-back events are dispatched, at one system call fewer per
        // event in a busy exchange.
        queueDueTimers();
    } else {
        collect(false);
    }
    if (!m_queue.empty()) {
        message = std::move(m_queue.front());
        m_queue.pop_front();
        if (isNetworkEvent(message.kind)) {
            if (counter != 0) {
                m_deferred.push_back(std::move(message));
                return true;
            }
            counter = deferralSpacingMessages;
        } else if (counter != 0) {
            --counter;
        }
        return dispatch(message);
    }

    if (!m_deferred.empty()) {
        message = std::move(m_deferred.front());
        m_deferred.pop_front();
    } else {
        while (m_queue.empty()) {
            collect(true);
        }
        message = std::move(m_queue.front());
        m_queue.pop_front();
    }
    counter = deferralSpacingMessages;
    return dispatch(message);
}

EventLoop::Step EventLoop::pumpReady(DriverState& state)
{
    if (m_deferred.empty()) {
        collect(false);
        if (m_queue.empty()) {
            state.slept = true;
            return Step::Idle;
        }
        if (state.slept) {
            // What woke the driver is what pumpOne's wait would have brought.
            state.slept = false;
            Message message = std::move(m_queue.front());
            m_queue.pop_front();
            state.counter = deferralSpacingMessages;
            return dispatch(message) ? Step::Pumped : Step::Quit;
        }
    }
    // Something is queued or held back, so pumpOne takes it without waiting.
    state.slept = false;
    return pumpOne(state.counter) ? Step::Pumped : Step::Quit;
}

void EventLoop::run()
{
    std::uint8_t counter = 0;
    while (pumpOne(counter)) {
    }
    m_deferred.clear();
}

std::size_t EventLoop::drain()
{
    std::size_t count = 0;
    std::uint8_t counter = 0;
    for (;;) {
        collect(false);
        if (!hasPending()) {
            return count;
        }
        ++count;
        if (!pumpOne(counter)) {
            return count;
        }
    }
}

} // namespace veskar::platform
