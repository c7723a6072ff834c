#pragma once

#include "core/line_kind.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veskar::chattext {

using core::LineKind;

// Character widths of one pane's font and its line height, used for wrapping and hit testing.
// Lines are UTF-8; a character is measured when a line first holds it, through the measure the view
// gives, and kept. Control characters (a peer may send any) are measured as a '?', which is what
// a view draws for them.
class CharWidths {
public:
    static constexpr int firstChar = 32;
    static constexpr int asciiEnd = 127;
    static constexpr char controlStandIn = '?';
    // Characters measured and kept, beyond which the oldest measures are forgotten.
    static constexpr std::size_t keptMeasuresMax = 4096;

    // How wide one character (firstChar and up) is drawn, in pixels.
    using Measure = std::function<int(char32_t c)>;

    CharWidths();
    // Every character the same width: for tests and for fixed-pitch fonts.
    static CharWidths fixed(int widthPx, int lineHeightPx);

    void set(unsigned char c, int widthPx);
    // Forgets every width; each is measured when a line first needs it: a chat shows few
    // characters, and measuring one loads its glyph and maybe a fallback font.
    void measureWith(Measure measure);
    int width(char c) const;
    int width(char32_t c) const;
    // The drawn width of a text, colour sequences left out.
    int width(std::string_view text) const;
    int lineHeight() const { return m_lineHeight; }
    void setLineHeight(int px) { m_lineHeight = px; }

private:
    static constexpr int unmeasured = -1;

    mutable std::array<int, asciiEnd - firstChar> m_widths{};
    Measure m_measure;
    mutable std::unordered_map<char32_t, int> m_measured;
    int m_lineHeight = 1;
};

// The byte after the character that starts at byte i of a line (one byte for a byte that starts
// no character).
std::size_t nextCharacter(std::string_view text, std::size_t i);
// The character at byte i.
char32_t characterOf(std::string_view text, std::size_t i);

// Inline colour codes: "|K" + hexadecimal digit picks a chat colour table entry ("|KE" the line's
// own), "|C" + digit one of the 16 code colours. Every "|" with two characters after it is a
// sequence that takes no width and is not drawn, a valid one or not; a "|" with fewer after it
// ends the visible text.
inline constexpr char colourCodeMark = '|';
inline constexpr std::size_t colourCodeBytes = 3;
inline constexpr int codeColourFirstEntry = 15;
inline constexpr int ownColourEntry = -1; // the line's own colour, selected or not
inline constexpr int colourTableEntries = 31;

// Chat colour table entries of the line kinds, plain and selected.
int kindColourEntry(LineKind kind);
int kindSelectedColourEntry(LineKind kind);
inline constexpr int splitterHighlightEntry = 2;
inline constexpr int systemSelectionBackgroundEntry = 3;
inline constexpr int mainSelectionBackgroundEntry = 4;

// Where the visible text of a line ends (before a "|" cut short).
std::size_t visibleEnd(std::string_view text);
// Whether a colour sequence starts at byte i (and so bytes i..i+2 are not drawn).
bool colourCodeAt(std::string_view text, std::size_t i);

// A stretch of drawn text in one colour: bytes [begin, end) of the line.
struct TextRun {
    std::size_t begin = 0;
    std::size_t end = 0;
    int entry = ownColourEntry;
    bool operator==(const TextRun&) const = default;
};
// The drawn stretches of a line with their colours, colour sequences left out.
std::vector<TextRun> colourRuns(std::string_view text);

// The line as it is copied: every "|" goes with the two characters after it.
std::string withoutColourCodes(std::string_view text);

// One sub-line of a wrapped line: bytes [begin, end) of the line's text.
struct SubLine {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const SubLine&) const = default;
};

// Left margin of a pane's text in pixels.
inline constexpr int textLeftPx = 3;
// Below this many "M" widths the pane is too narrow to wrap: each line shows its first few
// characters only.
inline constexpr int narrowPaneMs = 2;
inline constexpr std::size_t narrowPaneChars = 4;

// Splits a line into the sub-lines a pane of widthPx shows: after the last word that fits (the space
// after it is dropped), or inside a word longer than the pane. Every sub-line but that of an empty
// line holds at least one character, so wrapping always advances.
std::vector<SubLine> wrapLine(std::string_view text, const CharWidths& widths, int widthPx);

// The character of a sub-line under pixel column x (sub-line starting at x startPx): the first
// character whose right edge passes x, or the sub-line's end.
std::size_t characterAt(std::string_view text, SubLine sub, const CharWidths& widths, int startPx, int x);

} // namespace veskar::chattext
