/*
 * Checks the fixed 436-byte Packet record and its datagram form. The first 28 bytes are header,
 * the rest body, reached through BodyWriter and BodyReader. A datagram leaves out the leading
 * four-byte sender address and the trailing zeros, so it is four bytes shorter than sentLength.
 * fromDatagram puts the zeros back and takes the sender address from its second argument, which is
 * why round trips compare equal only when the address was set.
 */
#include "core/packet.h"
#include "core/packet_body.h"
#include "unit/packet/hex.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace veskar::core {
namespace {

using platform::Ipv4Address;
using test::hex;
using test::toVector;

const Ipv4Address source = Ipv4Address::fromOctets(192, 168, 1, 20);

TEST(PacketTest, FreshPacketIsClearedWithMagic)
{
    const Packet packet;
    EXPECT_EQ(packet.magic(), packetMagic);
    EXPECT_EQ(packet.sentLength(), 8u);
    EXPECT_EQ(toVector(packet.datagram()), hex("00 03 D2 C4"));
}

TEST(PacketTest, HeaderFieldsLandAtTheirOffsets)
{
    Packet packet(PacketType::RoomText);
    packet.setSenderAddress(Ipv4Address::fromOctets(10, 0, 0, 1));
    packet.setSenderSlot(7);
    packet.setSequence(0x1234);
    packet.setTarget(Ipv4Address::fromOctets(10, 0, 0, 2), 9);
    packet.setRoomKey(RoomKey{Ipv4Address::fromOctets(10, 0, 0, 3), 4, 5});

    // Addresses go in octet order, while the sequence 0x1234 goes low byte first as 34 12. The 07
    // at offset 8 is the sender slot; the one at offset 26 is the type.
    EXPECT_EQ(
        toVector(std::span(packet.bytes()).first(28)),
        hex("0A 00 00 01  00 03 D2 C4  07 00 34 12  0A 00 00 02  09 00 00 00  0A 00 00 03  04 05 07 00"));
    EXPECT_EQ(packet.roomKey(), (RoomKey{Ipv4Address::fromOctets(10, 0, 0, 3), 4, 5}));
    EXPECT_FALSE(packet.roomKey().isMainRoom());
    EXPECT_EQ(packet.sequence(), 0x1234);
    EXPECT_EQ(packet.targetSlot(), 9);
}

// What arrives on the LAN and what the receiver makes of it.
struct DatagramCase {
    const char* name;
    std::vector<std::uint8_t> datagram;
    DatagramCheck check;
    std::size_t sentLength; // of the rebuilt packet, when accepted
};

class DatagramTest : public ::testing::TestWithParam<DatagramCase> {};

TEST_P(DatagramTest, DecodesOrRejects)
{
    const DatagramCase& c = GetParam();
    EXPECT_EQ(Packet::checkDatagram(c.datagram), c.check);
    const auto packet = Packet::fromDatagram(c.datagram, source);
    // Both entry points must agree: a packet comes out exactly when checkDatagram says Ok.
    ASSERT_EQ(packet.has_value(), c.check == DatagramCheck::Ok);
    if (packet) {
        EXPECT_EQ(packet->senderAddress(), source);
        EXPECT_EQ(packet->sentLength(), c.sentLength);
    }
}

// sentLength is the datagram's trimmed size plus four: bye has 4 + 18 + 1 = 23 bytes and gives 27.
// oversized has 604, of which 432 fit behind the address, giving 436.
INSTANTIATE_TEST_SUITE_P(
    Datagrams, DatagramTest,
    ::testing::Values(DatagramCase{"bye", hex("00 03 D2 C4  00*18  F0"), DatagramCheck::Ok, 27},
                      DatagramCase{"magicOnly", hex("00 03 D2 C4"), DatagramCheck::Ok, 8},
                      // Shorter than the magic: the record's own stored magic must not make it pass.
                      DatagramCase{"empty", {}, DatagramCheck::TooShort, 0},
                      DatagramCase{"threeMagicBytes", hex("00 03 D2"), DatagramCheck::TooShort, 0},
                      DatagramCase{"wrongMagic", hex("00 03 D2 C5  00*18  F0"), DatagramCheck::BadMagic, 0},
                      DatagramCase{"zeros", hex("00*23"), DatagramCheck::BadMagic, 0},
                      // Oversized: only what fits the record is taken.
                      DatagramCase{"oversized", hex("00 03 D2 C4  01*600"), DatagramCheck::Ok, 436}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PacketTest, ByeGoesOutAsTwentyThreeBytesAndComesBackWhole)
{
    Packet bye(PacketType::Bye);
    bye.setSenderAddress(source);
    ASSERT_EQ(toVector(bye.datagram()), hex("00 03 D2 C4  00*18  F0"));

    const auto received = Packet::fromDatagram(bye.datagram(), source);
    ASSERT_TRUE(received);
    EXPECT_EQ(*received, bye);
    EXPECT_EQ(received->type(), PacketType::Bye);
    EXPECT_EQ(received->senderSlot(), 0);
    EXPECT_TRUE(received->targetAddress().isZero());
}

TEST(PacketTest, TrailingZerosOfTheBodyAreDroppedAndRestored)
{
    Packet text(PacketType::RoomText);
    BodyWriter body(text);
    body.text(28, "hi", 16);
    body.u32(44, 0); // a field whose value is zero: the same as one never sent
    // The last nonzero byte is the i of "hi" at offset 29, so 30 bytes count and 26 travel.
    ASSERT_EQ(text.sentLength(), 30u);
    ASSERT_EQ(text.datagram().size(), 26u);

    const auto received = Packet::fromDatagram(text.datagram(), source);
    ASSERT_TRUE(received);
    // The sent record had no address, but the received one bears source; without this the two
    // would differ.
    text.setSenderAddress(source);
    EXPECT_EQ(*received, text);
    EXPECT_EQ(BodyReader(*received).text(28, 16), "hi");
}

TEST(PacketTest, BodyAccessStaysInsideTheBody)
{
    Packet packet;
    BodyWriter writer(packet);
    EXPECT_FALSE(writer.u8(27, 1)) << "the header is not body";
    EXPECT_FALSE(writer.u32(433, 1)) << "would run past the record";
    EXPECT_TRUE(writer.u32(432, 0xAABBCCDD));
    // 430 + 7 is 437, so nothing is written at all; the u32 read back below is still whole.
    EXPECT_FALSE(writer.bytes(430, hex("01*7")));
    EXPECT_EQ(packet.sentLength(), 436u);

    const BodyReader reader(packet);
    EXPECT_EQ(reader.u32(432), 0xAABBCCDDu);
    EXPECT_EQ(reader.u32(434), 0u);
    EXPECT_EQ(reader.u8(26), 0u) << "type is read through the header, not the body";
    // A byte range is clipped to the body's end, 436 - 430 = 6, while a number that runs past it
    // reads as 0.
    EXPECT_EQ(reader.bytes(430, 100).size(), 6u);
    EXPECT_TRUE(reader.rest(436).empty());
}

TEST(PacketTest, TextFieldsHoldFifteenCharactersAndTheirNul)
{
    Packet packet;
    BodyWriter writer(packet);
    ASSERT_TRUE(writer.textField(31, "a nick far longer than fifteen"));
    // Sits right behind the field at 31 to 46, so it would show up in the text if a read ran past
    // a field with no NUL.
    writer.u8(47, 'X'); // the next field starts right after
    const BodyReader reader(packet);
    EXPECT_EQ(reader.textField(31), "a nick far long");
    EXPECT_EQ(reader.u8(46), 0u);
    // A field without its NUL (from a peer) still stops at the field's end.
    writer.bytes(31, hex("41*16"));
    EXPECT_EQ(reader.textField(31), std::string(16, 'A'));
}

TEST(PacketTypeTest, WireTypesAreExactlyTheFirstTable)
{
    const std::vector<int> wire = {0,  1,  2,  5,  6,  7,  8,  9,  10, 11, 12,  19,
                                   20, 21, 23, 24, 25, 26, 27, 28, 29, 33, 160, 240};
    // An int counter, as an eight-bit one would wrap from 255 to 0 and the loop would not end.
    for (int code = 0; code < 256; ++code) {
        const bool expected = std::find(wire.begin(), wire.end(), code) != wire.end();
        EXPECT_EQ(isWireType(static_cast<std::uint8_t>(code)), expected) << code;
    }
}

} // namespace
} // namespace veskar::core
