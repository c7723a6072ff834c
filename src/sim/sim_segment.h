#pragma once

#include "platform/ipv4.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace veskar::sim {

using SegmentId = std::size_t;

// What a segment does to traffic. Every draw against these comes from the world's seed.
struct SegmentFaults {
    double lossProbability = 0.0;      // a datagram never arrives at one receiving host
    double duplicateProbability = 0.0; // a datagram arrives twice at one receiving host
    double reorderProbability = 0.0;   // a datagram is held back by an extra random delay
    std::uint32_t reorderDelayMsMax = 0;
    std::uint32_t latencyMsMin = 1; // one way, per datagram and per TCP piece
    std::uint32_t latencyMsMax = 1;
    std::size_t tcpPieceBytesMax = 1460; // TCP writes arrive cut into pieces of 1..this many bytes
};

// A LAN broadcast domain: hosts with an address inside it hear each other's broadcasts.
struct SimSegment {
    platform::Ipv4Address network;
    int prefixLength = 24;
    SegmentFaults faults;

    std::uint32_t maskHostOrder() const
    {
        return prefixLength == 0 ? 0u : ~std::uint32_t{0} << (32 - prefixLength);
    }
    platform::Ipv4Address netmask() const { return platform::Ipv4Address::fromHostOrder(maskHostOrder()); }
    platform::Ipv4Address broadcast() const
    {
        return platform::Ipv4Address::fromHostOrder(network.hostOrder() | ~maskHostOrder());
    }
    bool contains(platform::Ipv4Address address) const
    {
        return (address.hostOrder() & maskHostOrder()) == network.hostOrder();
    }
};

// Addresses 127.0.0.0/8 never leave the host.
constexpr bool isLoopback(platform::Ipv4Address address)
{
    return address.octet(0) == 127;
}

constexpr platform::Ipv4Address ipv4Loopback()
{
    return platform::Ipv4Address::fromOctets(127, 0, 0, 1);
}

} // namespace veskar::sim
