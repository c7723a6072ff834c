/*
 * Gives a record named access to its 28 header bytes. PacketHeaderFields holds no data: it casts
 * itself to the derived record, asks that for headerSpan() and reads or writes at the fixed
 * offsets, so a change shows at once in the record's bytes. Addresses pass through wire() when set
 * and fromWire() when read, and the two must stay paired. Because the base is empty, Packet can be
 * exactly 436 bytes; a data member added here would break that size check.
 */
#pragma once

#include "core/packet_type.h"
#include "core/room_key.h"
#include "platform/byte_io.h"
#include "platform/ipv4.h"

#include <cstddef>
#include <cstdint>

namespace veskar::core {

// Layout of the 28-byte header shared by Packet and LargePacket.
namespace header {
inline constexpr std::size_t senderAddressOffset = 0;
inline constexpr std::size_t magicOffset = 4;
// One byte wide, as the other slots are; byte 9 after it has no accessor.
inline constexpr std::size_t senderSlotOffset = 8;
inline constexpr std::size_t sequenceOffset = 10;
inline constexpr std::size_t targetAddressOffset = 12;
// Bytes 17 to 19 after this one have no accessor; the next field starts at 20.
inline constexpr std::size_t targetSlotOffset = 16;
inline constexpr std::size_t roomOwnerAddressOffset = 20;
inline constexpr std::size_t roomOwnerSlotOffset = 24;
inline constexpr std::size_t roomNumberOffset = 25;
inline constexpr std::size_t typeOffset = 26;
// Changing this moves the start of the body, since Packet takes bodyOffset from it.
inline constexpr std::size_t headerBytes = 28;
} // namespace header

inline constexpr std::uint32_t packetMagic = 0xC4D20300u;

// Header field accessors for any record that starts with the packet header. The record type gives
// headerSpan() (const and mutable, at least header::headerBytes long).
template <class Record> class PacketHeaderFields {
public:
    platform::Ipv4Address senderAddress() const { return address(header::senderAddressOffset); }
    std::uint32_t magic() const { return reader().u32At(header::magicOffset); }
    std::uint8_t senderSlot() const { return reader().u8At(header::senderSlotOffset); }
    std::uint16_t sequence() const { return reader().u16At(header::sequenceOffset); }
    platform::Ipv4Address targetAddress() const { return address(header::targetAddressOffset); }
    std::uint8_t targetSlot() const { return reader().u8At(header::targetSlotOffset); }
    platform::Ipv4Address roomOwnerAddress() const { return address(header::roomOwnerAddressOffset); }
    std::uint8_t roomOwnerSlot() const { return reader().u8At(header::roomOwnerSlotOffset); }
    std::uint8_t roomNumber() const { return reader().u8At(header::roomNumberOffset); }
    RoomKey roomKey() const { return RoomKey{roomOwnerAddress(), roomOwnerSlot(), roomNumber()}; }
    std::uint8_t typeCode() const { return reader().u8At(header::typeOffset); }
    // The cast accepts any byte, including codes without an enumerator, so check isWireType()
    // before relying on the result.
    PacketType type() const { return static_cast<PacketType>(typeCode()); }

    void setSenderAddress(platform::Ipv4Address value)
    {
        writer().u32At(header::senderAddressOffset, value.wire());
    }
    void setMagic(std::uint32_t value) { writer().u32At(header::magicOffset, value); }
    void setSenderSlot(std::uint8_t value) { writer().u8At(header::senderSlotOffset, value); }
    void setSequence(std::uint16_t value) { writer().u16At(header::sequenceOffset, value); }
    void setTargetAddress(platform::Ipv4Address value)
    {
        writer().u32At(header::targetAddressOffset, value.wire());
    }
    void setTargetSlot(std::uint8_t value) { writer().u8At(header::targetSlotOffset, value); }
    void setTarget(platform::Ipv4Address address, std::uint8_t slot)
    {
        setTargetAddress(address);
        setTargetSlot(slot);
    }
    void setRoomKey(const RoomKey& key)
    {
        // Fills the 6 bytes from 20 to 25 that roomKey() reads back: 4 of address, 1 of slot, 1 of
        // number.
        auto w = writer();
        w.u32At(header::roomOwnerAddressOffset, key.ownerAddress.wire());
        w.u8At(header::roomOwnerSlotOffset, key.ownerSlot);
        w.u8At(header::roomNumberOffset, key.number);
    }
    void setTypeCode(std::uint8_t value) { writer().u8At(header::typeOffset, value); }
    void setType(PacketType value) { setTypeCode(code(value)); }

private:
    platform::ByteReader reader() const { return platform::ByteReader(self().headerSpan()); }
    platform::ByteWriter writer() { return platform::ByteWriter(self().headerSpan()); }
    platform::Ipv4Address address(std::size_t offset) const
    {
        return platform::Ipv4Address::fromWire(reader().u32At(offset));
    }
    // Valid only when this object is the base part of a Record, as it is in Packet.
    const Record& self() const { return static_cast<const Record&>(*this); }
    Record& self() { return static_cast<Record&>(*this); }
};

} // namespace veskar::core
