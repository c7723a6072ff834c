#pragma once

#include <cstdint>
#include <optional>

namespace veskar::core {

// What a transport reports to a port link; the same codes travel in relay Control frames.
enum class LinkEvent : std::uint8_t {
    SlotAssigned = 0, // args: own address, own slot
    PortActive = 1,
    PortInactive = 2,
    StartRequestTimer = 3,  // args: requestToken, milliseconds
    CancelRequestTimer = 4, // arg: requestToken
    RequestTimedOut = 5,    // arg: requestToken
    Disconnected = 6,
    ServerNotFound = 7,
    ServerContacted = 8,
    Welcome = 9,
    ProxyContacted = 10,
    AccessDenied = 11,
    LanUnreachable = 12,
    TooManyConnections = 255,
};

// Control frames carry the code as 32 bits from a peer: anything outside the table is not an event.
constexpr std::optional<LinkEvent> linkEventFromCode(std::uint32_t code)
{
    if (code <= 12 || code == 255) {
        return static_cast<LinkEvent>(code);
    }
    return std::nullopt;
}

} // namespace veskar::core
