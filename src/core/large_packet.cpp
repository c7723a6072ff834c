/*
 * Holds a long packet as one zero-filled buffer and cuts it into Fragment packets. The length sent
 * is not stored but found by trimming trailing zeros, and both the checksum and the fragments are
 * taken over that length. fragmentsForSend() wraps toFragments() and moves the packet on to its
 * next message number.
 */
#include "core/large_packet.h"

#include "core/fragment.h"

#include <algorithm>
#include <cstring>

namespace veskar::core {

std::uint32_t largePacketChecksum(std::span<const std::uint8_t> body)
{
    std::uint32_t sum = 0;
    for (const std::uint8_t b : body) {
        // Added up in 32 bits, so bytes 200 and 100 give 300, not 44.
        sum += b;
    }
    return sum == 0 ? 0xFFFFFFFFu : sum;
}

LargePacket::LargePacket(PacketType type, std::size_t bodyCapacity, std::uint32_t messageId)
    : m_bytes(bodyOffset + bodyCapacity + spareBytes, 0), m_messageId(messageId)
{
    setMagic(packetMagic);
    setType(type);
}

LargePacket::LargePacket(std::span<const std::uint8_t> header, std::uint8_t typeCode,
                         std::size_t bodyCapacity)
    : m_bytes(bodyOffset + bodyCapacity + spareBytes, 0)
{
    std::memcpy(m_bytes.data(), header.data(), std::min(header.size(), header::headerBytes));
    // Must follow the copy, which brought in the received fragment's own type.
    setTypeCode(typeCode);
}

void LargePacket::growBody(std::size_t extraBytes)
{
    // The old spare bytes become body and the new last 10 are the spare: capacity 20 grown by 5
    // gives 25. Spans taken earlier may dangle after the resize.
    m_bytes.resize(m_bytes.size() + extraBytes, 0);
}

std::size_t LargePacket::bodyLength() const
{
    const std::size_t length = trimmedLength(std::span(m_bytes).subspan(bodyOffset));
    // Body 7, 0, 5, 0 has length 3; the minimum of 1 gives even an all-zero body one fragment.
    return std::max<std::size_t>(length, 1);
}

std::uint32_t LargePacket::checksum() const
{
    return largePacketChecksum(std::span(m_bytes).subspan(bodyOffset, bodyLength()));
}

std::vector<Packet> LargePacket::toFragments(std::uint32_t messageId) const
{
    const std::size_t length = bodyLength();
    // bodyLength() may reach one byte into the spare area (an all-zero body counts as 1 byte).
    const auto content = std::span(m_bytes).subspan(bodyOffset, length);

    Packet packet = Packet::zeroed();
    std::memcpy(packet.bytes().data(), m_bytes.data(), header::headerBytes);
    packet.setType(PacketType::Fragment);
    Fragment fragment(packet);
    fragment.setInnerType(typeCode());
    fragment.setMessageId(messageId);
    fragment.setChecksum(largePacketChecksum(content));
    fragment.setTotalLength(static_cast<std::uint32_t>(length));

    std::vector<Packet> fragments;
    // Rounds up: one byte more than a full chunk makes two fragments.
    fragments.reserve((length + fragmentChunkBytesMax - 1) / fragmentChunkBytesMax);
    for (std::size_t offset = 0; offset < length; offset += fragmentChunkBytesMax) {
        const std::size_t chunk = std::min(fragmentChunkBytesMax, length - offset);
        fragment.setChunk(static_cast<std::uint32_t>(offset), content.subspan(offset, chunk));
        // Copies the packet that fragment writes into, so setChunk() has to come first.
        fragments.push_back(packet);
    }
    return fragments;
}

std::vector<Packet> LargePacket::fragmentsForSend(MessageIdCounter& counter)
{
    std::vector<Packet> fragments = toFragments(m_messageId);
    m_messageId = counter.take();
    return fragments;
}

} // namespace veskar::core
