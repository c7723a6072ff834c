// Transfers pulled through a window of FileGets: through faults, against a sender that does no
// more than the protocol asks of it, and with a peer that goes quiet.
#include "core/dispatcher.h"
#include "core/packet_body.h"
#include "files/file_packets.h"
#include "files/transfer_texts.h"
#include "files_fixture.h"

#include <algorithm>

namespace veskar::files::testing {
namespace {

// A sender exactly as the protocol describes it, standing in for ann's file service: each
// FileGet is answered by itself from the file's bytes, and once the last block has been served
// it is gone, answering nothing more (no lingering for a lost last block).
struct MinimalSender {
    MinimalSender(Instance& owner, std::string name, std::string bytes)
        : owner(owner), name(std::move(name)), bytes(std::move(bytes))
    {
        owner.core.dispatcher().replace(
            core::PacketType::FileGet, core::HandleWhen::ActiveOnly,
            [this](core::Port& port, const core::Packet& packet) { onGet(port, packet); });
    }
    // Copies of questions still on their way find nobody.
    ~MinimalSender()
    {
        owner.core.dispatcher().replace(core::PacketType::FileGet, core::HandleWhen::ActiveOnly, {});
    }
    MinimalSender(const MinimalSender&) = delete;
    MinimalSender& operator=(const MinimalSender&) = delete;

    void onGet(core::Port& port, const core::Packet& packet)
    {
        const FileGetFields get = readFileGet(packet);
        // It serves the transfer that ann's grant made for this file, and nothing else (a late copy
        // of an earlier transfer's stop notice, say).
        if (handle == 0) {
            for (const ProgressModel* window : owner.frontend.progress) {
                if (window->transfer().handle() == get.senderHandle &&
                    window->transfer().fileName() == name) {
                    handle = get.senderHandle;
                }
            }
        }
        if (handle == 0 || get.senderHandle != handle) {
            return;
        }
        if (closed) {
            ++questionsAfterClosing;
            return;
        }
        if (get.offset == stopOffset) {
            closed = true;
            return;
        }
        ++questions;
        const auto size = static_cast<std::uint32_t>(bytes.size());
        const std::uint32_t from = std::min(get.offset, size);
        const std::uint32_t count = std::min<std::uint32_t>(fileChunkBytesMax, size - from);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data()) + from;
        if (from + count == size && onLastQuestion) {
            onLastQuestion(from);
        }
        core::Packet answer = makeFileSend(core::senderOf(packet), get.senderHandle, get.receiverHandle, from,
                                           std::span<const std::uint8_t>(data, count));
        port.link()->send(answer);
        closed = from + count == size;
    }

    Instance& owner;
    std::string name;
    std::string bytes;
    std::uint32_t handle = 0;
    bool closed = false;
    std::size_t questions = 0;
    std::size_t questionsAfterClosing = 0;
    std::function<void(std::uint32_t offset)> onLastQuestion;
};

struct PipelineFixture : FilesFixture {
    // bob fetches name from ann and runs until it is saved; returns the highest number of FileGets
    // the reception ever had outstanding. Faults stop once the reception reaches the last block
    // when calmAtTheEnd is set: a sender that closes after serving it cannot repeat it.
    std::size_t fetch(const std::string& name, const std::string& bytes, const sim::SegmentFaults& faults,
                      bool calmAtTheEnd = false)
    {
        bob->files.requestFile(bob->user("ann"), name, "");
        EXPECT_TRUE(world.runUntil([&] { return bob->window() != nullptr; }, 20000));
        world.setSegmentFaults(lan, faults);
        std::size_t peak = 0;
        const fs::path target = downloads(*bob) / name;
        const bool saved = world.runUntil(
            [&] {
                if (ProgressModel* window = bob->window(); window && window->transfer().pull()) {
                    const Transfer& transfer = window->transfer();
                    peak = std::max(peak, transfer.pull()->outstandingPeak());
                    if (calmAtTheEnd &&
                        std::uint64_t{transfer.offset()} + fileChunkBytesMax >= bytes.size()) {
                        world.setSegmentFaults(lan, {});
                    }
                }
                return fs::exists(target) && !bob->window();
            },
            600000);
        world.setSegmentFaults(lan, {});
        EXPECT_TRUE(saved) << (bob->window() ? bob->window()->transfer().offset() : 0u) << " bytes stored";
        EXPECT_TRUE(read(target) == bytes) << "the file arrived altered";
        EXPECT_TRUE(partials(downloads(*bob)).empty());
        return peak;
    }

