/*
 * Drives the receiving side of a file transfer that asks for blocks by offset and keeps several
 * questions out at once. take returns the offsets to ask for now, onBlock accepts an answer and
 * holds it, and drain writes what has become contiguous; nextDeadlineMs tells when take is due
 * again if no answer comes. RetryPacer turns measured round trips into that wait. The tests pass
 * in the time themselves, so nothing sleeps, first step by step and then with whole files through
 * a simulated bad channel.
 */
#include "files/pull_pipeline.h"
#include "files/retry_pacer.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace veskar::files {
namespace {

constexpr std::uint32_t block = 384;

// ---------------------------------------------------------------- the pacer

TEST(RetryPacerTest, WaitsASecondBeforeAnythingWasMeasured)
{
    RetryPacer pacer;
    EXPECT_EQ(pacer.timeoutMs(), RetryPacer::initialTimeoutMs);
}

TEST(RetryPacerTest, FastRoundTripsGiveTheShortestWait)
{
    RetryPacer pacer;
    for (int i = 0; i < 20; ++i) {
        // Twenty samples give the variation time to fade as well, since the wait is built from
        // both.
        pacer.sample(0);
    }
    EXPECT_EQ(pacer.timeoutMs(), RetryPacer::timeoutMsMin);
}

TEST(RetryPacerTest, WaitFollowsTheRoundTripAndItsVariation)
{
    RetryPacer pacer;
    pacer.sample(100); // smoothed 100, variation 50: 100 + 4 * 50
    EXPECT_EQ(pacer.timeoutMs(), 300u);
    // Equal samples let the variation shrink towards zero. With the smoothed value near 100, a
    // wait under 110 means that four times the variation is below about 10.
    for (int i = 0; i < 100; ++i) {
        pacer.sample(100);
    }
    EXPECT_NEAR(pacer.smoothedMs(), 100.0, 0.5);
    EXPECT_LT(pacer.timeoutMs(), 110u);
}

TEST(RetryPacerTest, SlowRoundTripsAreCappedAtTheTick)
{
    RetryPacer pacer;
    // By the sum above, a first sample of 5000 would give 5000 + 4 * 2500 = 15000, so the cap
    // decides.
    pacer.sample(5000);
    EXPECT_EQ(pacer.timeoutMs(), RetryPacer::timeoutMsMax);
}

TEST(RetryPacerTest, EachRepeatDoublesTheWaitUpToTwoTicks)
{
    RetryPacer pacer;
    for (int i = 0; i < 20; ++i) {
        pacer.sample(0);
    }
    // Starts at the shortest wait and doubles: eight repeats give 10 * 256 = 2560. The ninth would
    // give 5120 and is cut to 4000, where the wait stays.
    const std::vector<std::uint32_t> expected{10, 20, 40, 80, 160, 320, 640, 1280, 2560, 4000, 4000};
    for (std::uint32_t repeats = 0; repeats < expected.size(); ++repeats) {
        EXPECT_EQ(pacer.timeoutMs(repeats), expected[repeats]) << repeats;
    }
}

// ---------------------------------------------------------------- the window, step by step

std::vector<std::uint8_t> bytesAt(std::uint32_t offset, std::uint32_t count)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each value depends on the position in the file, so a block written in the wrong place
        // shows. The first term alone repeats every 256 bytes; the division breaks that, as
        // position 0 gives 0 and position 256 gives 1.
        bytes[i] = static_cast<std::uint8_t>((offset + i) * 7 + (offset + i) / 253);
    }
    return bytes;
}

std::vector<std::uint8_t> blockAt(std::uint32_t offset, std::uint32_t size)
{
    // The last block is shorter: with a size of 1162, offset 1152 gives 10 bytes. The offset must
    // not exceed the size, or the unsigned subtraction wraps.
    return bytesAt(offset, std::min(block, size - offset));
}

