/*
 * Packs messages into a byte image, unpacks them again and writes the image to disk. The image is
 * a four-byte magic, then for each message a checksum, the stored time, the packet length and the
 * packet, and last a zero u32. A damaged entry is counted as skipped while intact ones around it
 * survive. The write tests pass a callback that makes a chosen step fail, to show that the old
 * file stays whole until the rename.
 */
#include "messaging/message_bodies.h"
#include "messaging/store_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

namespace veskar::messaging {
namespace {

// Subject and text are written one after the other as terminated strings from subjectOffset, so a
// reader has to take them in that order.
StoredMessage message(std::string_view recipient, std::string_view text, std::uint32_t storedTime)
{
    const std::string_view subject = "subject";
    core::LargePacket packet(core::PacketType::DelayedMessageStore,
                             delayedMessage::fixedBodyBytes + subject.size() + text.size());
    core::BodyWriter body(packet.bytes());
    body.textField(delayedMessage::senderNickOffset, "ann");
    body.textField(delayedMessage::recipientNickOffset, recipient);
    platform::ByteWriter run = body.writerAt(delayedMessage::subjectOffset);
    run.cString(subject);
    run.cString(text);
    return StoredMessage{std::move(packet), storedTime};
}

std::string recipientOf(const StoredMessage& stored)
{
    return core::BodyReader(stored.packet.bytes()).textField(delayedMessage::recipientNickOffset);
}

TEST(StoreFile, LayoutAndRoundTrip)
{
    // The number becomes three lower-case hex digits: 25 is 0x19, so "019".
    EXPECT_EQ(storeFileName(25), "VskDelMsg.019");
    EXPECT_EQ(storeFileName(255), "VskDelMsg.0ff");

    const std::vector<StoredMessage> messages = {message("bob", "hello", 1700000000),
                                                 message("cy", std::string(900, 'x'), 1700000100)};
    const std::vector<std::uint8_t> bytes = encodeStore(messages);
    const std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + 4);
    EXPECT_EQ(head, (std::vector<std::uint8_t>{'V', 'D', 'M', 0x01}));
    platform::ByteReader in(bytes);
    in.skip(4);
    const auto held = messages[0].packet.bytes();
    // The checksum covers the packet from byte 28 on, not the bytes before it.
    EXPECT_EQ(in.u32(), core::largePacketChecksum(held.subspan(28)));
    EXPECT_EQ(in.u32(), 1700000000u);
    EXPECT_EQ(in.u32(), held.size());
    EXPECT_EQ(in.u32At(bytes.size() - 4), 0u) << "terminator";
    // Magic, two entry heads of three u32 each, both packets and the terminator, with no padding
    // between them.
    EXPECT_EQ(bytes.size(), 4 + 2 * 12 + held.size() + messages[1].packet.bytes().size() + 4);

    const DecodedStore decoded = decodeStore(bytes);
    ASSERT_TRUE(decoded.magicOk);
    ASSERT_EQ(decoded.messages.size(), 2u);
    EXPECT_EQ(decoded.skipped, 0u);
    EXPECT_EQ(recipientOf(decoded.messages[1]), "cy");
    platform::ByteReader run =
        core::BodyReader(decoded.messages[1].packet.bytes()).readerAt(delayedMessage::subjectOffset);
    EXPECT_EQ(run.cString(), "subject");
    EXPECT_EQ(run.cString(), std::string(900, 'x'));
    EXPECT_EQ(decoded.messages[1].storedTime, 1700000100u);
    // Read back and written again, a packet does not grow.
    const std::vector<std::uint8_t> rewritten = encodeStore(decoded.messages);
    EXPECT_LE(rewritten.size(), bytes.size());
    // The first rewrite may come out shorter, but from then on the bytes are stable.
    EXPECT_EQ(encodeStore(decodeStore(rewritten).messages), rewritten);
}

TEST(StoreFile, DamageCostsOnlyTheEntryItHits)
{
    const std::vector<StoredMessage> messages = {message("bob", "one", 1), message("cy", "two", 2),
                                                 message("dan", "three", 3)};
    const std::vector<std::uint8_t> good = encodeStore(messages);
    // Byte 40 of the second packet: 4 for the magic, 12 for the first head, the first packet, then
    // 12 for the second head. Being past byte 28, it falls under the checksum.
    const std::size_t secondBody = 4 + 12 + messages[0].packet.bytes().size() + 12 + 40;

    std::vector<std::uint8_t> flipped = good;
    flipped[secondBody] ^= 0x5A;
    DecodedStore decoded = decodeStore(flipped);
    ASSERT_EQ(decoded.messages.size(), 2u);
    EXPECT_EQ(decoded.skipped, 1u);
    EXPECT_EQ(recipientOf(decoded.messages[0]), "bob");
    EXPECT_EQ(recipientOf(decoded.messages[1]), "dan");

    // A file cut short keeps the entries before the cut.
    const std::vector<std::uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(secondBody));
    // The cut leaves 40 bytes of the second packet, fewer than its head announces, so just the
    // first message remains.
    EXPECT_EQ(decodeStore(cut).messages.size(), 1u);

