#pragma once

#include "messaging/store_file.h"

#include <vector>

namespace veskar::messaging {

// What a port keeps for messaging: the delayed messages this instance holds as the port's
// messaging server, oldest first, and whether it is handing them to another server right now.
struct PortMessages {
    std::vector<StoredMessage> stored;
    bool handingOver = false;
};

} // namespace veskar::messaging
