#include "platform/fd_watch_table.h"

#include <utility>

namespace veskar::platform {

namespace {

std::size_t slot(FdWatchTable::Direction direction)
{
    return static_cast<std::size_t>(direction);
}

// The fdWatch flags that ask for a direction; a hang-up is heard on the read direction.
std::uint8_t askingFor(FdWatchTable::Direction direction)
{
    return direction == FdWatchTable::Direction::Read ? (fdWatch::readable | fdWatch::hangUp)
                                                      : fdWatch::writable;
}

} // namespace

FdWatchTable::FdWatchTable(EventLoop& loop) : m_loop(loop) {}

FdWatchTable::~FdWatchTable() = default;

WatchId FdWatchTable::watch(int fd, std::uint8_t flags, WatchHandler handler)
{
    const WatchId id = m_nextWatchId++;
    Watch entry;
    entry.fd = fd;
    entry.flags = flags;
    entry.handler = std::make_shared<WatchHandler>(std::move(handler));
    m_watches.emplace(id, std::move(entry));
    armingChanged(id);
    return id;
}

bool FdWatchTable::change(WatchId id, std::uint8_t flags)
{
    auto it = m_watches.find(id);
    if (it == m_watches.end()) {
        return false;
    }
    it->second.flags = flags;
    armingChanged(id);
    return true;
}

bool FdWatchTable::unwatch(WatchId id)
{
    // The handler object lives on in a running report through its shared pointer.
    if (m_watches.erase(id) == 0) {
        return false;
    }
    armingChanged(id);
    return true;
}

bool FdWatchTable::armed(const Watch& watch, Direction direction)
{
    return (watch.flags & askingFor(direction)) != 0 && !watch.waiting[slot(direction)];
}

bool FdWatchTable::armed(WatchId id, Direction direction) const
{
    auto it = m_watches.find(id);
    return it != m_watches.end() && armed(it->second, direction);
}

void FdWatchTable::queueReport(WatchId id, Direction direction, std::uint8_t events)
{
    auto it = m_watches.find(id);
    if (it == m_watches.end()) {
        return;
    }
    it->second.waiting[slot(direction)] = true;
    const bool closed = (events & (fdEvent::hangUp | fdEvent::error)) != 0 && direction == Direction::Read;
    const MessageKind kind = closed ? MessageKind::SocketClosed : MessageKind::SocketReady;
    m_loop.post([this, id, direction, events] { runReport(id, direction, events); }, kind);
    armingChanged(id);
}

void FdWatchTable::runReport(WatchId id, Direction direction, std::uint8_t events)
{
    auto it = m_watches.find(id);
    if (it == m_watches.end()) {
        return; // the socket was closed while its report waited
    }
    if ((it->second.flags & askingFor(direction)) != 0) {
        std::shared_ptr<WatchHandler> handler = it->second.handler;
        (*handler)(events);
        it = m_watches.find(id); // the handler may have removed the watch or added others
        if (it == m_watches.end()) {
            return;
        }
    }
    // Re-armed only now, so the next look reports what is still pending after the handler.
    it->second.waiting[slot(direction)] = false;
    armingChanged(id);
}

} // namespace veskar::platform
