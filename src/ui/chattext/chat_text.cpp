/*
 * Measures characters, reads inline colour codes and breaks lines into sub-lines, all in byte
 * offsets into the UTF-8 text. visibleEnd and colourCodeAt decide what is drawn, and the colour
 * runs, the wrapping and the measuring build on them. Wrapping and hit testing need the same
 * CharWidths and left margin, or a click lands on another character than the one shown there.
 * Const width methods fill caches, so two threads must not measure with one CharWidths at the same
 * time.
 */
#include "ui/chattext/chat_text.h"

#include "platform/utf8.h"

#include <optional>

namespace veskar::chattext {

namespace {

// Nothing for any other character, which lets colourRuns pass over a malformed code without
// changing colour.
std::optional<int> hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return std::nullopt;
}

// Chat table entries a "|K" code may name that have no colour of their own show the line's.
bool definedKEntry(int entry)
{
    // "|K7" gives entry 7, while "|K0" and "|KE" (14) fall outside the range.
    return entry >= 2 && entry <= 11;
}

} // namespace

CharWidths::CharWidths()
{
    // Until widths are set or a measure is given, each printable ASCII character counts as one
    // pixel.
    m_widths.fill(1);
}

CharWidths CharWidths::fixed(int widthPx, int lineHeightPx)
{
    CharWidths widths;
    widths.m_widths.fill(widthPx);
    widths.m_lineHeight = lineHeightPx;
    return widths;
}

void CharWidths::set(unsigned char c, int widthPx)
{
    // Characters outside 32 to 126 have no slot in the table and are ignored.
    if (c >= firstChar && c < asciiEnd) {
        m_widths[c - firstChar] = widthPx;
    }
}

void CharWidths::measureWith(Measure measure)
{
    m_measure = std::move(measure);
    // Both caches go together with the old measure, or widths from two fonts would mix.
    m_widths.fill(unmeasured);
    m_measured.clear();
}

int CharWidths::width(char c) const
{
    // Goes through unsigned char because, where char is signed, a byte from 0x80 up would
    // otherwise become a huge char32_t.
    return width(static_cast<char32_t>(static_cast<unsigned char>(c)));
}

int CharWidths::width(char32_t c) const
{
    if (c < static_cast<char32_t>(firstChar) || c == static_cast<char32_t>(asciiEnd)) {
        c = static_cast<char32_t>(controlStandIn);
    }
    if (c < static_cast<char32_t>(asciiEnd)) {
        int& width = m_widths[c - firstChar];
        // The result is written back through the reference, so each ASCII character is measured
        // once. Without a measure the slot becomes 1.
        if (width == unmeasured) {
            width = m_measure ? m_measure(c) : 1;
        }
        return width;
    }
    if (!m_measure) {
        // With no measure to ask, a character beyond ASCII counts as wide as an 'M'.
        return width('M');
    }
    if (const auto found = m_measured.find(c); found != m_measured.end()) {
        return found->second;
    }
    // A full cache is emptied as a whole; the character asked for is then measured and kept again.
    if (m_measured.size() >= keptMeasuresMax) {
        m_measured.clear(); // a peer sending every character there is costs measuring, not memory
    }
    return m_measured.emplace(c, m_measure(c)).first->second;
}

int CharWidths::width(std::string_view text) const
{
    int sum = 0;
    for (std::size_t i = 0, end = visibleEnd(text); i < end; i = nextCharacter(text, i)) {
        if (colourCodeAt(text, i)) {
            i += colourCodeBytes - 1;
            continue;
        }
        sum += width(characterOf(text, i));
    }
    return sum;
}

std::size_t nextCharacter(std::string_view text, std::size_t i)
{
    // decode moves i past the character it reads; i is a copy, so the caller's index stays put.
    platform::utf8::decode(text, i);
    return i;
}

char32_t characterOf(std::string_view text, std::size_t i)
{
    return platform::utf8::decode(text, i);
}

int kindColourEntry(LineKind kind)
{
    switch (kind) {
    case LineKind::Own:
        return 5;
    case LineKind::System:
        return 7;
    default:
        return 6;
    }
}

int kindSelectedColourEntry(LineKind kind)
{
    // Entries 5, 6 and 7 become 9, 10 and 11, so the selected colours must keep the order of the
    // plain ones.
    return kindColourEntry(kind) + 4;
}

bool colourCodeAt(std::string_view text, std::size_t i)
{
    // "|K7" at the end of a text counts and "|K" does not. What the two bytes are is not checked.
    return i + 2 < text.size() && text[i] == colourCodeMark;
}

std::size_t visibleEnd(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == colourCodeMark) {
            if (!colourCodeAt(text, i)) {
                return i;
            }
            // Passes the code's own bytes, so a mark inside it starts no new code. In "a||||b" the
            // first code covers bytes 1 to 3 and the mark at byte 4 is cut short, so the visible
            // text ends at 4.
            i += colourCodeBytes - 1;
        }
    }
    return text.size();
}

