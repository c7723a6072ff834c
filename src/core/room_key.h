#pragma once

#include "platform/ipv4.h"

#include <cstdint>

namespace veskar::core {

// Names a room on a port: its creator's address and slot and the creator's own room number.
// All three zero is the port's main room.
struct RoomKey {
    platform::Ipv4Address ownerAddress;
    std::uint8_t ownerSlot = 0;
    std::uint8_t number = 0;

    constexpr bool isMainRoom() const { return ownerAddress.isZero() && ownerSlot == 0 && number == 0; }
    friend constexpr bool operator==(const RoomKey&, const RoomKey&) = default;
};

} // namespace veskar::core
