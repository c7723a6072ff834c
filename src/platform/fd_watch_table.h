#pragma once

#include "platform/event_loop.h"
#include "platform/fd_watcher.h"

#include <cstdint>
#include <map>
#include <memory>

namespace veskar::platform {

// The watches of one loop and how a readiness report becomes a message on it. A loop that learns
// of readiness its own way (poll(2), a toolkit's socket notifiers) derives from this beside
// EventLoop and only says when a direction of a watch was found ready; the promises of FdWatcher
// are kept here, once for every such loop.
class FdWatchTable : public FdWatcher {
public:
    enum class Direction : std::uint8_t { Read = 0, Write = 1 };

    // Reports are posted to loop, which must outlive the table.
    explicit FdWatchTable(EventLoop& loop);
    ~FdWatchTable() override;
    FdWatchTable(const FdWatchTable&) = delete;
    FdWatchTable& operator=(const FdWatchTable&) = delete;

    WatchId watch(int fd, std::uint8_t flags, WatchHandler handler) override;
    bool change(WatchId id, std::uint8_t flags) override;
    bool unwatch(WatchId id) override;
    bool watching(WatchId id) const override { return m_watches.count(id) != 0; }
    std::size_t watchCount() const { return m_watches.size(); }

    // Whether the loop should look for readiness in that direction now: the watch asks for it and
    // no report of it is waiting. False for an unknown watch.
    bool armed(WatchId id, Direction direction) const;

protected:
    struct Watch {
        int fd = -1;
        std::uint8_t flags = 0;
        bool waiting[2] = {false, false}; // a message for that direction is queued or held back
        std::shared_ptr<WatchHandler> handler;
    };

    static bool armed(const Watch& watch, Direction direction);
    // Ordered by id, so reports found in one look are queued in the order the watches began.
    const std::map<WatchId, Watch>& watches() const { return m_watches; }

    // One report for one direction of a watch: posted as a network event and the direction is
    // disarmed until its handler has run. Does nothing for an unknown watch.
    void queueReport(WatchId id, Direction direction, std::uint8_t events);

    // Called whenever armed() may have changed for a watch: it began, changed, was removed, or a
    // report of it was queued or handled. A loop that looks at every watch anew each time needs
    // nothing here; one with a notifier per descriptor switches its notifiers.
    virtual void armingChanged(WatchId /*id*/) {}

private:
    void runReport(WatchId id, Direction direction, std::uint8_t events);

    EventLoop& m_loop;
    std::map<WatchId, Watch> m_watches;
    WatchId m_nextWatchId = 1;
};

} // namespace veskar::platform
