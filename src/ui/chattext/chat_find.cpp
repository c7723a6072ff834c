/*
 * Finds a case-folded text in the lines of a LineStore and remembers one match as a line number
 * and byte span. setNeedle() prepares the folded form, matchesIn() applies it to a single line,
 * and search() walks the lines for both findFromAnchor() and find(). Since the store can change
 * between calls, the remembered match is used only through current(), which checks it against the
 * store first. Nothing else is cached: tally() matches every shown line again on each call.
 */
#include "ui/chattext/chat_find.h"

#include "platform/letter_case.h"
#include "platform/utf8.h"
#include "ui/chattext/chat_text.h"

#include <algorithm>

namespace veskar::chattext {

namespace {

// One case for every spelling of a letter: both ways through the case mappings.
void appendFolded(std::string& out, char32_t c)
{
    // Lowering alone would keep some spellings apart: final sigma "ς" is already lower case, but
    // through "Σ" it becomes "σ" like the other.
    platform::utf8::append(out, platform::simpleLower(platform::simpleUpper(c)));
}

} // namespace

void ChatFind::setNeedle(std::string_view needle)
{
    m_needle = std::string(needle.substr(0, platform::utf8::cutPoint(needle, needleBytesMax)));
    m_folded.clear();
    for (std::size_t i = 0; i < m_needle.size(); i = nextCharacter(m_needle, i)) {
        appendFolded(m_folded, characterOf(m_needle, i));
    }
    // The old span was measured with the old text and means nothing for the new one.
    m_current.reset();
}

std::vector<TextSpan> ChatFind::matchesIn(std::string_view line) const
{
    std::vector<TextSpan> matches;
    if (m_folded.empty()) {
        return matches;
    }
    // The visible characters, folded, and for each byte of them where its character begins and
    // ends in the line. A match starts on a character: the needle starts with one.
    std::string visible;
    std::vector<std::size_t> begins;
    std::vector<std::size_t> ends;
    for (std::size_t i = 0, end = visibleEnd(line); i < end;) {
        if (colourCodeAt(line, i)) {
            i += colourCodeBytes;
            continue;
        }
        const std::size_t next = nextCharacter(line, i);
        const std::size_t before = visible.size();
        appendFolded(visible, characterOf(line, i));
        // One entry per folded byte, since folding can change a character's length: the two bytes
        // of "ſ" become the single byte of "s". In "ab|K4cd", with its three-byte code, "bc" is
        // found at visible byte 1 and maps back to bytes 1 to 6 of the line, code included.
        begins.insert(begins.end(), visible.size() - before, i);
        ends.insert(ends.end(), visible.size() - before, next);
        i = next;
    }
    // Going on after the match's end keeps matches apart: "aa" occurs once in "aaa" and twice in
    // "aaaa".
    for (std::size_t found = visible.find(m_folded); found != std::string::npos;
         found = visible.find(m_folded, found + m_folded.size())) {
        matches.push_back({begins[found], ends[found + m_folded.size() - 1]});
    }
    return matches;
}

std::optional<FoundText> ChatFind::current(const LineStore& store) const
{
    // The match is kept even when it is refused here, so one on a hidden line counts again once
    // that line is shown, unless a new search or needle has replaced it.
    if (!m_current || store.filling() != m_filling) {
        return std::nullopt;
    }
    const LineRef line = store.line(m_current->line);
    if (!line.valid() || store.hidden(line)) {
        return std::nullopt;
    }
    return m_current;
}

std::optional<FoundText> ChatFind::findFromAnchor(const LineStore& store)
{
    const LineRef anchor = store.anchor().valid() ? store.anchor() : store.newestLine();
    // npos lies beyond any match, so the anchor line's last match is the first candidate.
    return search(store, anchor, std::string_view::npos, Direction::Older, true);
}

std::optional<FoundText> ChatFind::find(const LineStore& store, Direction direction)
{
    const std::optional<FoundText> from = current(store);
    // Without a current match the direction plays no part; the search goes older from the anchor.
    if (!from) {
        return findFromAnchor(store);
    }
    return search(store, store.line(from->line), from->span.begin, direction, false);
}

std::optional<FoundText> ChatFind::search(const LineStore& store, LineRef from, std::size_t at,
                                          Direction direction, bool takeAt)
{
    m_current.reset();
    m_filling = store.filling();
    if (m_folded.empty() || !from.valid()) {
        return std::nullopt;
    }
    const bool older = direction == Direction::Older;
    // The line it starts from, on the near side of the position.
    auto near = [&](const std::vector<TextSpan>& matches) -> std::optional<TextSpan> {
        // Matches are in ascending order, so the first hit in either loop is the nearest. With
        // matches at 2, 9 and 15 and the position at 9, older gives 2 and newer gives 15.
        if (older) {
            for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
                if (match->begin < at || (takeAt && match->begin == at)) {
                    return *match;
                }
            }
        } else {
            for (const TextSpan& match : matches) {
                if (match.begin > at || (takeAt && match.begin == at)) {
                    return match;
                }
            }
        }
        return std::nullopt;
    };
    const std::vector<TextSpan> first =
        store.hidden(from) ? std::vector<TextSpan>{} : matchesIn(store.text(from));
    std::optional<TextSpan> found = near(first);
    LineRef line = from;
    // Lines are numbered from oldest() to count(), so 21 to 120 makes 100 lines and at most 99
    // steps beyond the first. Hidden lines use up a step too, and the bound ends the circle when
    // nothing matches.
    const std::uint32_t kept = store.count() - store.oldest() + 1;
    for (std::uint32_t step = 1; !found && step < kept; ++step) {
        line = older ? store.older(line) : store.newer(line);
        if (!line.valid()) {
            line = older ? store.newestLine() : store.oldestLine(); // round the end
        }
        if (store.hidden(line)) {
            continue;
        }
        const std::vector<TextSpan> matches = matchesIn(store.text(line));
        if (!matches.empty()) {
            found = older ? matches.back() : matches.front();
        }
    }
    if (!found) {
        // Round to the far side of the line it started from.
        line = from;
        // With matches at 2 and 9 in the only matching line, going older from 2 leads to 9. A sole
        // match is found again itself.
        if (!first.empty()) {
            found = older ? first.back() : first.front();
        }
    }
    if (!found) {
        return std::nullopt;
    }
    m_current = FoundText{line.number, *found};
    return m_current;
}

ChatFind::Tally ChatFind::tally(const LineStore& store) const
{
    Tally tally;
    const std::optional<FoundText> shown = current(store);
    for (LineRef line = store.newestLine(); line.valid(); line = store.older(line)) {
        if (store.hidden(line)) {
            continue;
        }
        const std::vector<TextSpan> matches = matchesIn(store.text(line));
        // Counts from right to left in each line, the order in which older steps visit the
        // matches, so each such step raises the position by one until it wraps.
        for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
            ++tally.total;
            if (shown && shown->line == line.number && shown->span == *match) {
                tally.position = tally.total;
            }
        }
    }
    return tally;
}

} // namespace veskar::chattext