    // A length too short for a packet is skipped like a wrong checksum.
    platform::ByteBuffer tiny;
    tiny.bytes(storeFile::magic);
    // Head of the bad entry: checksum, stored time 5, length 3. The checksum is not zero because a
    // zero u32 in that place ends the list.
    tiny.u32(0xFFFFFFFF);
    tiny.u32(5);
    tiny.u32(3);
    tiny.zeros(3);
    // Without its magic the good image still has three entries and the terminator; the decoder
    // reaches them by stepping over the bad entry's three bytes.
    tiny.bytes(std::span(good).subspan(4));
    decoded = decodeStore(tiny.data());
    EXPECT_EQ(decoded.skipped, 1u);
    EXPECT_EQ(decoded.messages.size(), 3u);

    std::vector<std::uint8_t> wrongMagic = good;
    wrongMagic[0] = 'X';
    EXPECT_FALSE(decodeStore(wrongMagic).magicOk);
    EXPECT_TRUE(decodeStore(wrongMagic).messages.empty());
    // Input shorter than the magic is refused in the same way as a wrong one.
    EXPECT_FALSE(decodeStore(std::vector<std::uint8_t>{'V', 'D', 'M'}).magicOk);
}

// Gives each test an empty folder of its own and a path in it. The file itself is not created, so
// each test decides what was there before.
class StoreFileWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/veskar-store-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/" + storeFileName(5);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::vector<std::uint8_t> contents() const
    {
        // A plain stream is used instead of readStoreFile, so the bytes written are checked apart
        // from the code under test.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::size_t filesInFolder() const
    {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                      std::filesystem::directory_iterator()));
    }

    std::string folder;
    std::string path;
};

TEST_F(StoreFileWrite, AFailureAtAnyStepLeavesTheOldFileWhole)
{
    const std::vector<std::uint8_t> before = encodeStore({message("bob", "old", 1)});
    const std::vector<std::uint8_t> after = encodeStore({message("cy", "new", 2), message("dan", "new", 3)});
    // The old file must exist first, or the loop below would have nothing to find unchanged.
    ASSERT_TRUE(writeStoreFile(path, before));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the hidden attribute: owner only";

    const WriteStep failing[] = {WriteStep::CreateTemp, WriteStep::Write, WriteStep::Sync, WriteStep::Close,
                                 WriteStep::Rename};
    for (const WriteStep step : failing) {
        // The callback returns true at the step that is to fail. Each round can start from the
        // same old file because the round before left it as it was.
        EXPECT_FALSE(writeStoreFile(path, after, [step](WriteStep now) { return now == step; }))
            << static_cast<int>(step);
        EXPECT_EQ(contents(), before) << static_cast<int>(step);
        EXPECT_EQ(filesInFolder(), 1u) << "no temporary file is left behind";
    }
    // Once renamed the new file is complete, even when the folder cannot be synced.
    EXPECT_TRUE(writeStoreFile(path, after, [](WriteStep now) { return now == WriteStep::SyncFolder; }));
    EXPECT_EQ(contents(), after);
    EXPECT_EQ(readStoreFile(path), after);
    EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(StoreFileWrite, MissingFolderIsMadeAndAMissingFileReadsAsNothing)
{
    const std::string nested = folder + "/share/veskar/" + storeFileName(9);
    EXPECT_FALSE(readStoreFile(nested));
    // An empty list still makes a file, 8 bytes of magic and terminator. Two folder levels are
    // missing and both have to be created.
    ASSERT_TRUE(writeStoreFile(nested, encodeStore({})));
    EXPECT_EQ(decodeStore(*readStoreFile(nested)).messages.size(), 0u);
}

} // namespace
} // namespace veskar::messaging
