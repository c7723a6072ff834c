#pragma once

#include "core/message_id_counter.h"
#include "core/packet.h"
#include "core/packet_header.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace veskar::core {

// A logical packet whose body may be longer than a packet's: the packet header (byte 26 holds its
// own type) followed by the body, with 10 spare zero bytes after the body so that a text running
// to the body's end still finds a NUL. It travels as Fragment packets.
class LargePacket : public PacketHeaderFields<LargePacket> {
public:
    static constexpr std::size_t bodyOffset = header::headerBytes;
    static constexpr std::size_t spareBytes = 10;

    // Cleared, with the magic and the type in place and room for bodyCapacity body bytes.
    LargePacket(PacketType type, std::size_t bodyCapacity, std::uint32_t messageId = 0);
    // Takes header bytes 0 to 27 from header (a received fragment's) and the given type.
    LargePacket(std::span<const std::uint8_t> header, std::uint8_t typeCode, std::size_t bodyCapacity);

    std::span<std::uint8_t> headerSpan() { return std::span(m_bytes).first(header::headerBytes); }
    std::span<const std::uint8_t> headerSpan() const { return std::span(m_bytes).first(header::headerBytes); }
    // The whole record: header, body and spare bytes; body offsets are record offsets.
    std::span<std::uint8_t> bytes() { return m_bytes; }
    std::span<const std::uint8_t> bytes() const { return m_bytes; }
    std::span<std::uint8_t> body() { return std::span(m_bytes).subspan(bodyOffset, bodyCapacity()); }
    std::span<const std::uint8_t> body() const
    {
        return std::span(m_bytes).subspan(bodyOffset, bodyCapacity());
    }
    std::size_t bodyCapacity() const { return m_bytes.size() - bodyOffset - spareBytes; }
    // Adds cleared body room (listings grow as entries are appended).
    void growBody(std::size_t extraBytes);

    // Offset of the last non-zero byte counted from the body's start, plus one; at least 1.
    std::size_t bodyLength() const;
    // Sum of the body bytes, 32-bit; a zero sum is sent as 0xFFFFFFFF.
    std::uint32_t checksum() const;

    std::uint32_t messageId() const { return m_messageId; }
    void setMessageId(std::uint32_t value) { m_messageId = value; }

    // The fragments carrying this packet under messageId, in order.
    std::vector<Packet> toFragments(std::uint32_t messageId) const;
    // The fragments for one send under the current number; afterwards the packet takes a fresh
    // number, so a later resend is never mistaken for this one.
    std::vector<Packet> fragmentsForSend(MessageIdCounter& counter);

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint32_t m_messageId = 0;
};

// The checksum rule on any body: byte sum, 0 standing as 0xFFFFFFFF.
std::uint32_t largePacketChecksum(std::span<const std::uint8_t> body);

} // namespace veskar::core
