#include "files/pull_pipeline.h"

#include <algorithm>

namespace veskar::files {

PullPipeline::PullPipeline(std::uint32_t fileSize, std::uint32_t blockBytes, std::uint32_t written,
                           std::uint64_t nowMs)
    : m_fileSize(fileSize), m_blockBytes(blockBytes == 0 ? 1 : blockBytes),
      m_written(std::min(written, fileSize)), m_nextFresh(m_written), m_lastAnswerMs(nowMs)
{
}

std::uint32_t PullPipeline::chunkAt(std::uint32_t offset) const
{
    return offset >= m_fileSize ? 0 : std::min(m_blockBytes, m_fileSize - offset);
}

std::uint32_t PullPipeline::spanEnd() const
{
    const std::uint64_t end = std::uint64_t{m_written} + std::uint64_t{spanBlocksMax} * m_blockBytes;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(end, m_fileSize));
}

bool PullPipeline::covered(std::uint32_t offset) const
{
    if (auto held = m_held.upper_bound(offset); held != m_held.begin()) {
        --held;
        if (std::uint64_t{held->first} + held->second.size() > offset) {
            return true;
        }
    }
    if (auto asked = m_asked.upper_bound(offset); asked != m_asked.begin()) {
        --asked;
        // The question at the very end (no bytes left) covers its own offset.
        if (std::uint64_t{asked->first} + std::max<std::uint32_t>(chunkAt(asked->first), 1) > offset) {
            return true;
        }
    }
    return false;
}

bool PullPipeline::mayAsk(std::uint32_t offset) const
{
    if (offset < m_written || covered(offset)) {
        return false;
    }
    if (offset >= m_fileSize) {
        // Nothing is left: asked only by a reception that had every byte before it asked anything
        // (an empty file, a complete partial file), so that the sender hears it is done.
        return m_nextOrder == 0;
    }
    // The question that reaches the end of the file goes last: a sender may close once it has
    // served it, and nothing asked after that would be answered.
    const bool reachesEnd = std::uint64_t{offset} + m_blockBytes >= m_fileSize;
    if (reachesEnd) {
        return offset == m_written;
    }
    return offset < spanEnd();
}

void PullPipeline::ask(std::uint32_t offset, std::uint64_t nowMs, std::vector<std::uint32_t>& out)
{
    Question& question = m_asked[offset];
    question = Question{};
    question.sentMs = nowMs;
    question.order = m_nextOrder++;
    out.push_back(offset);
    m_outstandingPeak = std::max(m_outstandingPeak, m_asked.size());
}

void PullPipeline::repeat(std::uint32_t offset, Question& question, std::uint64_t nowMs,
                          std::vector<std::uint32_t>& out)
{
    question.sentMs = nowMs;
    question.order = m_nextOrder++;
    ++question.repeats;
    question.laterAnswers = 0;
    out.push_back(offset);
}

void PullPipeline::lost(const Question& question)
{
    // One loss halves the window once: the questions that were already out when it shrank may
    // turn out lost as well, and they belong to the same congestion.
    if (question.order < m_recoveryOrder) {
        return;
    }
    m_window = std::max(windowAfterLoss, m_window / 2);
    m_recoveryOrder = m_nextOrder;
}

void PullPipeline::grow()
{
    m_window = std::min(m_window + 1, windowMax);
}

std::vector<std::uint32_t> PullPipeline::take(std::uint64_t nowMs)
{
    std::vector<std::uint32_t> out;

    // Waits that ran out: the first missing block is asked again with a doubled wait; later
    // questions are forgotten (asked again as the window reopens), so a sender that went quiet is
    // not asked the whole window over and over.
    bool expired = false;
    for (auto it = m_asked.begin(); it != m_asked.end();) {
        Question& question = it->second;
        if (question.sentMs + m_pacer.timeoutMs(question.timeouts) > nowMs) {
            ++it;
            continue;
        }
        if (!expired) {
            expired = true;
            m_window = 1;
            m_recoveryOrder = m_nextOrder;
        }
        if (it == m_asked.begin()) {
            ++question.timeouts;
            repeat(it->first, question, nowMs, out);
            ++it;
        } else {
            m_gaps.insert(it->first);
            it = m_asked.erase(it);
        }
    }

    // Questions that later answers showed lost are asked again at once.
    for (std::uint32_t offset : m_repeatNow) {
        if (auto it = m_asked.find(offset); it != m_asked.end()) {
            repeat(offset, it->second, nowMs, out);
        }
    }
    m_repeatNow.clear();

    // New questions while the window has room: first the gaps left behind, then fresh blocks.
    while (m_asked.size() < m_window) {
        while (!m_gaps.empty() && (*m_gaps.begin() < m_written || covered(*m_gaps.begin()))) {
            m_gaps.erase(m_gaps.begin());
        }
        if (!m_gaps.empty()) {
            const std::uint32_t gap = *m_gaps.begin();
            if (!mayAsk(gap)) {
                break; // beyond the span, or the last block while earlier ones are missing
            }
            m_gaps.erase(m_gaps.begin());
            ask(gap, nowMs, out);
            continue;
        }
        if (m_nextFresh > m_fileSize) {
            break; // everything, the very end included, has been asked for
        }
        m_nextFresh = std::max<std::uint64_t>(m_nextFresh, m_written);
        const auto fresh = static_cast<std::uint32_t>(m_nextFresh);
        if (fresh >= m_written && covered(fresh) && fresh < m_fileSize) {
            m_nextFresh += chunkAt(fresh); // came early by another question's answer
            continue;
        }
        if (!mayAsk(fresh)) {
            break;
        }
        ask(fresh, nowMs, out);
        m_nextFresh = std::uint64_t{fresh} + std::max<std::uint32_t>(chunkAt(fresh), 1);
    }
    return out;
}

