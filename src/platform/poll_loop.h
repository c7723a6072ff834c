#pragma once

#include "platform/event_loop.h"
#include "platform/fd_watch_table.h"

#include <poll.h>
#include <vector>

namespace veskar::platform {

// The real message loop: timers on the given clock and descriptor readiness through poll(2),
// with the promises of FdWatcher.
class PollLoop final : public EventLoop, public FdWatchTable {
public:
    explicit PollLoop(Clock& clock);
    ~PollLoop() override;

protected:
    void collect(bool wait) override;

private:
    void pollOnce(int timeoutMs);

    // Kept between polls so a steady set of watches costs no allocation per pump.
    std::vector<pollfd> m_pollFds;
    std::vector<WatchId> m_pollIds;
};

} // namespace veskar::platform
