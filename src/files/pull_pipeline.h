#pragma once

#include "files/retry_pacer.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace veskar::files {

// The receiver's side of a pipelined pull: which offsets to ask for, when to ask again, and the
// blocks that came early. It keeps up to window() FileGets outstanding for consecutive blocks,
// grows the window by one per answer and halves it once when answers went missing (after a loss
// too it grows by one per answer: on a LAN a datagram lost now and then says little about the
// room left, and slow growth left a window of a few blocks for good at 1 % loss), and holds blocks
// that arrive ahead of the first missing byte until the gap is filled, so the partial file is
// still only ever appended to.
//
// Any sender serves a FileGet by itself, whatever came before, so asking ahead needs nothing new
// of it. One thing it may do: close as soon as it has served the file's last block. So that block
// is asked for only once every byte before it is here.
//
// A copy of a block already had (a duplicate, or the answer to a question asked twice) changes
// nothing and asks for nothing. Questions go out only as the window opens, when a later block
// shows an earlier one was lost, or when a wait runs out.
class PullPipeline {
public:
    // The most FileGets outstanding at once.
    static constexpr std::uint32_t windowMax = 32;
    static constexpr std::uint32_t windowStart = 2;
    // A loss halves the window, to no less than this.
    static constexpr std::uint32_t windowAfterLoss = 2;
    // How far ahead of the first missing byte anything is asked for or held, in blocks: early
    // blocks cost at most this many blocks of memory.
    static constexpr std::uint32_t spanBlocksMax = 2 * windowMax;
    // Answers to later questions after which an unanswered earlier one counts as lost: this many
    // at first, one more each time a block asked again that way turns up twice (its first answer
    // was only overtaken), up to the most.
    static constexpr std::uint32_t laterAnswersForLoss = 3;
    static constexpr std::uint32_t laterAnswersForLossMax = windowMax;
    // Asking without any answer for this long: the sender is gone.
    static constexpr std::uint64_t silenceMsMax = 60000;

    PullPipeline(std::uint32_t fileSize, std::uint32_t blockBytes, std::uint32_t written,
                 std::uint64_t nowMs);

    std::uint32_t fileSize() const { return m_fileSize; }
    // Bytes handed to drain's writer: the partial file's data ends there.
    std::uint32_t written() const { return m_written; }
    std::uint32_t window() const { return m_window; }
    std::size_t outstanding() const { return m_asked.size(); }
    // The most FileGets that were ever outstanding at once.
    std::size_t outstandingPeak() const { return m_outstandingPeak; }
    std::size_t heldBlocks() const { return m_held.size(); }
    const RetryPacer& pacer() const { return m_pacer; }
    std::uint64_t lastAnswerMs() const { return m_lastAnswerMs; }

    // The offsets to send a FileGet for now, in the order to send them: questions whose wait ran
    // out or that later answers showed lost, then new ones as far as the window allows.
    std::vector<std::uint32_t> take(std::uint64_t nowMs);
    // A FileSend's block. True when it brought bytes not had before; a stale or duplicate copy
    // returns false and leaves everything as it was.
    bool onBlock(std::uint32_t offset, std::span<const std::uint8_t> data, std::uint64_t nowMs);
    // Hands the held blocks that continue the written bytes to write, in file order. Stops at the
    // first piece write refuses and returns false then.
    bool drain(const std::function<bool(std::span<const std::uint8_t>)>& write);
    // When take has something to ask again at the latest; nothing while no question is out.
    std::optional<std::uint64_t> nextDeadlineMs() const;
    // Questions are out and none has been answered for silenceMsMax.
    bool silent(std::uint64_t nowMs) const;

private:
    struct Question {
        std::uint64_t sentMs = 0;
        std::uint64_t order = 0;    // when it was (last) sent, counted in questions
        std::uint32_t repeats = 0;  // times asked again for any reason
        std::uint32_t timeouts = 0; // times its wait ran out: each doubles the next wait
        std::uint32_t laterAnswers = 0;
    };

    std::uint32_t chunkAt(std::uint32_t offset) const;
    std::uint32_t spanEnd() const;
    bool covered(std::uint32_t offset) const;
    bool mayAsk(std::uint32_t offset) const;
    void ask(std::uint32_t offset, std::uint64_t nowMs, std::vector<std::uint32_t>& out);
    void repeat(std::uint32_t offset, Question& question, std::uint64_t nowMs,
                std::vector<std::uint32_t>& out);
    void lost(const Question& question);
    void grow();
    void lateCopy(std::uint32_t offset);
    void dropAnsweredBelowWritten();

    std::uint32_t m_fileSize;
    std::uint32_t m_blockBytes;
    std::uint32_t m_written;
    std::uint64_t m_nextFresh; // the first offset never asked for
    std::uint32_t m_window = windowStart;
    std::uint64_t m_nextOrder = 0;
    std::uint64_t m_recoveryOrder = 0; // losses of questions older than this were counted
    std::map<std::uint32_t, Question> m_asked;
    std::map<std::uint32_t, std::vector<std::uint8_t>> m_held;
    std::set<std::uint32_t> m_gaps; // offsets to ask for again once the window lets them
    std::uint32_t m_laterAnswersForLoss = laterAnswersForLoss;
    std::set<std::uint32_t> m_repeatedEarly; // asked again after later answers overtook them
    std::vector<std::uint32_t> m_repeatNow;
    std::size_t m_outstandingPeak = 0;
    std::uint64_t m_lastAnswerMs;
    RetryPacer m_pacer;
};

} // namespace veskar::files
