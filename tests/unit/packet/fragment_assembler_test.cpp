/*
 * Checks how FragmentAssembler turns fragments back into a LargePacket when they arrive shuffled,
 * repeated, overlapping, altered or too late. Test packets are cut by toFragments, sometimes
 * altered through a Fragment view over the packet's own bytes, and handed to receive. It returns
 * the packet on the call that completes it; lastOutcome, entryCount and bytesHeld tell the rest.
 * Time is a plain argument, so expiry is tested without waiting.
 */
#include "core/fragment_assembler.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <numeric>

namespace veskar::core {
namespace {

using platform::Ipv4Address;

const Ipv4Address ann = Ipv4Address::fromOctets(10, 0, 0, 1);
const Ipv4Address bob = Ipv4Address::fromOctets(10, 0, 0, 2);

LargePacket message(std::size_t length, std::uint8_t seed, Ipv4Address sender, std::uint8_t slot = 1)
{
    LargePacket large(PacketType::InstantMessage, length);
    large.setSenderAddress(sender);
    large.setSenderSlot(slot);
    for (std::size_t i = 0; i < length; ++i) {
        // Values run from 1 to 255, since trailing zeros would not count as body and the packet
        // would be cut short. The pattern repeats after 255 bytes, not 377, so swapped chunks do
        // not compare equal.
        large.body()[i] = static_cast<std::uint8_t>((i * 7 + seed) % 255 + 1);
    }
    return large;
}

bool sameBody(const LargePacket& a, const LargePacket& b)
{
    return a.bodyCapacity() == b.bodyCapacity() && std::ranges::equal(a.body(), b.body());
}

// Feeds fragments in the given order; returns every packet completed on the way.
std::vector<LargePacket> feed(FragmentAssembler& assembler, const std::vector<Packet>& fragments,
                              const std::vector<std::size_t>& order, std::uint64_t nowMs = 1000)
{
    std::vector<LargePacket> done;
    for (const std::size_t i : order) {
        // order may repeat an index or leave one out; fragments that complete nothing leave no
        // trace in the result.
        if (auto complete = assembler.receive(fragments[i], nowMs)) {
            done.push_back(std::move(*complete));
        }
    }
    return done;
}

TEST(FragmentAssemblerTest, RebuildsInAnyOrderAndCountsRepeatsOnce)
{
    const LargePacket sent = message(1000, 3, ann); // chunks 377, 377, 246
    const auto fragments = sent.toFragments(5);
    // Adding every arrival to a received count would let 0, 0, 2 reach 1000 bytes with a hole
    // (never completing); here each order completes exactly once, on its last new chunk.
    for (const auto& order :
         std::vector<std::vector<std::size_t>>{{2, 1, 0}, {0, 0, 2, 0, 1}, {1, 2, 2, 1, 0}}) {
        FragmentAssembler assembler;
        const auto done = feed(assembler, fragments, order);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_TRUE(sameBody(done[0], sent));
        EXPECT_EQ(done[0].type(), PacketType::InstantMessage);
        EXPECT_EQ(done[0].senderAddress(), ann);
        EXPECT_EQ(assembler.entryCount(), 0u);
        EXPECT_EQ(assembler.bytesHeld(), 0u);
    }
}

TEST(FragmentAssemblerTest, LateRepeatsOfADeliveredPacketAreNotDeliveredAgain)
{
    FragmentAssembler assembler;
    const auto single = message(100, 1, ann).toFragments(8);
    const auto multi = message(800, 2, ann).toFragments(9);
    EXPECT_EQ(feed(assembler, single, {0, 0}).size(), 1u);
    // 800 bytes give chunks of 377, 377 and 46. The last arrival comes after delivery, when no
    // entry is left, so delivered packets must be remembered apart from the entries.
    EXPECT_EQ(feed(assembler, multi, {0, 1, 2, 1}).size(), 1u);
    EXPECT_EQ(assembler.lastOutcome(), FragmentOutcome::Repeat);
    EXPECT_EQ(assembler.entryCount(), 0u);
}

TEST(FragmentAssemblerTest, SameMessageIdFromTwoSendersIsRebuiltSeparately)
{
    const LargePacket fromAnn = message(800, 1, ann);
    const LargePacket fromBob = message(800, 2, bob);
    // Shares address and message id with fromAnn; slot 2 is what must keep them apart.
    const LargePacket fromAnnOtherSlot = message(800, 3, ann, 2);
    std::vector<Packet> mixed;
    for (std::size_t i = 0; i < 3; ++i) {
        mixed.push_back(fromAnn.toFragments(7)[i]);
        mixed.push_back(fromBob.toFragments(7)[i]);
        mixed.push_back(fromAnnOtherSlot.toFragments(7)[i]);
    }
    FragmentAssembler assembler;
    std::vector<std::size_t> order(mixed.size());
    std::iota(order.begin(), order.end(), 0);
    const auto done = feed(assembler, mixed, order);
    ASSERT_EQ(done.size(), 3u);
    EXPECT_TRUE(sameBody(done[0], fromAnn));
    EXPECT_TRUE(sameBody(done[1], fromBob));
    EXPECT_TRUE(sameBody(done[2], fromAnnOtherSlot));
    EXPECT_EQ(done[2].senderSlot(), 2);
}

// Fragments a peer might send on purpose or by fault; none may be taken.
struct WildCase {
    const char* name;
    std::function<void(Fragment<Packet>&)> spoil;
    FragmentOutcome outcome;
};

class WildFragmentTest : public ::testing::TestWithParam<WildCase> {};

TEST_P(WildFragmentTest, IsDroppedAndThePacketStillCompletes)
{
    const LargePacket sent = message(1000, 4, ann);
    const auto fragments = sent.toFragments(11);
    FragmentAssembler assembler;
    // Opens the entry first: Inconsistent and Conflicting are judged against what this fragment
    // set, a total of 1000 and bytes 0 to 376.
    ASSERT_FALSE(assembler.receive(fragments[0], 0));

    Packet wild = fragments[1];
    Fragment view(wild);
    GetParam().spoil(view);
    EXPECT_FALSE(assembler.receive(wild, 0));
    EXPECT_EQ(assembler.lastOutcome(), GetParam().outcome);

    // Completion shows that the refused fragment neither changed the held bytes nor cost the
    // entry.
    const auto done = feed(assembler, fragments, {1, 2}, 0);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(sameBody(done[0], sent));
}

std::vector<std::uint8_t> filled(std::size_t count, std::uint8_t value)
{
    return std::vector<std::uint8_t>(count, value);
}

// pastTheEnd reaches 900 + 101 = 1001 of 1000 bytes. For offsetWrapsAround, 0xFFFFFFFF + 2 is 1 in
// 32 bits, so a sum of that width would look in range. overlapsWithOtherBytes starts at 300 and
// disagrees with bytes 300 to 376, already held.
INSTANTIATE_TEST_SUITE_P(
    Fragments, WildFragmentTest,
    ::testing::Values(
        WildCase{"emptyChunk", [](auto& f) { f.setChunk(377, {}); }, FragmentOutcome::Invalid},
        WildCase{"chunkTooLong",
                 [](auto& f) { BodyWriter(f.record()).u16(Fragment<Packet>::chunkLengthOffset, 378); },
                 FragmentOutcome::Invalid},
        WildCase{"pastTheEnd", [](auto& f) { f.setChunk(900, filled(101, 1)); }, FragmentOutcome::Invalid},
        WildCase{"offsetWrapsAround", [](auto& f) { f.setChunk(0xFFFFFFFF, filled(2, 1)); },
                 FragmentOutcome::Invalid},
        WildCase{"totalTooLarge", [](auto& f) { f.setTotalLength(largePacketBodyBytesMax + 1); },
                 FragmentOutcome::Invalid},
        // The first fragment sized the body; a later one with a larger total must not write past it.
        WildCase{"otherTotal",
                 [](auto& f) {
                     // 4000 + 377 stays within 5000, so the fragment is sound by itself; just the
                     // entry's total of 1000 speaks against it.
                     f.setTotalLength(5000);
                     f.setChunk(4000, filled(377, 1));
                 },
                 FragmentOutcome::Inconsistent},
        WildCase{"otherChecksum", [](auto& f) { f.setChecksum(f.checksum() + 1); },
                 FragmentOutcome::Inconsistent},
        WildCase{"otherType", [](auto& f) { f.setInnerType(31); }, FragmentOutcome::Inconsistent},
        WildCase{"overlapsWithOtherBytes", [](auto& f) { f.setChunk(300, filled(377, 0x55)); },
                 FragmentOutcome::Conflicting},
        WildCase{"notAFragment", [](auto& f) { f.record().setType(PacketType::RoomText); },
                 FragmentOutcome::Invalid}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FragmentAssemblerTest, OverlapWithTheSameBytesCountsOnlyTheNewOnes)
{
    const LargePacket sent = message(754, 5, ann);
    auto fragments = sent.toFragments(3);
    // A chunk straddling both halves, consistent with them.
    Packet straddle = fragments[0];
    // Covers bytes 200 to 576, of which 377 to 576 are new after fragment 0: 577 held in all.
    // Counting its full length would give 377 + 377 = 754, the whole total, with 577 to 753 still
    // missing.
    Fragment(straddle).setChunk(200, sent.body().subspan(200, 377));
    fragments.push_back(straddle);

    FragmentAssembler assembler;
    EXPECT_TRUE(feed(assembler, fragments, {0, 2}).empty());
    const auto done = feed(assembler, fragments, {1});
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(sameBody(done[0], sent));
}

TEST(FragmentAssemblerTest, WrongChecksumIsNeverDeliveredAndExpires)
{
    auto fragments = message(800, 6, ann).toFragments(2);
    for (auto& f : fragments) {
        Fragment view(f);
        view.setChecksum(view.checksum() ^ 1);
    }
    FragmentAssembler assembler;
    EXPECT_TRUE(feed(assembler, fragments, {0, 1, 2, 2, 0}).empty());
    EXPECT_EQ(assembler.lastOutcome(), FragmentOutcome::BadChecksum);
    EXPECT_EQ(assembler.entryCount(), 1u);
    // The last arrival was at 1000, feed's default, so an idle span of exactly the limit already
    // expires.
    assembler.expire(1000 + fragmentEntryIdleMsMax);
    EXPECT_EQ(assembler.entryCount(), 0u);

    // A single fragment with a wrong sum is not kept at all.
    auto single = message(10, 6, ann).toFragments(4);
    // The bytes 7, 14 up to 70 sum to 385, so 1 is wrong.
    Fragment(single[0]).setChecksum(1);
    EXPECT_TRUE(feed(assembler, single, {0}).empty());
    EXPECT_EQ(assembler.entryCount(), 0u);
}

TEST(FragmentAssemblerTest, AnEntryLivesWhileItProgressesAndExpiresWhenIdle)
{
    const LargePacket sent = message(1000, 7, ann);
    const auto fragments = sent.toFragments(1);
    const std::uint64_t idle = fragmentEntryIdleMsMax;

    FragmentAssembler assembler;
    feed(assembler, fragments, {0}, 0);
    feed(assembler, fragments, {0}, idle - 1); // a repeat is no progress
    feed(assembler, fragments, {1}, idle - 1);
    ASSERT_EQ(assembler.entryCount(), 1u);
    // Fragment 1 restarted the idle time, so this gap is idle - 1, although the entry began almost
    // twice idle ago.
    EXPECT_EQ(feed(assembler, fragments, {2}, 2 * idle - 2).size(), 1u);

    feed(assembler, fragments, {0, 1}, 10 * idle);
    // Here the gap is exactly idle, and no expire call is made, so receive itself must give
    // nothing back.
    EXPECT_TRUE(feed(assembler, fragments, {2}, 11 * idle).empty()) << "the start was given up";
}

TEST(FragmentAssemblerTest, MemoryStaysBoundedAndTheLeastRecentlyFedGoesFirst)
{
    FragmentAssembler assembler;
    const LargePacket kept = message(100000, 8, ann);
    const auto keptFragments = kept.toFragments(1);
    std::uint64_t now = 0;
    feed(assembler, keptFragments, {0}, now);

    // A flood of fresh starts of big packets from another peer.
    const LargePacket big = message(300000, 9, bob);
    const auto bigFirst = big.toFragments(0).front();
    std::size_t peakBytes = 0;
    std::size_t peakEntries = 0;
    // 300 starts of 300000 bytes each would need 90 million bytes if none were dropped.
    for (std::uint32_t id = 100; id < 400; ++id) {
        ++now;
        Packet start = bigFirst;
        Fragment(start).setMessageId(id);
        assembler.receive(start, now);
        // The first packet keeps arriving all the while.
        if (id % 10 == 0) {
            // Ids 100, 110 up to 390 bring fragments 1 to 30. If eviction went by first arrival
            // instead of last feed, the kept packet, opened before the flood, would be the first
            // to go.
            feed(assembler, keptFragments, {1 + (id - 100) / 10}, now);
        }
        peakBytes = std::max(peakBytes, assembler.bytesHeld());
        peakEntries = std::max(peakEntries, assembler.entryCount());
    }
    EXPECT_LE(peakBytes, fragmentAssemblerBytesMax);
    EXPECT_LE(peakEntries, fragmentAssemblerEntriesMax);

    // Fragments 0 to 30 are in by now, so the 235 left can complete the packet only if its entry
    // was never evicted.
    std::vector<std::size_t> rest(keptFragments.size() - 31);
    std::iota(rest.begin(), rest.end(), 31);
    const auto done = feed(assembler, keptFragments, rest, now);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_TRUE(sameBody(done[0], kept));
}

} // namespace
} // namespace veskar::core
