/*
 * Turns a protocol record into the bytes sent on the LAN, without sender address and trailing
 * zeros, and rebuilds the record from them once the magic has been checked.
 */
#include "core/packet.h"

#include <algorithm>
#include <cstring>

namespace veskar::core {

std::size_t trimmedLength(std::span<const std::uint8_t> bytes)
{
    const auto last = std::find_if(bytes.rbegin(), bytes.rend(), [](std::uint8_t b) { return b != 0; });
    // The distance from the last non-zero byte to the front is its index plus one: 5 0 7 0 0 gives
    // 3, and all zeros or an empty span give 0.
    return static_cast<std::size_t>(bytes.rend() - last);
}

std::size_t Packet::sentLength() const
{
    return trimmedLength(m_bytes);
}

std::span<const std::uint8_t> Packet::datagram() const
{
    const std::size_t end = sentLength();
    // Without this check the subtraction below would wrap when only the sender address, or
    // nothing, is set.
    if (end <= datagramOffset) {
        return {};
    }
    return std::span(m_bytes).subspan(datagramOffset, end - datagramOffset);
}

DatagramCheck Packet::checkDatagram(std::span<const std::uint8_t> datagram)
{
    // Judge the magic on the received bytes only: a short datagram must not borrow the magic a
    // fresh record already holds.
    if (datagram.size() < magicBytes) {
        return DatagramCheck::TooShort;
    }
    if (platform::ByteReader(datagram).u32At(0) != packetMagic) {
        return DatagramCheck::BadMagic;
    }
    return DatagramCheck::Ok;
}

std::optional<Packet> Packet::fromDatagram(std::span<const std::uint8_t> datagram,
                                           platform::Ipv4Address source)
{
    if (checkDatagram(datagram) != DatagramCheck::Ok) {
        return std::nullopt;
    }
    Packet packet = zeroed();
    const std::size_t count = std::min(datagram.size(), datagramBytesMax);
    std::memcpy(packet.m_bytes.data() + datagramOffset, datagram.data(), count);
    packet.setSenderAddress(source);
    return packet;
}

} // namespace veskar::core
