#include "ui/desktop/qt_loop.h"

#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <sys/epoll.h>
#include <unistd.h>

namespace veskar::ui {

namespace fdEvent = platform::fdEvent;
namespace fdWatch = platform::fdWatch;
using platform::WatchId;

namespace {

constexpr std::uint32_t closeBits = EPOLLHUP | EPOLLERR | EPOLLRDHUP;

std::uint8_t eventsFrom(std::uint32_t revents, std::uint8_t direction)
{
    std::uint8_t events = direction;
    if ((revents & (EPOLLHUP | EPOLLRDHUP)) != 0) {
        events |= fdEvent::hangUp;
    }
    if ((revents & EPOLLERR) != 0) {
        events |= fdEvent::error;
    }
    return events;
}

} // namespace

QtLoop::QtLoop(platform::Clock& clock) : EventLoop(clock), FdWatchTable(static_cast<EventLoop&>(*this))
{
    m_epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (m_epollFd >= 0) {
        m_notifier = std::make_unique<QSocketNotifier>(m_epollFd, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { scheduleTurn(); });
    }
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { scheduleTurn(); });
    setWakeUp([this] { scheduleTurn(); });
}

QtLoop::~QtLoop()
{
    setWakeUp(nullptr);
    m_notifier.reset();
    if (m_epollFd >= 0) {
        ::close(m_epollFd);
    }
}

void QtLoop::scheduleTurn()
{
    if (m_turnScheduled) {
        return;
    }
    m_turnScheduled = true;
    QMetaObject::invokeMethod(this, &QtLoop::turn, Qt::QueuedConnection);
}

void QtLoop::turn()
{
    m_turnScheduled = false;
    ++m_turns;
    for (int step = 0; step < stepsPerTurnMax; ++step) {
        switch (pumpReady(m_state)) {
        case Step::Pumped:
            continue;
        case Step::Idle: {
            const std::int64_t untilTimer = msUntilNextTimer();
            if (untilTimer < 0) {
                m_timer.stop();
            } else {
                m_timer.start(static_cast<int>(std::min<std::int64_t>(untilTimer, INT_MAX)));
            }
            return;
        }
        case Step::Quit:
            m_timer.stop();
            if (m_onQuit) {
                m_onQuit();
            }
            return;
        }
    }
    // More is waiting: let Qt paint and take input first, then go on.
    scheduleTurn();
}

void QtLoop::collect(bool wait)
{
    queueDueTimers();
    int timeoutMs = 0;
    if (wait && queueEmpty()) {
        const std::int64_t untilTimer = msUntilNextTimer();
        timeoutMs = untilTimer < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(untilTimer, INT_MAX));
    }
    lookForReadiness(timeoutMs);
    if (timeoutMs != 0) {
        queueDueTimers();
    }
}

void QtLoop::lookForReadiness(int timeoutMs)
{
    if (m_epollFd < 0 || (m_registered.empty() && timeoutMs == 0)) {
        return;
    }
    std::array<epoll_event, readyEventsPerLookMax> ready{};
    const int count = epoll_wait(m_epollFd, ready.data(), static_cast<int>(ready.size()), timeoutMs);
    for (int i = 0; i < count; ++i) {
        const WatchId id = ready[static_cast<std::size_t>(i)].data.u64;
        const std::uint32_t revents = ready[static_cast<std::size_t>(i)].events;
        // Both are read before either report is queued: queueing one disarms only its direction.
        const bool readArmed = armed(id, Direction::Read);
        const bool writeArmed = armed(id, Direction::Write);
        bool queued = false;
        if (readArmed && (revents & (EPOLLIN | closeBits)) != 0) {
            queueReport(id, Direction::Read, eventsFrom(revents, fdEvent::readable));
            queued = true;
        }
        if (writeArmed && (revents & EPOLLOUT) != 0) {
            queueReport(id, Direction::Write, eventsFrom(revents, fdEvent::writable));
            queued = true;
        }
        // A failure seen while only writing is awaited (a refused connect) goes to the writer.
        if (!queued && writeArmed && (revents & (EPOLLHUP | EPOLLERR)) != 0) {
            queueReport(id, Direction::Write, eventsFrom(revents, fdEvent::writable));
        }
    }
}

void QtLoop::armingChanged(WatchId id)
{
    if (m_epollFd < 0) {
        return;
    }
    std::uint32_t mask = 0;
    int fd = -1;
    auto found = watches().find(id);
    if (found != watches().end()) {
        const Watch& watch = found->second;
        fd = watch.fd;
        if (armed(watch, Direction::Read)) {
            mask |= (watch.flags & fdWatch::readable) != 0 ? EPOLLIN : 0u;
            mask |= (watch.flags & fdWatch::hangUp) != 0 ? EPOLLRDHUP : 0u;
        }
        if (armed(watch, Direction::Write)) {
            mask |= EPOLLOUT;
        }
    }
    auto registered = m_registered.find(id);
    if (mask == 0) {
        // A descriptor with nothing armed leaves the set: epoll would keep reporting its hang-up.
        if (registered != m_registered.end()) {
            epoll_event none{};
            epoll_ctl(m_epollFd, EPOLL_CTL_DEL, registered->second.fd, &none); // gone already: fine
            m_registered.erase(registered);
        }
        return;
    }
    epoll_event event{};
    event.events = mask;
    event.data.u64 = id;
    if (registered != m_registered.end()) {
        if (registered->second.mask == mask) {
            return;
        }
        if (epoll_ctl(m_epollFd, EPOLL_CTL_MOD, fd, &event) != 0 && errno == ENOENT) {
            epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &event);
        }
        registered->second.mask = mask;
        return;
    }
    // A descriptor number reused before its old registration was dropped is taken over.
    if (epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &event) != 0 && errno == EEXIST) {
        epoll_ctl(m_epollFd, EPOLL_CTL_MOD, fd, &event);
    }
    m_registered[id] = Registration{fd, mask};
}

} // namespace veskar::ui
