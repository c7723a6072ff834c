/*
 * Maps a caller's id and flags to watch, change or unwatch.
 */
#include "platform/fd_watcher.h"

namespace veskar::platform {

void FdWatcher::setWatch(WatchId& id, int fd, std::uint8_t flags, const WatchHandler& handler)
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
        // Neither fd nor handler reaches a watch already running.
        change(id, flags);
    }
}

} // namespace veskar::platform