// "ab|K7cd" gives bytes [0, 2) in the line's own colour and [5, 7) in entry 7. Codes next to each
// other leave no empty run.
std::vector<TextRun> colourRuns(std::string_view text)
{
    std::vector<TextRun> runs;
    const std::size_t end = visibleEnd(text);
    int entry = ownColourEntry;
    std::size_t start = 0;
    for (std::size_t i = 0; i < end;) {
        if (!colourCodeAt(text, i)) {
            // Single bytes are enough here: in UTF-8 the mark's byte never occurs inside a longer
            // character.
            ++i;
            continue;
        }
        if (i > start) {
            runs.push_back({start, i, entry});
        }
        const char letter = text[i + 1];
        if (const auto digit = hexDigit(text[i + 2])) {
            if (letter == 'K' || letter == 'k') {
                // An undefined entry goes back to the line's own colour, whereas an unknown letter
                // or digit keeps the current one.
                entry = definedKEntry(*digit) ? *digit : ownColourEntry;
            } else if (letter == 'C' || letter == 'c') {
                // "|CF" gives 15 + 15 = 30, the last of the 31 table entries.
                entry = codeColourFirstEntry + *digit;
            }
        }
        i += colourCodeBytes;
        start = i;
    }
    if (end > start) {
        runs.push_back({start, end, entry});
    }
    return runs;
}

std::string withoutColourCodes(std::string_view text)
{
    std::string plain;
    plain.reserve(text.size());
    for (const TextRun& run : colourRuns(text)) {
        plain.append(text.substr(run.begin, run.end - run.begin));
    }
    return plain;
}

std::vector<SubLine> wrapLine(std::string_view text, const CharWidths& widths, int widthPx)
{
    const std::size_t end = visibleEnd(text);
    // With an 'M' of 8 pixels, a pane up to 16 wide gets a single sub-line and the rest of the
    // text is not shown.
    if (widthPx <= narrowPaneMs * widths.width('M')) {
        std::size_t i = 0;
        for (std::size_t shown = 0; i < end && shown < narrowPaneChars; i = nextCharacter(text, i)) {
            if (colourCodeAt(text, i)) {
                i += colourCodeBytes - 1;
            } else {
                ++shown;
            }
        }
        return {{0, i}};
    }
    std::vector<SubLine> subLines;
    std::size_t start = 0;
    // Each round fills one sub-line. With 10-pixel characters and a width of 90, "hello world"
    // starts at 3 and reaches 83 after "wo"; the "r" would end at 93, so the sub-lines are [0, 5)
    // and [6, 11).
    while (start < end) {
        int x = textLeftPx;
        int pendingSpaces = 0;
        bool inWord = false;
        bool anyShown = false;
        std::size_t wordStart = start;
        std::size_t breakAt = std::string_view::npos; // the first space after the last whole word
        std::size_t next = end;
        bool broke = false;
        for (std::size_t i = start; i < end;) {
            if (colourCodeAt(text, i)) {
                i += colourCodeBytes;
                continue;
            }
            if (text[i] == ' ') {
                // Only the first space after a word is a break point, so a whole run of spaces is
                // dropped there. Leading spaces set none.
                if (inWord) {
                    breakAt = i;
                    inWord = false;
                }
                pendingSpaces += widths.width(' ');
                anyShown = true;
                ++i;
                continue;
            }
            if (!inWord) {
                inWord = true;
                wordStart = i;
                // Spaces count only once another word follows, so trailing spaces never force a
                // break.
                x += pendingSpaces;
                pendingSpaces = 0;
            }
            const int w = widths.width(characterOf(text, i));
            const std::size_t after = nextCharacter(text, i);
            if (x + w > widthPx) {
                if (breakAt != std::string_view::npos) {
                    subLines.push_back({start, breakAt});
                    // A colour code between the two words lies in neither sub-line; colourRuns has
                    // to read the whole line to keep its colour.
                    next = wordStart;
                } else {
                    // One word wider than the pane breaks inside; a character wider than the pane
                    // still takes a sub-line of its own.
                    const std::size_t cut = anyShown ? i : after;
                    subLines.push_back({start, cut});
                    next = cut;
                }
                broke = true;
                break;
            }
            x += w;
            anyShown = true;
            i = after;
        }
        if (!broke) {
            subLines.push_back({start, end});
        }
        start = next;
    }
    if (subLines.empty()) {
        subLines.push_back({0, 0});
    }
    return subLines;
}

std::size_t characterAt(std::string_view text, SubLine sub, const CharWidths& widths, int startPx, int x)
{
    int right = startPx;
    for (std::size_t i = sub.begin; i < sub.end; i = nextCharacter(text, i)) {
        if (colourCodeAt(text, i)) {
            i += colourCodeBytes - 1;
            continue;
        }
        right += widths.width(characterOf(text, i));
        // With a start of 3 and 10-pixel characters, column 12 is the first character and column
        // 13 already the second.
        if (right > x) {
            return i;
        }
    }
    return sub.end;
}

} // namespace veskar::chattext
