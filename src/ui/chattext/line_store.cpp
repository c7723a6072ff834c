/*
 * Keeps lines as a doubly linked chain of records in a fixed byte ring and tells one listener
 * about changes. A new line goes from append() straight to store(), or into the held list that
 * release() later feeds to store() in order. Line numbers are consecutive and tell where the chain
 * ends and whether the view follows. store() drops the oldest records before overwriting them, so
 * a LineRef or text view kept across an append may name bytes of another line; a LineMark can be
 * kept.
 */
#include "ui/chattext/line_store.h"

#include <algorithm>
#include <cstring>

namespace veskar::chattext {

LineStore::LineStore() = default;

LineStore::~LineStore()
{
    if (m_listener != nullptr) {
        m_listener->detached();
    }
}

std::uint16_t LineStore::readOffset(std::size_t at) const
{
    // Read byte by byte, low byte first, since a record may start at an odd offset.
    return static_cast<std::uint16_t>(m_buffer[at] | (m_buffer[at + 1] << 8));
}

void LineStore::writeOffset(std::size_t at, std::uint16_t value)
{
    m_buffer[at] = static_cast<std::uint8_t>(value & 0xFF);
    m_buffer[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

LineRef LineStore::newestLine() const
{
    return empty() ? LineRef{} : LineRef{m_newest, m_count};
}

LineRef LineStore::oldestLine() const
{
    return empty() ? LineRef{} : LineRef{m_oldest, m_oldestNumber};
}

LineRef LineStore::older(LineRef line) const
{
    if (!line.valid() || line.number <= m_oldestNumber) {
        return {};
    }
    return {prevOf(line.record), line.number - 1};
}

LineRef LineStore::newer(LineRef line) const
{
    // The number marks the end, not the link: the newest record's next offset already names the
    // place after it, where no line stands yet.
    if (!line.valid() || line.number >= m_count) {
        return {};
    }
    return {nextOf(line.record), line.number + 1};
}

LineRef LineStore::line(std::uint32_t number) const
{
    if (empty() || number < m_oldestNumber || number > m_count) {
        return {};
    }
    // Walk from the nearer end.
    if (number - m_oldestNumber < m_count - number) {
        LineRef at = oldestLine();
        while (at.number != number) {
            at = newer(at);
        }
        return at;
    }
    LineRef at = newestLine();
    while (at.number != number) {
        at = older(at);
    }
    return at;
}

LineKind LineStore::kind(LineRef line) const
{
    return static_cast<LineKind>(m_buffer[line.record + 4u] & ~hiddenBit);
}

bool LineStore::hidden(LineRef line) const
{
    return (m_buffer[line.record + 4u] & hiddenBit) != 0;
}

void LineStore::hide(LineMark mark)
{
    if (mark.filling != m_filling || mark.number == 0) {
        return;
    }
    if (mark.number > m_count) {
        // Still held back: it comes out of the hold hidden.
        const std::size_t held = mark.number - m_count - 1;
        if (held < m_held.size()) {
            m_held[held].kind |= hiddenBit;
        }
        return;
    }
    const LineRef at = line(mark.number);
    // Hiding a line twice tells the listener once.
    if (!at.valid() || hidden(at)) {
        return;
    }
    m_buffer[at.record + 4u] |= hiddenBit;
    if (m_listener != nullptr) {
        m_listener->lineHidden();
    }
}

std::string_view LineStore::text(LineRef line) const
{
    const char* start = reinterpret_cast<const char*>(m_buffer.data()) + line.record + recordHeaderBytes;
    // strlen gives the full length because append() cuts the text at its first zero byte.
    return {start, std::strlen(start)};
}

LineMark LineStore::append(LineKind kind, std::string_view text)
{
    text = text.substr(0, std::min({text.find('\0'), text.size(), lineTextBytesMax}));
    const auto byte = static_cast<std::uint8_t>(kind);
    if (m_holding) {
        if (m_heldBytes + text.size() + heldLineOverheadBytes <= heldBytesMax) {
            m_heldBytes += text.size() + heldLineOverheadBytes;
            m_held.push_back({byte, std::string(text)});
            // release() stores the held lines in order and each raises the count by one, so the
            // number is known now: with 10 stored, the second held line is 12.
            return {static_cast<std::uint32_t>(m_count + m_held.size()), m_filling};
        }
        // The held lines go in before this one to keep the order of arrival. The hold is then
        // over, and later lines are stored directly.
        release();
        if (m_listener != nullptr) {
            m_listener->holdBroken();
        }
    }
    store(byte, text);
    return {m_count, m_filling};
}

void LineStore::dropOldest()
{
    // Done before m_oldest moves on, because the successor is read from the record that goes.
    if (m_anchor.record == m_oldest && m_anchor.valid()) {
        // A view scrolled back to the very oldest line keeps the oldest line still kept.
        m_anchor = m_oldest == m_newest ? LineRef{} : LineRef{nextOf(m_oldest), m_oldestNumber + 1};
    }
    ++m_oldestNumber;
    if (m_oldest == m_newest) {
        // This is what empty() tests; m_oldest is stale from here until store() sets it.
        m_newest = LineRef::noRecord;
        return;
    }
    m_oldest = nextOf(m_oldest);
    writeOffset(m_oldest, LineRef::noRecord);
}

void LineStore::store(std::uint8_t kind, std::string_view text)
{
    // Read before the count rises, after which the anchor could not match it. An empty store
    // follows too, as both numbers are 0.
    const bool follow = following();
    ++m_count;
    const std::size_t recordBytes = recordHeaderBytes + text.size() + 1;
    std::size_t end = m_write + recordBytes;
    // A record that would end exactly at bufferBytes wraps as well, so a next offset always lies
    // inside the ring.
    if (end >= bufferBytes) {
        if (!empty()) {
            // The newest record pointed just past itself; the chain now goes on at the start of
            // the buffer.
            writeOffset(m_newest + 2u, 0);
        }
        // Records beyond the write position are older than every record from the start of the
        // buffer; overwriting one of those while they stayed would cut the chain, so they go first.
        const std::size_t tail = m_write;
        m_write = 0;
        end = recordBytes;
        m_wrapped = true;
        while (!empty() && m_oldest >= tail) {
            dropOldest();
        }
    }
    if (m_wrapped) {
        // Drops each oldest record that starts within the new one. Writing 400 to 605 drops a
        // record at 500 and keeps one at 605; an oldest record before the write position is not in
        // the way.
        while (!empty() && end > m_oldest && m_write <= m_oldest) {
            dropOldest();
        }
    }
    if (empty()) {
        m_oldest = static_cast<std::uint16_t>(m_write);
        m_oldestNumber = m_count;
    }
    const auto at = static_cast<std::uint16_t>(m_write);
    // After everything was dropped m_newest is noRecord, which ends the chain here.
    writeOffset(at, m_newest);
    writeOffset(at + 2u, static_cast<std::uint16_t>(end));
    m_buffer[at + 4u] = kind;
    std::memcpy(m_buffer.data() + at + recordHeaderBytes, text.data(), text.size());
    m_buffer[at + recordHeaderBytes + text.size()] = 0;
    m_newest = at;
    m_write = end;

    // A view scrolled back keeps its anchor, unless every line was dropped to make room.
    const bool moved = follow || !m_anchor.valid();
    if (moved) {
        m_anchor = newestLine();
    }
    // The listener is called last, when the record, count and anchor agree. A line hidden while
    // held is not announced as added.
    if (m_listener != nullptr) {
        m_listener->rangeChanged();
        if (moved && (kind & hiddenBit) == 0) {
            m_listener->lineAdded(static_cast<LineKind>(kind));
        }
    }
}

void LineStore::clear()
{
    m_write = 0;
    m_newest = LineRef::noRecord;
    m_oldest = 0;
    m_wrapped = false;
    m_count = 0;
    m_oldestNumber = 1;
    // Marks handed out earlier no longer match, so hide() ignores them although numbering restarts
    // at 1.
    ++m_filling;
    m_anchor = {};
    m_holding = false;
    m_held.clear();
    m_heldBytes = 0;
    if (m_listener != nullptr) {
        m_listener->cleared();
        m_listener->rangeChanged();
    }
}

bool LineStore::hold()
{
    if (m_holding) {
        return false;
    }
    m_holding = true;
    return true;
}

void LineStore::release()
{
    if (!m_holding) {
        return;
    }
    m_holding = false;
    // Moved out first, so a listener that appends or holds again during store() does not change
    // the list being walked.
    std::vector<HeldLine> held = std::move(m_held);
    m_held.clear();
    m_heldBytes = 0;
    for (const HeldLine& line : held) {
        store(line.kind, line.text);
    }
}

void LineStore::moveAnchor(LineRef to)
{
    if (!to.valid() || to == m_anchor) {
        return;
    }
    m_anchor = to;
    if (m_listener != nullptr) {
        m_listener->rangeChanged();
    }
}

void LineStore::scrollUp(std::uint32_t lines)
{
    if (!m_anchor.valid()) {
        return;
    }
    // Limited before subtracting, as the numbers are unsigned: from 15 with 11 the oldest, 10
    // lines up become 4.
    scrollTo(m_anchor.number - std::min(lines, m_anchor.number - m_oldestNumber));
}

void LineStore::scrollDown(std::uint32_t lines)
{
    if (!m_anchor.valid()) {
        return;
    }
    scrollTo(m_anchor.number + std::min(lines, m_count - m_anchor.number));
}

void LineStore::scrollTo(std::uint32_t number)
{
    // Must come before the clamp: after clear() the bounds are 1 and 0, and std::clamp needs the
    // low one not above the high one.
    if (empty()) {
        return;
    }
    number = std::clamp(number, m_oldestNumber, m_count);
    // Walking from the anchor makes the cost depend on the distance scrolled.
    LineRef at = m_anchor.valid() ? m_anchor : newestLine();
    while (at.number > number) {
        at = older(at);
    }
    while (at.number < number) {
        at = newer(at);
    }
    moveAnchor(at);
}

} // namespace veskar::chattext
