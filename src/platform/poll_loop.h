#pragma once

#include "platform/event_loop.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <poll.h>
#include <vector>

namespace veskar::platform {

// What a watched descriptor reported. Readable and Writable name the direction of the message;
// HangUp and Error ride along with whichever direction was watched when poll(2) saw them.
namespace fdEvent {
constexpr std::uint8_t readable = 0x01;
constexpr std::uint8_t writable = 0x02;
constexpr std::uint8_t hangUp = 0x04; // the peer closed its side (or both sides are shut down)
constexpr std::uint8_t error = 0x08;  // a pending socket error (SO_ERROR tells which)
} // namespace fdEvent

// What a watch asks for. readable and writable are the two directions; hangUp asks to hear of the
// peer's close on the read direction even while no reading is wanted.
namespace fdWatch {
constexpr std::uint8_t readable = 0x01;
constexpr std::uint8_t writable = 0x02;
constexpr std::uint8_t hangUp = 0x04;
} // namespace fdWatch

using WatchId = std::uint64_t; // never 0
using WatchHandler = std::function<void(std::uint8_t events)>;

// The real message loop: timers on the given clock and descriptor readiness through poll(2).
//
// Readiness behaves like an asynchronous socket layer: one queued message per readiness report and
// direction (SocketReady, or SocketClosed when the report carries a hang-up or error), and that
// direction is not polled again until its handler has run. A report held back by the run loop's
// deferral rule therefore never turns into a second message. A watch removed while its message
// waits turns that message into a no-op, even when the descriptor number is reused meanwhile.
class PollLoop final : public EventLoop {
public:
    explicit PollLoop(Clock& clock);
    ~PollLoop() override;

    // Starts watching fd for the given fdWatch flags. The handler runs from the loop with the
    // fdEvent bits of one report. Returns the watch's id (never 0).
    WatchId watch(int fd, std::uint8_t flags, WatchHandler handler);
    // Changes what a watch asks for; false when no such watch. A waiting message for a direction
    // that is no longer asked for does nothing when it comes up.
    bool change(WatchId id, std::uint8_t flags);
    // Stops a watch; false when no such watch. Safe from inside the watch's own handler.
    bool unwatch(WatchId id);
    // Brings the watch kept in id in line with flags: stopped (id 0) when flags is 0, started
    // when there is none yet, changed otherwise. The sockets call this whenever what they want
    // from the loop changes.
    void setWatch(WatchId& id, int fd, std::uint8_t flags, const WatchHandler& handler);

    bool watching(WatchId id) const { return m_watches.count(id) != 0; }
    std::size_t watchCount() const { return m_watches.size(); }

protected:
    void collect(bool wait) override;

private:
    enum Direction : std::uint8_t { readDirection = 0, writeDirection = 1 };

    struct Watch {
        int fd = -1;
        std::uint8_t flags = 0;
        bool waiting[2] = {false, false}; // a message for that direction is queued or held back
        std::shared_ptr<WatchHandler> handler;
    };

    bool wantsRead(const Watch& watch) const;
    bool wantsWrite(const Watch& watch) const;
    void pollOnce(int timeoutMs);
    void queueReport(WatchId id, Watch& watch, Direction direction, std::uint8_t events);
    void runReport(WatchId id, Direction direction, std::uint8_t events);

    // Ordered by id, so reports found by one poll are queued in the order the watches began.
    std::map<WatchId, Watch> m_watches;
    WatchId m_nextWatchId = 1;
    // Kept between polls so a steady set of watches costs no allocation per pump.
    std::vector<pollfd> m_pollFds;
    std::vector<WatchId> m_pollIds;
};

} // namespace veskar::platform
