/*
 * Runs transfers between simulated instances and compares the files on disk, the lines and boxes
 * shown to both sides, and the progress windows. A fetch begins with requestFile and an offer with
 * offerFile, and the clock must then advance before data arrives. Several tests step in midway:
 * they run the world until the receiver has a window or has stored something, then stop it, shrink
 * the source, block the sender or add faults. window() is null on a side without a progress
 * window, so the conditions test it before asking for the offset.
 */
#include "core/packet_body.h"
#include "core/presence.h"
#include "files/file_packets.h"
#include "files/partial_file.h"
#include "files_fixture.h"

namespace veskar::files::testing {
namespace {

TEST_F(FilesFixture, FetchedFilesOfEverySizeArriveWhole)
{
    // Empty, one byte, exactly one block, one byte over, several blocks.
    const std::size_t sizes[] = {0, 1, 384, 385, 5000};
    // With blocks of 384 bytes, 385 leaves a single byte for a second block, and 5000 makes
    // thirteen full blocks and a last one of 8 bytes. The empty file must also be created and
    // reported as completed.
    for (std::size_t size : sizes) {
        const std::string name = "f" + std::to_string(size) + ".bin";
        write(guests(*ann) / "Docs" / name, pattern(size));
        // The folder is written as "Docs" but asked for as "docs" with a backslash, so the lookup
        // must ignore case and accept that separator.
        bob->files.requestFile(bob->user("ann"), "docs\\" + name, "");
        world.advance(3000);
        EXPECT_EQ(read(downloads(*bob) / name), pattern(size)) << size;
        EXPECT_TRUE(bob->saw("File transfer completed: " + name)) << size;
        EXPECT_TRUE(bob->saw("Receiving file " + name));
        EXPECT_TRUE(ann->saw("Sending file " + name));
        EXPECT_EQ(ann->count("File transfer completed: " + name), 1u) << "the sender is told once";
    }
    EXPECT_TRUE(partials(downloads(*bob)).empty());
    EXPECT_EQ(bob->window(), nullptr);
    EXPECT_EQ(ann->window(), nullptr) << "the sender closes when the receiver says it finished";
    // The question about keeping a partial file belongs to broken transfers and must not appear
    // after whole ones.
    EXPECT_TRUE(bob->frontend.keepQuestions.empty());
}

TEST_F(FilesFixture, OfferedFileArrivesAndNumbersItsNameBesideEarlierOnes)
{
    const fs::path local = base / "bob-files" / "report.txt";
    write(local, pattern(2000));
    // With report.txt and report(1).txt taken, the first free name is report(2).txt. Neither
    // earlier file may be overwritten.
    write(downloads(*ann) / "report.txt", "first");
    write(downloads(*ann) / "report(1).txt", "second");
    bob->files.offerFile(bob->user("ann"), local.string(), "", nullptr);
    world.advance(3000);
    EXPECT_EQ(read(downloads(*ann) / "report(2).txt"), pattern(2000));
    EXPECT_EQ(read(downloads(*ann) / "report.txt"), "first");
    // The notice uses the name the file was offered under, not the numbered one it was stored as.
    EXPECT_TRUE(ann->saw("File transfer completed: report.txt"));
    EXPECT_TRUE(bob->saw("File transfer completed: report.txt")) << "and so is the sender";
}

TEST_F(FilesFixture, OfferOfMissingFileOrFolderSaysNoSuchFile)
{
    bob->files.offerFile(bob->user("ann"), (base / "nothing.txt").string(), "", nullptr);
    // This path exists but is a folder, and it must get the same answer as the missing file.
    bob->files.offerFile(bob->user("ann"), base.string(), "", nullptr);
    world.advance(1000);
    // Exactly two, one line for each offer.
    EXPECT_EQ(std::count_if(bob->frontend.lines.begin(), bob->frontend.lines.end(),
                            [](const auto& line) { return line.text == "No such file"; }),
              2);
    // Both offers end on bob's side, so ann never gets a progress window.
    EXPECT_TRUE(ann->frontend.progress.empty());
}

TEST_F(FilesFixture, SourceThatShrinksUnderwayStopsTheSenderWithTheSourceError)
{
    const fs::path source = guests(*ann) / "shrinks.bin";
    write(source, pattern(300000));
    bob->files.requestFile(bob->user("ann"), "shrinks.bin", "");
    // Waits for the first stored bytes, so the source shrinks during the transfer and not before
    // it.
    ASSERT_TRUE(
        world.runUntil([&] { return bob->window() && bob->window()->transfer().offset() > 0; }, 60000));
    // Only 1000 of the 300000 bytes remain, so the blocks still to be sent lie past the end of the
    // file.
    fs::resize_file(source, 1000);
    world.advance(60000);
    EXPECT_EQ(ann->frontend.boxes,
              std::vector<std::string>{"shrinks.bin: Source file error. Unable to open file"});
    EXPECT_EQ(ann->window(), nullptr);
    EXPECT_FALSE(fs::exists(downloads(*bob) / "shrinks.bin")) << "nothing short is passed off as the file";
}

// A megabyte through a faulty segment: every lost FileGet or FileSend is repaired by the
// receiver's retry, every duplicate is left unwritten.
void sendMegabyteThrough(FilesFixture& f, const sim::SegmentFaults& faults)
{
    FilesFixture::write(FilesFixture::guests(*f.ann) / "big.bin", FilesFixture::pattern(1 << 20, 3));
    f.bob->files.requestFile(f.bob->user("ann"), "big.bin", "");
    ASSERT_TRUE(f.world.runUntil([&] { return f.bob->window() != nullptr; }, 20000));
    // The faults start once the receiver's window is open, so the request that begins the transfer
    // cannot be lost, only the traffic after it.
    f.world.setSegmentFaults(f.lan, faults);
    const fs::path target = FilesFixture::downloads(*f.bob) / "big.bin";
    // Unfinished data is kept under a partial file's name, so the appearance of big.bin marks the
    // end. The limit is six hours of simulated time.
    ASSERT_TRUE(f.world.runUntil([&] { return fs::exists(target); }, 6ull * 3600 * 1000))
        << (f.bob->window() ? f.bob->window()->transfer().offset() : 0u) << " bytes stored";
    EXPECT_EQ(FilesFixture::read(target), FilesFixture::pattern(1 << 20, 3));
    EXPECT_TRUE(FilesFixture::partials(FilesFixture::downloads(*f.bob)).empty());
    // The receiver's word that it has finished may itself be lost. The sender then closes only
    // when its linger time runs out, so that whole time plus two seconds is allowed.
    f.world.advance(Transfer::lingerTicks * ProgressModel::rateTickMs + 2000);
    EXPECT_EQ(f.ann->window(), nullptr) << "the sender does not linger for ever";
}

TEST_F(FilesFixture, MegabyteArrivesByteIdenticalThroughLoss)
{
    sim::SegmentFaults faults;
    // One in five is lost, requests for blocks as well as the blocks themselves.
    faults.lossProbability = 0.2;
    sendMegabyteThrough(*this, faults);
}

TEST_F(FilesFixture, MegabyteArrivesByteIdenticalThroughDuplication)
{
    sim::SegmentFaults faults;
    // Nothing is lost here, so this shows that a block arriving twice is not stored twice.
    faults.duplicateProbability = 0.2;
    sendMegabyteThrough(*this, faults);
}

// Each lost block costs two idle rate ticks, so this runs for hours of LAN time: long enough for
// three or four keep-alives in a row to go missing while the blocks keep both users known.
TEST_F(FilesFixture, MegabyteArrivesByteIdenticalThroughLossAndDuplication)
{
    sim::SegmentFaults faults;
    // Together the two faults also hit the repairs: the retry for a lost block can be lost or
    // doubled in its turn.
    faults.lossProbability = 0.2;
    faults.duplicateProbability = 0.2;
    sendMegabyteThrough(*this, faults);
}

TEST_F(FilesFixture, StoppedReceptionKeepsItsPartialFileAndResumesAfterTheLastStoredByte)
{
    const std::string data = pattern(100000);
    write(guests(*ann) / "resume.bin", data);
    bob->files.requestFile(bob->user("ann"), "resume.bin", "");
    ASSERT_TRUE(
        world.runUntil([&] { return bob->window() && bob->window()->transfer().offset() > 20000; }, 60000));
    // Read before stop(), because the window is gone afterwards. The resumed transfer has to start
    // at exactly this offset.
    const std::uint32_t stored = bob->window()->transfer().offset();
    bob->window()->stop();
    world.advance(1000);
    EXPECT_EQ(bob->window(), nullptr);
    EXPECT_EQ(ann->window(), nullptr) << "the stop notice closed the sender";
    ASSERT_EQ(
        bob->frontend.keepQuestions,
        std::vector<std::string>{"resume.bin: File was not completely received. Do you want to keep target "
                                 "file for later resume?"});
    // One partial file remains, and it is what the second request picks up.
    ASSERT_EQ(partials(downloads(*bob)).size(), 1u);

    // The same plain request as before: nothing in it asks for a resume, the partial file is found
    // by itself.
    bob->files.requestFile(bob->user("ann"), "resume.bin", "");
    world.advance(5000);
    // One entry is added for each window opened: index 0 is the first fetch and index 1 the
    // resumed one.
    ASSERT_EQ(bob->frontend.openedAtOffset.size(), 2u);
    EXPECT_EQ(bob->frontend.openedAtOffset[1], stored)
        << "the first FileGet asks for the byte after the last stored";
    // Compares all 100000 bytes, so a gap or a repeated block where the two parts join would show.
    EXPECT_EQ(read(downloads(*bob) / "resume.bin"), data);
    EXPECT_TRUE(partials(downloads(*bob)).empty());
}

// A peer cannot plant a partial file: a received file never takes the name of one (or of another
// file of the program's own), so a later fetch of the real file does not "resume" into the
// planted bytes.
TEST_F(FilesFixture, AReceivedFileNeverPassesForAPartialFileOfOurs)
{
    const std::string data = pattern(5000);
    write(guests(*ann) / "report.txt", data);
    std::unique_ptr<Instance> eve = make("eve", 3);
    // eve has to be in port 30 with the others before she can find bob there and offer him files.
    eve->core.presence().openPort(*eve->core.lan(), 30);
    world.advance(1000);

    // A header that names ann's report.txt, and as many bytes of eve's as the file has.
    const PartialHeader planted{.fileSize = static_cast<std::uint32_t>(data.size()),
                                .fileName = "report.txt",
                                .folder = guests(*ann).string(),
                                .peerNick = "ann",
                                .peerWorkstation = "PC1",
                                .portNumber = 30,
                                .networkName = "LAN"};
    const std::vector<std::uint8_t> header = *planted.encode();
    // The first two have the form of a partial file's name, in different case; the other two are
    // further names the program keeps for itself.
    const std::string names[] = {"file500.Veskar", "FILE501.VESKAR", "VskDelMsg.01e", "veskar.uab"};
    for (const std::string& name : names) {
        // The header is followed by as many E bytes as the real file has, so a resume into this
        // file would show up in the final comparison.
        write(guests(*eve) / name, std::string(header.begin(), header.end()) + std::string(data.size(), 'E'));
        eve->files.offerFile(eve->user("bob"), (guests(*eve) / name).string(), "", nullptr);
        world.advance(3000);
        // The file is still accepted, but an underscore is added to its name, as in
        // "file500.Veskar_", which takes it out of the reserved names.
        EXPECT_TRUE(fs::exists(downloads(*bob) / (name + "_"))) << name;
        EXPECT_FALSE(fs::exists(downloads(*bob) / name)) << name;
    }
    EXPECT_TRUE(partials(downloads(*bob)).empty());

    bob->files.requestFile(bob->user("ann"), "report.txt", "");
    world.advance(5000);
    // The four offers each opened a window on bob's side and the fetch opens the fifth, so back()
    // is the fetch of the real file.
    ASSERT_EQ(bob->frontend.openedAtOffset.size(), std::size(names) + 1);
    EXPECT_EQ(bob->frontend.openedAtOffset.back(), 0u) << "nothing of eve's is taken for a resume";
    EXPECT_EQ(read(downloads(*bob) / "report.txt"), data);
}

TEST_F(FilesFixture, AnsweringNoToTheQuestionDeletesThePartialFile)
{
    write(guests(*ann) / "gone.bin", pattern(50000));
    // Set before the transfer is stopped, since the question is answered at that moment.
    bob->frontend.keepPartial = false;
    bob->files.requestFile(bob->user("ann"), "gone.bin", "");
    ASSERT_TRUE(
        world.runUntil([&] { return bob->window() && bob->window()->transfer().offset() > 0; }, 60000));
    bob->window()->stop();
    world.advance(1000);
    EXPECT_EQ(bob->frontend.keepQuestions.size(), 1u);
    EXPECT_TRUE(partials(downloads(*bob)).empty());
    // The target name must stay unused as well; deleting the partial file may not leave an
    // incomplete gone.bin behind.
    EXPECT_FALSE(fs::exists(downloads(*bob) / "gone.bin"));
}

TEST_F(FilesFixture, ProgressWindowShowsPeerAndTexts)
{
    write(guests(*ann) / "slow.bin", pattern(10000));
    bob->files.requestFile(bob->user("ann"), "slow.bin", "");
    ASSERT_TRUE(world.runUntil([&] { return bob->window() != nullptr; }, 20000));
    // Blocked as soon as the window opens, so the offset stays at 0 and the texts below can be
    // predicted.
    world.setUdpSendBlocked(ann->host, true); // nothing more comes back
    ProgressModel* window = bob->window();
    EXPECT_EQ(window->caption(), "slow.bin");
    EXPECT_EQ(window->peerLabel(), "From:");
    // rfind with position 0 tests only the start of the text, because what follows "ann # " is not
    // fixed here.
    EXPECT_EQ(window->peerText().rfind("ann # ", 0), 0u) << window->peerText();
    EXPECT_EQ(window->rateText(), "?");
    EXPECT_EQ(window->timeLeftText(), "?");
    EXPECT_EQ(ann->window()->peerLabel(), "To:");
    // Just past the first rate tick. Until then the rate is unknown and shown as "?"; afterwards
    // it is a measured 0 bytes/s, which still gives no time left.
    world.advance(ProgressModel::rateTickMs + 10);
    EXPECT_EQ(window->rateText(), "0 bytes/s");
    EXPECT_EQ(window->timeLeftText(), "?");
    // Sizes are shown in thousands, so 10000 bytes read as 10.0 kB.
    EXPECT_EQ(window->progressText(), "0 bytes of 10.0 kB (0%)");
}

TEST_F(FilesFixture, ForgedAndOverrunningPacketsAreIgnored)
{
    write(guests(*ann) / "x.bin", pattern(1000));
    bob->files.requestFile(bob->user("ann"), "x.bin", "");
    ASSERT_TRUE(world.runUntil([&] { return bob->window() != nullptr; }, 20000));
    world.setUdpSendBlocked(ann->host, true); // the sender's answers stop for a while
    // Refers into the window, so it may be used only while that window stays open.
    Transfer& receiver = bob->window()->transfer();
    core::Port& port = bob->port();
    const core::UserId annId = bob->user("ann").id;
    // Stamps a packet with the sender it should seem to come from. The packets are then handed
    // straight to bob's handlers, so the blocked network does not matter.
    auto from = [&](core::Packet packet, core::UserId sender) {
        packet.setSenderAddress(sender.address);
        packet.setSenderSlot(sender.slot);
        return packet;
    };
    // A full block of a fixed byte. If one were stored, the offset would move and the file would
    // differ at the end.
    const std::vector<std::uint8_t> block(fileChunkBytesMax, 0xEE);
    const std::uint32_t before = receiver.offset();
    // Overruns the file, comes from another user, names an unknown handle, claims 385 bytes.
    bob->files.onFileSend(
        port, from(makeFileSend({}, receiver.peerHandle(), receiver.handle(), 900, block), annId));
    // This and the packets below use the offset the receiver is waiting for, so the offset gives
    // no reason to refuse them.
    bob->files.onFileSend(port, from(makeFileSend({}, 1, receiver.handle(), before, block),
                                     core::UserId{platform::Ipv4Address::fromOctets(10, 0, 0, 9), 1}));
    bob->files.onFileSend(port, from(makeFileSend({}, 1, receiver.handle() + 1, before, block), annId));
    core::Packet tooLong = makeFileSend({}, 1, receiver.handle(), before, block);
    // Only the length field changes: the packet still carries 384 bytes but claims 385.
    core::BodyWriter(tooLong).u32(FileSendFields::lengthOffset, fileChunkBytesMax + 1);
    bob->files.onFileSend(port, from(tooLong, annId));
    // bob is only receiving, so there is no file of his that this request for data could belong
    // to.
    bob->files.onFileGet(port, from(makeFileGet({}, {1, 12345, 0}), annId));
    EXPECT_EQ(receiver.offset(), before);
    world.setUdpSendBlocked(ann->host, false);
    world.advance(20000);
    EXPECT_EQ(read(downloads(*bob) / "x.bin"), pattern(1000)) << "the retry picks the transfer up again";
}

} // namespace
} // namespace veskar::files::testing