TEST(PullPipelineTest, AsksForTwoBlocksFirstAndOneMorePerAnswer)
{
    // The arguments are the file's size, the block size, the bytes already stored and the current
    // time in milliseconds.
    PullPipeline pull(100 * block, block, 0, 0);
    EXPECT_EQ(pull.take(0), (std::vector<std::uint32_t>{0, block}));
    EXPECT_TRUE(pull.onBlock(0, blockAt(0, 100 * block), 1));
    // The window grew to three; one question is still out.
    EXPECT_EQ(pull.take(1), (std::vector<std::uint32_t>{2 * block, 3 * block}));
}

TEST(PullPipelineTest, EarlyBlocksWaitInMemoryAndAreWrittenInOrder)
{
    const std::uint32_t size = 10 * block;
    PullPipeline pull(size, block, 0, 0);
    pull.take(0);
    std::vector<std::uint8_t> written;
    auto write = [&](std::span<const std::uint8_t> piece) {
        written.insert(written.end(), piece.begin(), piece.end());
        return true;
    };
    // The second block comes before the first. onBlock accepts it, but drain can write only from
    // the first missing byte on and therefore writes nothing yet.
    EXPECT_TRUE(pull.onBlock(block, blockAt(block, size), 1));
    EXPECT_TRUE(pull.drain(write));
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(pull.heldBlocks(), 1u);
    EXPECT_TRUE(pull.onBlock(0, blockAt(0, size), 2));
    EXPECT_TRUE(pull.drain(write));
    // One answer filled the gap, so a single drain wrote both the new block and the held one.
    EXPECT_EQ(pull.written(), 2 * block);
    EXPECT_EQ(written, bytesAt(0, 2 * block));
}

TEST(PullPipelineTest, DuplicatesAndStaleBlocksAskForNothing)
{
    const std::uint32_t size = 10 * block;
    PullPipeline pull(size, block, 0, 0);
    pull.take(0);
    ASSERT_TRUE(pull.onBlock(0, blockAt(0, size), 1));
    pull.drain([](auto) { return true; });
    pull.take(1);
    EXPECT_FALSE(pull.onBlock(0, blockAt(0, size), 2)) << "already written";
    EXPECT_TRUE(pull.take(2).empty());
    // The block before this one is still missing, so this answer stays held and the repeat below
    // meets a held block, not a written one.
    ASSERT_TRUE(pull.onBlock(2 * block, blockAt(2 * block, size), 3));
    pull.take(3);
    EXPECT_FALSE(pull.onBlock(2 * block, blockAt(2 * block, size), 4)) << "already held";
    EXPECT_TRUE(pull.take(4).empty());
    EXPECT_FALSE(pull.onBlock(block, {}, 5)) << "an empty block in the middle answers nothing";
    EXPECT_TRUE(pull.take(5).empty());
}

TEST(PullPipelineTest, TheLastBlockIsAskedOnlyOnceEveryEarlierByteIsWritten)
{
    // The size is 1162, so questions go to 0, 384 and 768, and the last one to 1152 for the
    // remaining 10 bytes.
    const std::uint32_t size = 3 * block + 10;
    PullPipeline pull(size, block, 0, 0);
    std::vector<std::uint32_t> asked = pull.take(0);
    for (std::uint32_t offset : {0u, block}) {
        pull.onBlock(offset, blockAt(offset, size), 1);
    }
    pull.drain([](auto) { return true; });
    asked = pull.take(1);
    // Two answers have widened the window from two to four and nothing is out, yet 1152 is kept
    // back until the block at 768 is written.
    EXPECT_EQ(asked, std::vector<std::uint32_t>{2 * block});
    pull.onBlock(2 * block, blockAt(2 * block, size), 2);
    EXPECT_TRUE(pull.take(2).empty()) << "block 2 is held, not yet written";
    pull.drain([](auto) { return true; });
    EXPECT_EQ(pull.take(2), std::vector<std::uint32_t>{3 * block});
}

TEST(PullPipelineTest, ACompletePartialFileAsksForTheEndOnce)
{
    // All 1000 bytes are there already, so the only question left is for the end itself. An empty
    // answer is valid at this offset, unlike in the middle of the file.
    PullPipeline pull(1000, block, 1000, 0);
    EXPECT_EQ(pull.take(0), std::vector<std::uint32_t>{1000});
    EXPECT_TRUE(pull.take(1).empty());
    EXPECT_TRUE(pull.onBlock(1000, {}, 2));
    EXPECT_EQ(pull.outstanding(), 0u);
}

