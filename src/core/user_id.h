#pragma once

#include "platform/ipv4.h"

#include <cstdint>
#include <string>

namespace veskar::core {

// One user on one port: the address and slot its packets come from. Nick and computer name do
// not identify a user.
struct UserId {
    platform::Ipv4Address address;
    std::uint8_t slot = 0;

    friend bool operator==(const UserId&, const UserId&) = default;

    // "%02X.%02X.%02X.%02X#%02X": the octets in network order, then the slot.
    std::string toString() const;
};

} // namespace veskar::core
