#pragma once

#include "platform/event_loop.h"
#include "platform/fd_watch_table.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

class QSocketNotifier;

namespace veskar::ui {

// The program's message loop inside Qt's. Same thread, same rules: the messages still go through
// EventLoop's queue with its deferral of network events; Qt only says when to look.
//
// Descriptor watches sit in one epoll set with exactly the directions they are armed for, and a
// single socket notifier on that set wakes Qt when any of them is ready; timers are one Qt timer
// set to the loop's next deadline. Work is pumped in turns of at most stepsPerTurnMax messages per
// Qt event, so painting and input get their turn between batches even under a network flood.
class QtLoop final : public QObject, public platform::EventLoop, public platform::FdWatchTable {
    Q_OBJECT
public:
    static constexpr int stepsPerTurnMax = 64;
    static constexpr int readyEventsPerLookMax = 64;

    explicit QtLoop(platform::Clock& clock);
    ~QtLoop() override;

    // What to do when the loop's quit message comes up (usually ending Qt's loop).
    void setQuitHandler(std::function<void()> onQuit) { m_onQuit = std::move(onQuit); }
    // Turns run so far (for tests and benchmarks).
    std::uint64_t turns() const { return m_turns; }

protected:
    void collect(bool wait) override;
    void armingChanged(platform::WatchId id) override;

private:
    void scheduleTurn();
    void turn();
    void lookForReadiness(int timeoutMs);

    int m_epollFd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_timer;
    bool m_turnScheduled = false;
    DriverState m_state;
    std::uint64_t m_turns = 0;
    std::function<void()> m_onQuit;
    // The descriptor and epoll mask registered for each watch (0 mask: not in the set).
    struct Registration {
        int fd = -1;
        std::uint32_t mask = 0;
    };
    std::map<platform::WatchId, Registration> m_registered;
};

} // namespace veskar::ui
