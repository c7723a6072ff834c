/*
 * Checks RelayFrame's byte form and how RelayFrameReader cuts a stream into frames. A frame is a
 * two-byte length, low byte first and counting itself, then port, kind and payload, with trailing
 * zeros of the payload left off. check names the fault, decode yields a frame when there is none,
 * and the reader keeps bytes until a frame is whole before calling back. A bad frame of possible
 * length is skipped; an impossible length breaks the reader, which then refuses later frames too,
 * since the next frame's start is lost.
 */
#include "core/relay_frame.h"
#include "core/relay_frame_reader.h"
#include "unit/packet/hex.h"

#include <gtest/gtest.h>

namespace veskar::core {
namespace {

using platform::Ipv4Address;
using test::hex;
using test::toVector;

// Sets the sender address because, unlike a datagram, a frame carries it.
Packet byeFrom(Ipv4Address sender)
{
    Packet bye(PacketType::Bye);
    bye.setSenderAddress(sender);
    return bye;
}

struct EncodeCase {
    const char* name;
    RelayFrame frame;
    std::vector<std::uint8_t> bytes;
};

class RelayFrameEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(RelayFrameEncodeTest, EncodesTrimmedAndDecodesBack)
{
    const auto& c = GetParam();
    EXPECT_EQ(toVector(c.frame.bytes()), c.bytes);
    const auto decoded = RelayFrame::decode(c.bytes);
    ASSERT_TRUE(decoded);
    // Decoding puts the dropped zeros back, so encoding again must drop them again and give the
    // same bytes.
    EXPECT_EQ(toVector(decoded->bytes()), c.bytes);
    EXPECT_EQ(decoded->port(), c.frame.port());
    EXPECT_EQ(decoded->kind(), c.frame.kind());
}

// The head takes 4 bytes, so byePacket is 4 + 27 = 31 = 0x1F. startTimer's 5000 is 88 13 00 00 low
// byte first and loses its two zeros: 4 + 4 + 4 + 2 = 14 = 0x0E. SlotAssigned is event 0, so even
// the event is trimmed and just the head is left.
INSTANTIATE_TEST_SUITE_P(
    Frames, RelayFrameEncodeTest,
    ::testing::Values(
        EncodeCase{"openPort7", RelayFrame::openPort(7), hex("04 00 07 03")},
        EncodeCase{"closeOvixPort", RelayFrame::closePort(255), hex("04 00 FF 04")},
        EncodeCase{"controlWithoutArgs", RelayFrame::control(0, LinkEvent::PortActive),
                   hex("05 00 00 01 01")},
        EncodeCase{"slotAssignedZeroes", RelayFrame::control(3, LinkEvent::SlotAssigned), hex("04 00 03 01")},
        EncodeCase{"startTimer", RelayFrame::control(3, LinkEvent::StartRequestTimer, 0x11223344, 5000),
                   hex("0E 00 03 01  03 00 00 00  44 33 22 11  88 13")},
        EncodeCase{"helloFromClient", RelayFrame::hello(255), hex("08 00 FF 05  00 03 D2 C4")},
        EncodeCase{"welcomeWithName", RelayFrame::hello(255, "Srv"),
                   hex("0B 00 FF 05  00 03 D2 C4  53 72 76")},
        EncodeCase{"proxyHello", RelayFrame::proxyHello(255, "10.0.0.9"),
                   hex("10 00 FF 06  00 03 D2 C4  31 30 2E 30 2E 30 2E 39")},
        EncodeCase{"connectFailed", RelayFrame::connectFailed(255), hex("08 00 FF 07  00 03 D2 C4")},
        EncodeCase{"refused", RelayFrame::refused(1), hex("08 00 01 08  00 03 D2 C4")},
        // The whole record travels, senderAddress included, trimmed like a datagram.
        EncodeCase{"byePacket", RelayFrame::packetData(5, byeFrom(Ipv4Address::fromOctets(1, 2, 3, 4))),
                   hex("1F 00 05 02  01 02 03 04  00 03 D2 C4  00*18 F0")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RelayFrameTest, TypedAccessAfterDecoding)
{
    const auto control = RelayFrame::decode(hex("0E 00 03 01  03 00 00 00  44 33 22 11  88 13"));
    ASSERT_TRUE(control);
    EXPECT_EQ(control->controlEvent(), LinkEvent::StartRequestTimer);
    EXPECT_EQ(control->controlFirst(), 0x11223344u);
    // The last number has just two bytes in the frame; the missing high ones read as zero, giving
    // 0x1388 = 5000.
    EXPECT_EQ(control->controlSecond(), 5000u);
    // The frame itself decodes; it is the event that comes back empty.
    EXPECT_FALSE(RelayFrame::decode(hex("05 00 03 01 0D"))->controlEvent()) << "13 is no event";

    const Packet bye = byeFrom(Ipv4Address::fromOctets(1, 2, 3, 4));
    EXPECT_EQ(RelayFrame::decode(RelayFrame::packetData(5, bye).bytes())->packet(), bye);

    const auto welcome = RelayFrame::decode(RelayFrame::hello(255, std::string(500, 'n')).bytes());
    ASSERT_TRUE(welcome);
    // The text is cut one short of its room, so the last byte is a zero, which trimming then
    // removes from the length.
    EXPECT_EQ(welcome->length(), RelayFrame::frameBytesMax - 1);
    EXPECT_EQ(welcome->text(), std::string(RelayFrame::textBytesMax - 1, 'n'));
}

struct CheckCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    RelayFrameCheck check;
};

class RelayFrameCheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(RelayFrameCheckTest, NamesWhatIsWrong)
{
    EXPECT_EQ(RelayFrame::check(GetParam().bytes), GetParam().check);
    EXPECT_EQ(RelayFrame::decode(GetParam().bytes).has_value(), GetParam().check == RelayFrameCheck::Ok);
}

// tooShort and tooLong state lengths that match their bytes, so just the limits speak against
// them: 3 is below the 4-byte head, and 0x01B9 = 441 is one more than the head plus a full
// 436-byte record. lengthDisagrees claims 5 but has 4.
INSTANTIATE_TEST_SUITE_P(
    Frames, RelayFrameCheckTest,
    ::testing::Values(CheckCase{"ok", hex("04 00 07 03"), RelayFrameCheck::Ok},
                      CheckCase{"tooShort", hex("03 00 07"), RelayFrameCheck::BadLength},
                      CheckCase{"lengthDisagrees", hex("05 00 07 03"), RelayFrameCheck::BadLength},
                      CheckCase{"tooLong", hex("B9 01 07 02 00*437"), RelayFrameCheck::BadLength},
                      CheckCase{"kindZero", hex("04 00 07 00"), RelayFrameCheck::UnknownKind},
                      CheckCase{"kindNine", hex("04 00 07 09"), RelayFrameCheck::UnknownKind},
                      CheckCase{"helloWithoutMagic", hex("04 00 FF 05"), RelayFrameCheck::MissingMagic},
                      CheckCase{"helloCutShort", hex("07 00 FF 05 00 03 D2"), RelayFrameCheck::MissingMagic},
                      CheckCase{"refusedWrongMagic", hex("08 00 FF 08 00 03 D2 C5"),
                                RelayFrameCheck::MissingMagic}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReaderTest : ::testing::Test {
    RelayFrameReader reader;
    std::vector<std::vector<std::uint8_t>> frames;

    RelayFrameReader::Status feed(const std::vector<std::uint8_t>& bytes)
    {
        return reader.feed(bytes,
                           [this](const RelayFrame& frame) { frames.push_back(toVector(frame.bytes())); });
    }
};

TEST_F(ReaderTest, FramesFedOneByteAtATimeComeOutWhole)
{
    const std::vector<std::vector<std::uint8_t>> sent = {
        toVector(RelayFrame::hello(255, "server").bytes()),
        toVector(RelayFrame::packetData(2, byeFrom(Ipv4Address::fromOctets(9, 9, 9, 9))).bytes()),
        hex("04 00 07 03"),
        toVector(RelayFrame::packetData(2, Packet::zeroed()).bytes()), // all zero: just the frame head
    };
    for (const auto& frame : sent) {
        for (const std::uint8_t b : frame) {
            // Even the length arrives in two pieces, and a partial frame must report Ok, not an
            // error.
            ASSERT_EQ(feed({b}), RelayFrameReader::Status::Ok);
        }
    }
    EXPECT_EQ(frames, sent);
    EXPECT_EQ(reader.bufferedBytes(), 0u);
}

TEST_F(ReaderTest, ManyFramesInOnePieceAndUnusableFramesSkipped)
{
    auto stream = hex("04 00 07 03  04 00 07 09  04 00 FF 05  04 00 07 04  05 00");
    // Kind 9 and the hello without magic make the two skipped frames; their length of 4 still
    // leads to the next one. The closing 05 00 is the two bytes left over.
    EXPECT_EQ(feed(stream), RelayFrameReader::Status::Ok);
    EXPECT_EQ(frames, (std::vector<std::vector<std::uint8_t>>{hex("04 00 07 03"), hex("04 00 07 04")}));
    EXPECT_EQ(reader.skippedFrames(), 2u);
    EXPECT_EQ(reader.bufferedBytes(), 2u) << "the start of the next frame waits";
}

TEST_F(ReaderTest, ImpossibleLengthBreaksTheStream)
{
    for (const auto& head : {hex("03 00"), hex("00 00"), hex("B9 01"), hex("FF FF")}) {
        RelayFrameReader fresh;
        std::size_t delivered = 0;
        auto stream = head;
        // A sound frame, sent behind the bad head and once more by itself, must not revive the
        // reader.
        const auto more = hex("04 00 07 03");
        stream.insert(stream.end(), more.begin(), more.end());
        EXPECT_EQ(fresh.feed(stream, [&](const RelayFrame&) { ++delivered; }),
                  RelayFrameReader::Status::Broken);
        EXPECT_EQ(fresh.feed(more, [&](const RelayFrame&) { ++delivered; }),
                  RelayFrameReader::Status::Broken);
        EXPECT_EQ(delivered, 0u);
        EXPECT_LE(fresh.bufferedBytes(), RelayFrame::frameBytesMax);
    }
}

} // namespace
} // namespace veskar::core
