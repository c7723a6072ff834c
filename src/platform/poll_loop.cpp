#include "platform/poll_loop.h"

#include <algorithm>
#include <cerrno>
#include <climits>

namespace veskar::platform {

namespace {

// poll(2) reports hang-ups and errors whatever was asked; POLLRDHUP only when asked.
constexpr short closeBits = POLLHUP | POLLERR | POLLRDHUP;

std::uint8_t eventsFrom(short revents, std::uint8_t direction)
{
    std::uint8_t events = direction;
    if ((revents & (POLLHUP | POLLRDHUP)) != 0) {
        events |= fdEvent::hangUp;
    }
    if ((revents & (POLLERR | POLLNVAL)) != 0) {
        events |= fdEvent::error;
    }
    return events;
}

} // namespace

PollLoop::PollLoop(Clock& clock) : EventLoop(clock), FdWatchTable(static_cast<EventLoop&>(*this)) {}

PollLoop::~PollLoop() = default;

void PollLoop::collect(bool wait)
{
    queueDueTimers();
    int timeoutMs = 0;
    if (wait && queueEmpty()) {
        const std::int64_t untilTimer = msUntilNextTimer();
        timeoutMs = untilTimer < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(untilTimer, INT_MAX));
    }
    pollOnce(timeoutMs);
    if (timeoutMs != 0) {
        queueDueTimers(); // the wait may have ended because a timer came due
    }
}

void PollLoop::pollOnce(int timeoutMs)
{
    m_pollFds.clear();
    m_pollIds.clear();
    for (const auto& [id, watch] : watches()) {
        short events = 0;
        if (armed(watch, Direction::Read)) {
            events |= (watch.flags & fdWatch::readable) != 0 ? POLLIN : 0;
            events |= (watch.flags & fdWatch::hangUp) != 0 ? POLLRDHUP : 0;
        }
        if (armed(watch, Direction::Write)) {
            events |= POLLOUT;
        }
        // A descriptor with nothing armed stays out: poll would keep reporting its hang-up.
        if (events == 0) {
            continue;
        }
        m_pollFds.push_back(pollfd{watch.fd, events, 0});
        m_pollIds.push_back(id);
    }
    if (m_pollFds.empty() && timeoutMs == 0) {
        return; // nothing to ask the kernel
    }
    const int ready = ::poll(m_pollFds.data(), m_pollFds.size(), timeoutMs);
    if (ready <= 0) {
        return; // timed out, or interrupted by a signal: the caller simply looks again
    }
    for (std::size_t i = 0; i < m_pollFds.size(); ++i) {
        const short revents = m_pollFds[i].revents;
        if (revents == 0) {
            continue;
        }
        const WatchId id = m_pollIds[i];
        // Both are read before either report is queued: queueing one disarms only its direction.
        const bool readArmed = armed(id, Direction::Read);
        const bool writeArmed = armed(id, Direction::Write);
        bool queued = false;
        if (readArmed && (revents & (POLLIN | closeBits | POLLNVAL)) != 0) {
            queueReport(id, Direction::Read, eventsFrom(revents, fdEvent::readable));
            queued = true;
        }
        if (writeArmed && (revents & POLLOUT) != 0) {
            queueReport(id, Direction::Write, eventsFrom(revents, fdEvent::writable));
            queued = true;
        }
        // A failure seen while only writing is awaited (a refused connect) goes to the writer.
        if (!queued && writeArmed && (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            queueReport(id, Direction::Write, eventsFrom(revents, fdEvent::writable));
        }
    }
}

} // namespace veskar::platform
