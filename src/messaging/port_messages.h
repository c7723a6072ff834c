#pragma once

#include "core/port.h"
#include "messaging/store_file.h"

#include <vector>

namespace veskar::messaging {

// What a port keeps for messaging: the delayed messages this instance holds as the port's
// messaging server, oldest first, and whether it is handing them to another server right now.
struct PortMessages : core::PortExtension {
    std::vector<StoredMessage> stored;
    bool handingOver = false;
    // The store file could not be written last time (the user was told once).
    bool writeFailed = false;
    // A store file that could neither be read nor set aside: it is left alone, not overwritten.
    bool fileLeftAlone = false;
};

// This port's messaging state.
inline PortMessages& portMessages(const core::Port& port)
{
    return port.extension<PortMessages>(core::PortExtensionKind::Messages);
}

} // namespace veskar::messaging