bool PullPipeline::onBlock(std::uint32_t offset, std::span<const std::uint8_t> data, std::uint64_t nowMs)
{
    m_lastAnswerMs = nowMs; // whatever it answers, the sender is there
    const std::uint64_t end = std::uint64_t{offset} + data.size();
    if (data.empty()) {
        // Only the question at the very end is answered with nothing; anywhere else an empty
        // block is no answer, and the question stays out.
        if (offset == m_fileSize && m_written == m_fileSize) {
            m_asked.erase(offset);
            return true;
        }
        return false;
    }
    if (end > m_fileSize || offset >= spanEnd()) {
        return false;
    }
    if (end <= m_written) {
        lateCopy(offset);
        return false;
    }
    if (auto held = m_held.find(offset); held != m_held.end() && held->second.size() >= data.size()) {
        lateCopy(offset);
        return false;
    }
    m_held[offset].assign(data.begin(), data.end());
    if (auto it = m_asked.find(offset); it != m_asked.end()) {
        const Question answered = it->second;
        m_asked.erase(it);
        if (answered.repeats == 0) {
            m_pacer.sample(nowMs - answered.sentMs);
        }
        // A sender answers in the order it was asked: questions sent before this one and still
        // unanswered after a few later answers were lost on the way, one way or the other.
        for (auto& [earlier, question] : m_asked) {
            if (question.order < answered.order && ++question.laterAnswers == m_laterAnswersForLoss) {
                lost(question);
                m_repeatNow.push_back(earlier);
                m_repeatedEarly.insert(earlier);
            }
        }
    }
    if (data.size() < chunkAt(offset)) {
        m_gaps.insert(static_cast<std::uint32_t>(end)); // a short block: the rest is asked for anew
    }
    grow();
    return true;
}

void PullPipeline::lateCopy(std::uint32_t offset)
{
    // A second copy of a block asked again because later answers overtook it: its first answer
    // was only late. The network reorders that far, so wait for more later answers from now on.
    if (m_repeatedEarly.erase(offset) != 0) {
        m_laterAnswersForLoss = std::min(m_laterAnswersForLoss + 1, laterAnswersForLossMax);
    }
}

bool PullPipeline::drain(const std::function<bool(std::span<const std::uint8_t>)>& write)
{
    while (!m_held.empty()) {
        auto first = m_held.begin();
        if (first->first > m_written) {
            break;
        }
        const std::vector<std::uint8_t>& bytes = first->second;
        const std::uint64_t end = std::uint64_t{first->first} + bytes.size();
        if (end > m_written) {
            const auto piece = std::span<const std::uint8_t>(bytes).subspan(m_written - first->first);
            if (!write(piece)) {
                dropAnsweredBelowWritten();
                return false;
            }
            m_written = static_cast<std::uint32_t>(end);
        }
        m_held.erase(first);
    }
    dropAnsweredBelowWritten();
    return true;
}

void PullPipeline::dropAnsweredBelowWritten()
{
    for (auto it = m_asked.begin(); it != m_asked.end() && it->first < m_written;) {
        if (std::uint64_t{it->first} + chunkAt(it->first) <= m_written) {
            it = m_asked.erase(it);
        } else {
            ++it;
        }
    }
    while (!m_gaps.empty() && *m_gaps.begin() < m_written) {
        m_gaps.erase(m_gaps.begin());
    }
    // Late copies of blocks far behind the written bytes are no longer waited for.
    const std::uint64_t reach = std::uint64_t{spanBlocksMax} * m_blockBytes;
    while (!m_repeatedEarly.empty() && std::uint64_t{*m_repeatedEarly.begin()} + reach < m_written) {
        m_repeatedEarly.erase(m_repeatedEarly.begin());
    }
}

std::optional<std::uint64_t> PullPipeline::nextDeadlineMs() const
{
    std::optional<std::uint64_t> earliest;
    for (const auto& [offset, question] : m_asked) {
        const std::uint64_t due = question.sentMs + m_pacer.timeoutMs(question.timeouts);
        earliest = earliest ? std::min(*earliest, due) : due;
    }
    return earliest;
}

bool PullPipeline::silent(std::uint64_t nowMs) const
{
    return !m_asked.empty() && nowMs - m_lastAnswerMs >= silenceMsMax;
}

} // namespace veskar::files