TEST(PullPipelineTest, ABlockMissingBehindThreeLaterAnswersIsAskedAgainAndTheWindowHalves)
{
    const std::uint32_t size = 200 * block;
    PullPipeline pull(size, block, 0, 0);
    std::uint64_t now = 0;
    std::uint32_t nextAnswer = 0;
    // Answer everything in order until the window is wide.
    while (pull.window() < 16) {
        pull.take(now);
        pull.onBlock(nextAnswer, blockAt(nextAnswer, size), ++now);
        pull.drain([](auto) { return true; });
        nextAnswer += block;
    }
    pull.take(now);
    const std::uint32_t wide = pull.window();
    // This offset has been asked for and gets no answer; the three blocks behind it do.
    const std::uint32_t lostOffset = nextAnswer;
    std::vector<std::uint32_t> again;
    for (int later = 1; later <= 3; ++later) {
        const std::uint32_t offset = lostOffset + static_cast<std::uint32_t>(later) * block;
        pull.onBlock(offset, blockAt(offset, size), ++now);
        for (std::uint32_t asked : pull.take(now)) {
            // take also returns new offsets beyond the window's old edge, so only repeats of the
            // lost one are collected.
            if (asked == lostOffset) {
                again.push_back(asked);
            }
        }
    }
    EXPECT_EQ(again, std::vector<std::uint32_t>{lostOffset});
    // Halved from what it had grown to meanwhile (one more per answer).
    EXPECT_GE(pull.window(), wide / 2);
    // The window also grows during these answers, so the test gives bounds and not one value.
    EXPECT_LT(pull.window(), wide);
}

TEST(PullPipelineTest, AfterALossTheWindowGrowsByOnePerAnswerAgain)
{
    const std::uint32_t size = 400 * block;
    PullPipeline pull(size, block, 0, 0);
    std::uint64_t now = 0;
    std::uint32_t next = 0;
    // One full step of a healthy transfer: answer, write, ask again. take comes last so that the
    // freed and added places in the window are filled before the next answer.
    auto answerInOrder = [&](std::uint32_t offset) {
        pull.onBlock(offset, blockAt(offset, size), ++now);
        pull.drain([](auto) { return true; });
        pull.take(now);
    };
    pull.take(now);
    while (pull.window() < PullPipeline::windowMax) {
        answerInOrder(next);
        next += block;
    }
    // Block `next` is lost: three later answers show it, the window halves once.
    const std::uint32_t lost = next;
    for (int later = 1; later <= 3; ++later) {
        // No drain is needed here: with the block at lost missing, none of these could be written.
        pull.onBlock(lost + static_cast<std::uint32_t>(later) * block,
                     blockAt(lost + static_cast<std::uint32_t>(later) * block, size), ++now);
        pull.take(now);
    }
    // Halved on the third later answer, which then counts one as any answer does.
    const std::uint32_t halved = pull.window();
    EXPECT_EQ(halved, PullPipeline::windowMax / 2 + 1);
    // The block asked again comes, and the window keeps growing by one per answer to its cap.
    answerInOrder(lost);
    EXPECT_EQ(pull.window(), halved + 1);
    // Starts four blocks on because the three behind the lost block were held and were written
    // together with it.
    for (std::uint32_t offset = lost + 4 * block; pull.window() < PullPipeline::windowMax; offset += block) {
        const std::uint32_t before = pull.window();
        answerInOrder(offset);
        EXPECT_EQ(pull.window(), before + 1);
    }
}

