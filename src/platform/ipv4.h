#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veskar::platform {

// An IPv4 address kept the way the wire keeps it: four octets in network order, the first octet
// at the lowest byte. As a 32-bit value (little-endian load of those octets) 0 means no address
// and 0xFFFFFFFF is the all-ones address.
class Ipv4Address {
public:
    constexpr Ipv4Address() = default;
    static constexpr Ipv4Address fromWire(std::uint32_t wire) { return Ipv4Address(wire); }
    static constexpr Ipv4Address fromOctets(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
    {
        return Ipv4Address(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b) << 8 |
                           static_cast<std::uint32_t>(c) << 16 | static_cast<std::uint32_t>(d) << 24);
    }
    static constexpr Ipv4Address any() { return Ipv4Address(0); }
    static constexpr Ipv4Address allOnes() { return Ipv4Address(0xFFFFFFFFu); }
    // Dotted text "a.b.c.d" only; anything else is nullopt.
    static std::optional<Ipv4Address> parse(std::string_view dotted);

    constexpr std::uint32_t wire() const { return m_wire; }
    constexpr std::uint8_t octet(int index) const { return static_cast<std::uint8_t>(m_wire >> (8 * index)); }
    // Host-order value (first octet most significant), for masks and classful rules.
    constexpr std::uint32_t hostOrder() const
    {
        return static_cast<std::uint32_t>(octet(0)) << 24 | static_cast<std::uint32_t>(octet(1)) << 16 |
               static_cast<std::uint32_t>(octet(2)) << 8 | octet(3);
    }
    static constexpr Ipv4Address fromHostOrder(std::uint32_t value)
    {
        return fromOctets(static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value));
    }
    constexpr bool isZero() const { return m_wire == 0; }

    std::string toString() const; // "a.b.c.d"

    friend constexpr bool operator==(Ipv4Address a, Ipv4Address b) { return a.m_wire == b.m_wire; }
    friend constexpr bool operator<(Ipv4Address a, Ipv4Address b) { return a.hostOrder() < b.hostOrder(); }

private:
    constexpr explicit Ipv4Address(std::uint32_t wire) : m_wire(wire) {}
    std::uint32_t m_wire = 0;
};

struct SocketAddress {
    Ipv4Address address;
    std::uint16_t port = 0;
    friend bool operator==(const SocketAddress&, const SocketAddress&) = default;
};

} // namespace veskar::platform
