/*
 * Checks how a LargePacket is cut into numbered fragments and which length, checksum and message
 * id they carry. toFragments takes the id from the caller, while fragmentsForSend uses the
 * packet's own id and then draws a new one from the counter. Length and checksum come from the
 * body without its trailing zeros.
 */
#include "core/fragment.h"
#include "core/large_packet.h"

#include <gtest/gtest.h>
#include <numeric>
#include <string>

namespace veskar::core {
namespace {

LargePacket withBody(std::size_t length)
{
    LargePacket large(PacketType::InstantMessage, length);
    for (std::size_t i = 0; i < length; ++i) {
        // Values run from 1 to 250, so no trailing zero makes bodyLength smaller than length.
        large.body()[i] = static_cast<std::uint8_t>(i % 250 + 1);
    }
    return large;
}

struct SplitCase {
    std::size_t bodyLength;
    std::vector<std::size_t> chunks;
};

class LargePacketSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(LargePacketSplitTest, CutsIntoChunksOfAtMost377Bytes)
{
    const auto& c = GetParam();
    const LargePacket large = withBody(c.bodyLength);
    const auto fragments = large.toFragments(42);
    ASSERT_EQ(fragments.size(), c.chunks.size());

    // Running sum of the expected chunks; it proves that fragments come in body order with no gap
    // or overlap.
    std::size_t offset = 0;
    for (std::size_t i = 0; i < fragments.size(); ++i) {
        const Fragment fragment(fragments[i]);
        EXPECT_EQ(fragments[i].type(), PacketType::Fragment);
        EXPECT_EQ(fragment.innerType(), code(PacketType::InstantMessage));
        EXPECT_EQ(fragment.messageId(), 42u);
        EXPECT_EQ(fragment.totalLength(), c.bodyLength);
        EXPECT_EQ(fragment.checksum(), large.checksum());
        EXPECT_EQ(fragment.chunkOffset(), offset);
        EXPECT_EQ(fragment.chunkLength(), c.chunks[i]);
        EXPECT_TRUE(
            std::equal(fragment.chunk().begin(), fragment.chunk().end(), large.body().begin() + offset));
        // No bytes of the longer chunk before it linger behind a short one.
        EXPECT_EQ(fragments[i].sentLength(), Fragment<Packet>::chunkDataOffset + c.chunks[i]);
        offset += c.chunks[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, LargePacketSplitTest,
                         ::testing::Values(SplitCase{1, {1}}, SplitCase{377, {377}}, SplitCase{378, {377, 1}},
                                           SplitCase{754, {377, 377}}, SplitCase{755, {377, 377, 1}}),
                         [](const auto& info) { return "Body" + std::to_string(info.param.bodyLength); });

TEST(LargePacketTest, BodyLengthIgnoresTrailingZerosButIsAtLeastOne)
{
    LargePacket large(PacketType::FolderListing, 100);
    // An all-zero body still counts one byte, so there is a fragment to send.
    EXPECT_EQ(large.bodyLength(), 1u);
    EXPECT_EQ(large.checksum(), 0xFFFFFFFFu) << "a zero sum travels as all ones";
    EXPECT_EQ(large.toFragments(1).size(), 1u);

    large.body()[9] = 0x80;
    large.body()[3] = 0x90;
    EXPECT_EQ(large.bodyLength(), 10u);
    // 0x80 + 0x90 is 0x110; as signed chars the bytes would add up to -240. The length is 10
    // because the last nonzero byte sits at index 9.
    EXPECT_EQ(large.checksum(), 0x110u) << "bytes add as unsigned";

    large.growBody(50);
    EXPECT_EQ(large.bodyCapacity(), 150u);
    EXPECT_EQ(large.bodyLength(), 10u);
    EXPECT_EQ(large.magic(), packetMagic);
}

TEST(LargePacketTest, EachSendTakesTheNextNumber)
{
    MessageIdCounter counter(0xFFFFFFFE);
    // Taking the first number here leaves 0xFFFFFFFF for the first send to draw and 0 for the
    // second; the packet holds the id of its next send.
    LargePacket large(PacketType::InstantMessage, 10, counter.take());

    const auto first = large.fragmentsForSend(counter);
    const auto second = large.fragmentsForSend(counter);
    EXPECT_EQ(Fragment(first.front()).messageId(), 0xFFFFFFFEu);
    EXPECT_EQ(Fragment(second.front()).messageId(), 0xFFFFFFFFu);
    EXPECT_EQ(large.messageId(), 0u) << "the counter wraps";
}

} // namespace
} // namespace veskar::core
