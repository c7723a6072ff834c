#include "platform/poll_loop.h"

#include <cerrno>
#include <climits>
#include <utility>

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

PollLoop::PollLoop(Clock& clock) : EventLoop(clock) {}

PollLoop::~PollLoop() = default;

WatchId PollLoop::watch(int fd, std::uint8_t flags, WatchHandler handler)
{
    const WatchId id = m_nextWatchId++;
    Watch entry;
    entry.fd = fd;
    entry.flags = flags;
    entry.handler = std::make_shared<WatchHandler>(std::move(handler));
    m_watches.emplace(id, std::move(entry));
    return id;
}

bool PollLoop::change(WatchId id, std::uint8_t flags)
{
    auto it = m_watches.find(id);
    if (it == m_watches.end()) {
        return false;
    }
    it->second.flags = flags;
    return true;
}

void PollLoop::setWatch(WatchId& id, int fd, std::uint8_t flags, const WatchHandler& handler)
{
    if (flags == 0) {
        if (id != 0) {
            unwatch(id);
            id = 0;
        }
        return;
    }
    if (id == 0) {
        id = watch(fd, flags, handler);
    } else {
        change(id, flags);
    }
}

bool PollLoop::unwatch(WatchId id)
{
    // The handler object lives on in a running report through its shared pointer.
    return m_watches.erase(id) != 0;
}

bool PollLoop::wantsRead(const Watch& watch) const
{
    return (watch.flags & (fdWatch::readable | fdWatch::hangUp)) != 0 && !watch.waiting[readDirection];
}

bool PollLoop::wantsWrite(const Watch& watch) const
{
    return (watch.flags & fdWatch::writable) != 0 && !watch.waiting[writeDirection];
}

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
    for (const auto& [id, watch] : m_watches) {
        short events = 0;
        if (wantsRead(watch)) {
            events |= (watch.flags & fdWatch::readable) != 0 ? POLLIN : 0;
            events |= (watch.flags & fdWatch::hangUp) != 0 ? POLLRDHUP : 0;
        }
        if (wantsWrite(watch)) {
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
        auto it = m_watches.find(m_pollIds[i]);
        if (it == m_watches.end()) {
            continue;
        }
        Watch& watch = it->second;
        const bool readArmed = wantsRead(watch);
        const bool writeArmed = wantsWrite(watch);
        bool queued = false;
        if (readArmed && (revents & (POLLIN | closeBits | POLLNVAL)) != 0) {
            queueReport(it->first, watch, readDirection, eventsFrom(revents, fdEvent::readable));
            queued = true;
        }
        if (writeArmed && (revents & POLLOUT) != 0) {
            queueReport(it->first, watch, writeDirection, eventsFrom(revents, fdEvent::writable));
            queued = true;
        }
        // A failure seen while only writing is awaited (a refused connect) goes to the writer.
        if (!queued && writeArmed && (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            queueReport(it->first, watch, writeDirection, eventsFrom(revents, fdEvent::writable));
        }
    }
}

void PollLoop::queueReport(WatchId id, Watch& watch, Direction direction, std::uint8_t events)
{
    watch.waiting[direction] = true;
    const MessageKind kind = (events & (fdEvent::hangUp | fdEvent::error)) != 0 && direction == readDirection
                                 ? MessageKind::SocketClosed
                                 : MessageKind::SocketReady;
    post([this, id, direction, events] { runReport(id, direction, events); }, kind);
}

void PollLoop::runReport(WatchId id, Direction direction, std::uint8_t events)
{
    auto it = m_watches.find(id);
    if (it == m_watches.end()) {
        return; // the socket was closed while its report waited
    }
    const bool stillWanted = direction == readDirection
                                 ? (it->second.flags & (fdWatch::readable | fdWatch::hangUp)) != 0
                                 : (it->second.flags & fdWatch::writable) != 0;
    if (stillWanted) {
        std::shared_ptr<WatchHandler> handler = it->second.handler;
        (*handler)(events);
        it = m_watches.find(id); // the handler may have removed the watch or added others
        if (it == m_watches.end()) {
            return;
        }
    }
    // Re-armed only now, so the next poll reports what is still pending after the handler.
    it->second.waiting[direction] = false;
}

} // namespace veskar::platform
