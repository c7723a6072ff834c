#pragma once

#include <cstdint>
#include <functional>

namespace veskar::platform {

// What a watched descriptor reported. Readable and Writable name the direction of the message;
// HangUp and Error ride along with whichever direction was watched when the loop saw them.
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

// Descriptor readiness as the sockets see it, whichever loop turns it into messages.
//
// Every implementation keeps the promises of an asynchronous socket layer: one queued message per
// readiness report and direction (SocketReady, or SocketClosed when the report carries a hang-up
// or error), and that direction is not looked at again until its handler has run. A report held
// back by the run loop's deferral rule therefore never turns into a second message. A watch
// removed while its message waits turns that message into a no-op, even when the descriptor
// number is reused meanwhile.
class FdWatcher {
public:
    virtual ~FdWatcher() = default;

    // Starts watching fd for the given fdWatch flags. The handler runs from the loop with the
    // fdEvent bits of one report. Returns the watch's id (never 0).
    virtual WatchId watch(int fd, std::uint8_t flags, WatchHandler handler) = 0;
    // Changes what a watch asks for; false when no such watch. A waiting message for a direction
    // that is no longer asked for does nothing when it comes up.
    virtual bool change(WatchId id, std::uint8_t flags) = 0;
    // Stops a watch; false when no such watch. Safe from inside the watch's own handler.
    virtual bool unwatch(WatchId id) = 0;
    virtual bool watching(WatchId id) const = 0;

    // Brings the watch kept in id in line with flags: stopped (id 0) when flags is 0, started
    // when there is none yet, changed otherwise. The sockets call this whenever what they want
    // from the loop changes.
    void setWatch(WatchId& id, int fd, std::uint8_t flags, const WatchHandler& handler);

protected:
    FdWatcher() = default;
    FdWatcher(const FdWatcher&) = default;
    FdWatcher& operator=(const FdWatcher&) = default;
};

} // namespace veskar::platform
