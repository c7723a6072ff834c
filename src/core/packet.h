#pragma once

#include "core/packet_header.h"
#include "platform/ipv4.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace veskar::core {

// Why a received datagram is not a packet.
enum class DatagramCheck : std::uint8_t {
    Ok,
    TooShort, // fewer than the four magic bytes arrived
    BadMagic,
};

// The fixed 436-byte protocol record: a 28-byte header and a 408-byte body. A fresh packet is
// cleared with the magic in place; fields a type does not use stay zero, which is also what a
// receiver reads for the trailing bytes that never travel.
class Packet : public PacketHeaderFields<Packet> {
public:
    static constexpr std::size_t sizeBytes = 436;
    static constexpr std::size_t bodyOffset = header::headerBytes;
    static constexpr std::size_t bodyBytes = sizeBytes - bodyOffset;
    // senderAddress is not sent on the LAN: a datagram holds bytes 4 onward.
    static constexpr std::size_t datagramOffset = 4;
    static constexpr std::size_t datagramBytesMax = sizeBytes - datagramOffset;
    static constexpr std::size_t magicBytes = 4;

    Packet() { setMagic(packetMagic); }
    explicit Packet(PacketType type) : Packet() { setType(type); }
    // All 436 bytes zero, magic included: the starting point for bytes that arrive whole (TCP).
    static Packet zeroed() { return Packet(ZeroTag{}); }

    std::array<std::uint8_t, sizeBytes>& bytes() { return m_bytes; }
    const std::array<std::uint8_t, sizeBytes>& bytes() const { return m_bytes; }
    std::span<std::uint8_t> headerSpan() { return std::span(m_bytes).first<header::headerBytes>(); }
    std::span<const std::uint8_t> headerSpan() const
    {
        return std::span(m_bytes).first<header::headerBytes>();
    }

    // Offset of the last non-zero byte plus one (0 for an all-zero record).
    std::size_t sentLength() const;
    // What goes on the LAN: bytes 4 up to sentLength().
    std::span<const std::uint8_t> datagram() const;

    static DatagramCheck checkDatagram(std::span<const std::uint8_t> datagram);
    // A packet rebuilt from a received datagram: a cleared record, at most 432 bytes copied to
    // offset 4, the source address at offset 0. Nothing when the datagram fails checkDatagram.
    static std::optional<Packet> fromDatagram(std::span<const std::uint8_t> datagram,
                                              platform::Ipv4Address source);

    friend bool operator==(const Packet& a, const Packet& b) { return a.m_bytes == b.m_bytes; }

private:
    struct ZeroTag {};
    explicit Packet(ZeroTag) {}

    std::array<std::uint8_t, sizeBytes> m_bytes{};
};

static_assert(sizeof(Packet) == Packet::sizeBytes, "a packet is exactly its wire record");
static_assert(Packet::bodyBytes == 408);

// Length of bytes once trailing zeros are dropped.
std::size_t trimmedLength(std::span<const std::uint8_t> bytes);

} // namespace veskar::core
