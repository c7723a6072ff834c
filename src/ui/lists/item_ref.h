#pragma once

#include "core/serial.h"

namespace veskar::ui {

// What an item of a network list stands for, by serials. A user item also names the room it is
// seen in (its parent room, or 0 for the port's main room); a port item stands for the port's main
// room.
struct ItemRef {
    enum class Kind { None, Network, Port, Room, User };
    Kind kind = Kind::None;
    core::Serial network = 0;
    core::Serial port = 0;
    core::Serial room = 0;
    core::Serial user = 0;
};

} // namespace veskar::ui
