#pragma once

#include "core/serial.h"
#include "core/user_id.h"

#include <cstdint>
#include <string>

namespace veskar::core {

class Port;

// One user seen on a port, this instance's own record included.
struct PeerUser {
    static constexpr std::uint8_t pingCounterStart = 4;

    Serial serial = nextSerial();
    Port* port = nullptr;
    UserId id;
    std::string nick;         // at most 15 characters
    std::string computerName; // at most 15 characters
    std::string displayName;  // nick, or "nick (computer)" while the nick is shared on the port
    std::uint8_t away = 0;
    std::uint32_t portFlags = 0;
    std::uint8_t mainOwner = 0; // main-room owner right
    std::uint8_t mainTalk = 0;  // main-room talk right
    std::uint8_t pingCounter = pingCounterStart;
};

} // namespace veskar::core