TEST(PullPipelineTest, AnAnswerThatWasOnlyOvertakenMakesLossWaitForOneMoreLaterAnswer)
{
    const std::uint32_t size = 400 * block;
    PullPipeline pull(size, block, 0, 0);
    std::uint64_t now = 0;
    pull.take(now);
    for (std::uint32_t offset = 0; pull.window() < 16; offset += block) {
        pull.onBlock(offset, blockAt(offset, size), ++now);
        pull.drain([](auto) { return true; });
        pull.take(now);
    }
    // laterAnswersUntilAskedAgain(first): answers the blocks after first one by one until first
    // is asked again; how many that took (0: never, within eight).
    auto laterAnswersUntilAskedAgain = [&](std::uint32_t first) -> std::uint32_t {
        for (std::uint32_t later = 1; later <= 8; ++later) {
            pull.onBlock(first + later * block, blockAt(first + later * block, size), ++now);
            for (std::uint32_t asked : pull.take(now)) {
                if (asked == first) {
                    return later;
                }
            }
        }
        return 0;
    };
    // written() is the offset of the first missing byte, which is the block to be held back.
    const std::uint32_t first = pull.written();
    EXPECT_EQ(laterAnswersUntilAskedAgain(first), PullPipeline::laterAnswersForLoss);
    // Its first answer was only late; the copy asked for comes as well and changes nothing.
    ASSERT_TRUE(pull.onBlock(first, blockAt(first, size), ++now));
    pull.drain([](auto) { return true; });
    EXPECT_FALSE(pull.onBlock(first, blockAt(first, size), ++now));
    EXPECT_TRUE(pull.take(now).empty());
    // Answered in order until every question out was asked after that...
    for (std::uint32_t answered = 0; answered < PullPipeline::windowMax; ++answered) {
        // The offset is read again on every pass, since a drain can move it by more than one block
        // when held ones follow.
        pull.onBlock(pull.written(), blockAt(pull.written(), size), ++now);
        pull.drain([](auto) { return true; });
        pull.take(now);
    }
    // ...the network reorders that far: a loss now takes one later answer more to show.
    EXPECT_EQ(laterAnswersUntilAskedAgain(pull.written()), PullPipeline::laterAnswersForLoss + 1);
}

TEST(PullPipelineTest, AWaitThatRunsOutAsksForTheFirstMissingBlockOnlyWithADoubledWait)
{
    const std::uint32_t size = 100 * block;
    PullPipeline pull(size, block, 0, 0);
    for (std::uint64_t now = 0; now < 10; ++now) {
        pull.take(now);
        const std::uint32_t offset = static_cast<std::uint32_t>(now) * block;
        // Later questions wait in the window for a pass or two before their answer, so the
        // measured round trips are small but not all zero.
        pull.onBlock(offset, blockAt(offset, size), now); // round trips of 0 ms
        pull.drain([](auto) { return true; });
    }
    pull.take(10);
    ASSERT_GT(pull.outstanding(), 1u);
    const std::uint32_t wait = pull.pacer().timeoutMs();
    EXPECT_LT(wait, 20u) << "round trips of a millisecond or two";
    // A deadline exists only while a question is out, which the assertion above makes sure of
    // before the value is taken.
    const std::uint64_t due = *pull.nextDeadlineMs();
    EXPECT_TRUE(pull.take(due - 1).empty());
    // Blocks 0 to 9 are written, so block 10 is the first one missing. Nothing is asked a
    // millisecond earlier; at the deadline itself it is.
    EXPECT_EQ(pull.take(due), std::vector<std::uint32_t>{10 * block});
    EXPECT_EQ(pull.window(), 1u);
    // The later questions run out in their turn and are forgotten, not asked again.
    while (pull.outstanding() > 1) {
        EXPECT_TRUE(pull.take(*pull.nextDeadlineMs()).empty());
    }
    // The repeated question was sent at the time in due, so its own deadline lies two waits after
    // that, not one.
    EXPECT_EQ(*pull.nextDeadlineMs(), due + 2 * wait);
}

TEST(PullPipelineTest, SilenceForAMinuteWhileAskingMeansTheSenderIsGone)
{
    PullPipeline pull(10 * block, block, 0, 0);
    pull.take(0);
    EXPECT_FALSE(pull.silent(PullPipeline::silenceMsMax - 1));
    EXPECT_TRUE(pull.silent(PullPipeline::silenceMsMax));
    // Block 5 was not among the two asked for, and its arrival still moves the start of the
    // silence to 30000.
    pull.onBlock(5 * block, blockAt(5 * block, 10 * block), 30000); // any answer counts as a sign of life
    EXPECT_FALSE(pull.silent(PullPipeline::silenceMsMax));
}

