#pragma once

#include <cstddef>
#include <cstdint>

namespace veskar::relay {

// TCP port of every Ovix server and proxy. Peers expect this number; tests and benchmarks that
// cannot bind below 1024 choose another through RelayConfig.
constexpr std::uint16_t relayTcpPortDefault = 77;

struct RelayConfig {
    std::uint16_t tcpPort = relayTcpPortDefault;
};

// A port's place in the relay's tables: (number + 1) mod 256, so the Ovix port 255 is 0 and ports
// 0 to 99 are 1 to 100. Numbers that give an index past the table name no port of ours.
constexpr std::size_t relayPortSlotCount = 102;
constexpr std::size_t relayPortSlot(std::uint8_t portNumber)
{
    return static_cast<std::uint8_t>(portNumber + 1);
}

// Handshake frames (Hello to Refused) concern no port; their port byte stays as cleared.
constexpr std::uint8_t handshakePortByte = 0;

} // namespace veskar::relay