    static sim::SegmentFaults chaos()
    {
        sim::SegmentFaults faults;
        faults.lossProbability = 0.1;
        faults.duplicateProbability = 0.1;
        faults.reorderProbability = 0.2;
        faults.reorderDelayMsMax = 5;
        return faults;
    }
};

TEST_F(PipelineFixture, FetchThroughLossDuplicationAndReorderingKeepsTheWindowWithinItsCap)
{
    const std::string bytes = pattern(600000, 5);
    write(guests(*ann) / "chaos.bin", bytes);
    const std::size_t peak = fetch("chaos.bin", bytes, chaos());
    EXPECT_GT(peak, 2u) << "the window opened up";
    EXPECT_LE(peak, PullWindow::windowMax);
}

TEST_F(PipelineFixture, CleanFetchOpensTheWindowToItsCapAndAsksNothingTwice)
{
    const std::string bytes = pattern(300000, 6);
    write(guests(*ann) / "clean.bin", bytes);
    MinimalSender sender(*ann, "clean.bin", bytes);
    const std::size_t peak = fetch("clean.bin", bytes, {});
    EXPECT_EQ(peak, PullWindow::windowMax);
    EXPECT_EQ(sender.questions, (bytes.size() + fileChunkBytesMax - 1) / fileChunkBytesMax);
    EXPECT_EQ(sender.questionsAfterClosing, 0u) << "the last block was asked for last";
}

TEST_F(PipelineFixture, MinimalSenderServesAFetchThroughFaults)
{
    for (unsigned round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string name = "minimal" + std::to_string(round) + ".bin";
        const std::string bytes = pattern(200000 + round * 1001, round);
        write(guests(*ann) / name, bytes);
        MinimalSender sender(*ann, name, bytes);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> lastAsked; // (offset, bytes stored then)
        sender.onLastQuestion = [&](std::uint32_t offset) {
            lastAsked.emplace_back(offset, bob->window() ? bob->window()->transfer().offset() : 0u);
        };
        fetch(name, bytes, chaos(), true);
        ASSERT_FALSE(lastAsked.empty());
        for (const auto& [offset, stored] : lastAsked) {
            EXPECT_EQ(stored, offset) << "asked for the last block before every earlier one had arrived";
        }
        EXPECT_TRUE(sender.closed);
    }
}

TEST_F(PipelineFixture, ReceiverThatDiesSilentlyIsGivenUpAfterAMinuteWithAWord)
{
    write(guests(*ann) / "big.bin", pattern(20 << 20));
    bob->files.requestFile(bob->user("ann"), "big.bin", "");
    ASSERT_TRUE(world.runUntil(
        [&] { return bob->window() && bob->window()->transfer().offset() > (1u << 20); }, 60000));
    // bob's machine stops without a word: not even its Bye gets out.
    world.setUdpSendBlocked(bob->host, true);
    bob.reset();
    const std::string said = "big.bin: the receiver stopped answering";
    world.advance(Transfer::receiverSilenceMsMax - 2000);
    EXPECT_NE(ann->window(), nullptr);
    EXPECT_FALSE(ann->saw(said));
    world.advance(4000);
    EXPECT_TRUE(ann->saw(said));
    EXPECT_EQ(ann->window(), nullptr);
    EXPECT_NE(ann->port().findUserByNick("bob"), nullptr)
        << "bob still counts as present: only the transfer gave up";
}

TEST_F(PipelineFixture, SenderThatGoesQuietLeavesThePartialFileForAResumeThatSaysWhereItResumes)
{
    const std::string bytes = pattern(6 << 20, 9);
    write(guests(*ann) / "big.bin", bytes);
    bob->files.requestFile(bob->user("ann"), "big.bin", "");
    ASSERT_TRUE(world.runUntil(
        [&] { return bob->window() && bob->window()->transfer().offset() > (1u << 20); }, 60000));
    world.setUdpSendBlocked(ann->host, true);
    std::uint32_t stored = 0;
    world.runUntil(
        [&] {
            if (bob->window()) {
                stored = bob->window()->transfer().offset();
            }
            return bob->window() == nullptr;
        },
        PullWindow::silenceMsMax + 10000);
    ASSERT_EQ(bob->window(), nullptr);
    const std::string percent =
        std::to_string(progressPercent(stored, static_cast<std::uint32_t>(bytes.size())));
    EXPECT_TRUE(bob->saw("big.bin: the sender stopped answering. The partial file is kept for resume at " +
                         percent + " %"));
    EXPECT_TRUE(bob->frontend.keepQuestions.empty()) << "kept without asking";
    ASSERT_EQ(partials(downloads(*bob)).size(), 1u);
    EXPECT_EQ(fs::file_size(downloads(*bob) / partials(downloads(*bob))[0]) > stored, true);

    world.setUdpSendBlocked(ann->host, false);
    world.advance(1000);
    bob->files.requestFile(bob->user("ann"), "big.bin", "");
    ASSERT_TRUE(world.runUntil([&] { return fs::exists(downloads(*bob) / "big.bin"); }, 600000));
    EXPECT_TRUE(bob->saw("Receiving file big.bin, resuming at " + percent + " %"));
    EXPECT_TRUE(read(downloads(*bob) / "big.bin") == bytes) << "the resumed file arrived altered";
}

} // namespace
} // namespace veskar::files::testing