// ---------------------------------------------------------------- whole files through a bad channel

// A channel with loss, duplication and reordering between the window and a sender, in virtual
// milliseconds. The sender answers each question by itself; one built exactly as the protocol
// says closes once it served the last block and answers nothing after.
struct ChannelRun {
    std::uint32_t size;
    // This chance, like the next two, applies to each message in either direction, questions as
    // well as answers.
    double loss;
    double duplicate;
    double reorder;
    bool senderCloses;
    // Fixes the random sequence, so a failing run can be repeated exactly.
    std::uint64_t seed;
};

struct Outcome {
    std::vector<std::uint8_t> file;
    std::size_t peak = 0;
    // Counts repeated questions too, which is what the limit on them is checked against.
    std::size_t questions = 0;
    std::uint64_t elapsedMs = 0;
    bool complete = false;
};

// Runs one transfer as a queue of events. Each turn takes the earlier of the next arrival and the
// pipeline's next deadline, sets the clock to it and handles it: a question makes the sender
// answer, and an accepted answer is written and leads to new questions. It ends when the file is
// complete, when nothing is left to wait for, or at the time limit.
Outcome pullThrough(const ChannelRun& run)
{
    std::mt19937_64 random(run.seed);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<int> jitter(0, 2);
    // (arrival time, order) -> (is an answer, offset)
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::pair<bool, std::uint32_t>> flight;
    // Breaks ties between messages that arrive in the same millisecond, in the order they were
    // sent, and keeps the map's keys distinct.
    std::uint64_t order = 0;
    std::uint64_t now = 0;
    bool senderClosed = false;
    Outcome outcome;

    PullPipeline pull(run.size, block, 0, now);
    auto transmit = [&](bool answer, std::uint32_t offset) {
        // The sender's very last block is never lost: a sender that closes after it could not
        // repair that loss whatever the receiver did.
        const bool last = answer && std::uint64_t{offset} + block >= run.size;
        if (!last && chance(random) < run.loss) {
            return;
        }
        const int copies = chance(random) < run.duplicate ? 2 : 1;
        for (int copy = 0; copy < copies; ++copy) {
            // The plain delay is 1 to 3 ms. Reordering adds 1, 6 or 11 ms, so such a message can
            // fall well behind those sent after it. Copies draw their delays separately.
            std::uint64_t delay = 1 + static_cast<std::uint64_t>(jitter(random));
            if (chance(random) < run.reorder) {
                delay += 1 + static_cast<std::uint64_t>(jitter(random)) * 5;
            }
            flight[{now + delay, order++}] = {answer, offset};
        }
    };
    auto ask = [&] {
        for (std::uint32_t offset : pull.take(now)) {
            ++outcome.questions;
            EXPECT_LE(pull.outstanding(), PullPipeline::windowMax);
            if (std::uint64_t{offset} + block >= run.size) {
                EXPECT_EQ(pull.written(), offset) << "the last block is asked for last";
            }
            transmit(false, offset);
        }
    };
    ask();
    // An hour of virtual time ends a transfer that makes no progress, so the test fails instead of
    // hanging.
    constexpr std::uint64_t limitMs = 3600000;
    while (now < limitMs && !outcome.complete) {
        const auto due = pull.nextDeadlineMs();
        if (flight.empty() && !due) {
            break;
        }
        // On a tie the arrival goes first, so an answer that comes exactly at the deadline is used
        // before the block is asked for again.
        if (!flight.empty() && (!due || flight.begin()->first.first <= *due)) {
            const auto [key, what] = *flight.begin();
            flight.erase(flight.begin());
            now = key.first;
            const auto [isAnswer, offset] = what;
            if (!isAnswer) {
                if (!senderClosed) {
                    transmit(true, offset);
                    // Set only after the answer is sent: the last block is served once, and later
                    // questions get nothing.
                    senderClosed = run.senderCloses && std::uint64_t{offset} + block >= run.size;
                }
                continue;
            }
            // A question at or past the end gets an empty answer; the test on the offset also
            // keeps blockAt within its range.
            const auto data = offset < run.size ? blockAt(offset, run.size) : std::vector<std::uint8_t>{};
            // Read before onBlock, which may change the deadlines. A refused copy must not cause
            // questions, but if a deadline has been reached, take may repeat one for that reason.
            const auto dueBefore = pull.nextDeadlineMs();
            if (!pull.onBlock(offset, data, now)) {
                if (!dueBefore || now < *dueBefore) {
                    EXPECT_TRUE(pull.take(now).empty()) << "a stale copy asked for something";
                }
                continue;
            }
            pull.drain([&](std::span<const std::uint8_t> piece) {
                outcome.file.insert(outcome.file.end(), piece.begin(), piece.end());
                return true;
            });
            // Checked only after an accepted answer, so an empty file too is complete only once
            // the sender has answered.
            outcome.complete = pull.written() == run.size;
            ask();
        } else {
            // No message comes before the deadline, so the clock jumps straight to it and take
            // decides what to repeat.
            now = *due;
            ask();
        }
    }
    outcome.peak = pull.outstandingPeak();
    outcome.elapsedMs = now;
    return outcome;
}

class PullPipelineChannelTest : public ::testing::TestWithParam<ChannelRun> {};

TEST_P(PullPipelineChannelTest, FileArrivesByteIdenticalWithinTheWindowCap)
{
    const ChannelRun& run = GetParam();
    const Outcome outcome = pullThrough(run);
    ASSERT_TRUE(outcome.complete) << outcome.file.size() << " bytes after " << outcome.elapsedMs << " ms";
    EXPECT_EQ(outcome.file, bytesAt(0, run.size));
    EXPECT_LE(outcome.peak, PullPipeline::windowMax);
    // Repeats stay in proportion to what was lost: no storm of questions.
    const double blocks = static_cast<double>(run.size) / block + 1;
    // For 200000 bytes there are about 522 blocks. With one percent loss the factor is 1.2 + 0.06
    // = 1.26, which allows some 658 questions. Duplication adds nothing to the limit, since copies
    // must not cause questions.
    EXPECT_LT(static_cast<double>(outcome.questions), blocks * (1.2 + 6 * (run.loss + run.reorder)) + 1);
}

// The sizes cover an empty file, a single byte, exactly one block and files with a short last
// block: 300001 leaves 97 bytes after 781 full ones. Runs 7 and 10 share their rates but not their
// seeds, and differ in whether the sender closes.
INSTANTIATE_TEST_SUITE_P(
    Channels, PullPipelineChannelTest,
    ::testing::Values(ChannelRun{0, 0, 0, 0, true, 1}, ChannelRun{1, 0, 0, 0, true, 2},
                      ChannelRun{block, 0, 0, 0, true, 3}, ChannelRun{200000, 0, 0, 0, true, 4},
                      ChannelRun{200000, 0.01, 0, 0, true, 5}, ChannelRun{200000, 0.05, 0, 0, true, 6},
                      ChannelRun{200000, 0.2, 0.2, 0.2, true, 7}, ChannelRun{200000, 0, 0.3, 0, true, 8},
                      ChannelRun{200000, 0, 0, 0.3, true, 9}, ChannelRun{200000, 0.2, 0.2, 0.2, false, 10},
                      ChannelRun{300001, 0.3, 0.1, 0.3, true, 11}),
    [](const ::testing::TestParamInfo<ChannelRun>& info) { return "run" + std::to_string(info.index); });

TEST(PullPipelineChannel, LossCostsAFractionOfTheTimeNotSeconds)
{
    // One mebibyte is 2731 blocks, so one percent loss hits dozens of messages. If each cost a
    // long wait, the lossy run could not stay under twice the clean one's virtual time.
    const Outcome clean = pullThrough(ChannelRun{1 << 20, 0, 0, 0, true, 21});
    const Outcome lossy = pullThrough(ChannelRun{1 << 20, 0.01, 0, 0, true, 21});
    ASSERT_TRUE(clean.complete);
    ASSERT_TRUE(lossy.complete);
    EXPECT_LT(lossy.elapsedMs, clean.elapsedMs * 2) << clean.elapsedMs << " ms without loss";
}

} // namespace
} // namespace veskar::files
