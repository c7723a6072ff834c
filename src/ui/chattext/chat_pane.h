#pragma once

#include "ui/chattext/chat_text.h"
#include "ui/chattext/line_store.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veskar::chattext {

using core::LineKind;

// The two text panes of a chat view: the main pane, and above it, while system messages are
// docked, the pane of system lines.
enum class Pane : std::uint8_t { Main, System };

// Which lines a pane shows: the system pane only system lines; the main pane all lines, or all
// but system lines while docked.
bool passesFilter(LineKind kind, Pane pane, bool docked);
// Whether a kept line shows in a pane: it passes the pane's filter and is not hidden.
bool shownIn(const LineStore& store, LineRef line, Pane pane, bool docked);

// What one pane shows and how it measures its text.
struct PaneView {
    Pane pane = Pane::Main;
    bool docked = false;
    const CharWidths* widths = nullptr;
    int widthPx = 0;
    int heightPx = 0;
};

// One line placed in a pane: its sub-lines from topPx down, one line height each.
struct PlacedLine {
    LineRef line;
    LineKind kind = LineKind::Others;
    std::vector<SubLine> subLines;
    int topPx = 0;
};

// The lines a pane shows, found from the anchor upwards until the pane is full: newest first. Its
// cost depends on the pane's height, not on how many lines the store keeps (beyond lines the filter
// skips).
struct PaneLayout {
    std::vector<PlacedLine> lines;
    bool olderUnseen = false; // lines older than the top one pass the filter but did not fit
    bool newerUnseen = false; // the anchor is not the newest line
    bool overflows() const { return olderUnseen || newerUnseen; }
};
PaneLayout layoutPane(const LineStore& store, const PaneView& view);

// A place in the text: the line, the character in it, and the sub-line's left x and top y.
struct TextPosition {
    std::uint32_t line = 0;
    std::size_t character = 0;
    int xPx = 0;
    int topPx = 0;
    bool operator==(const TextPosition& other) const
    {
        return line == other.line && character == other.character;
    }
};

// The position under (x, y) in a laid-out pane; a point above every line counts as the start of the
// top line. Nothing when no line is shown or x lies beyond the pane.
std::optional<TextPosition> hitTest(const LineStore& store, const PaneView& view, const PaneLayout& layout,
                                    int xPx, int yPx);

// Start and end in text order: by line, then by character.
std::pair<TextPosition, TextPosition> ordered(TextPosition a, TextPosition b);

// Whether a character of a line lies inside a selection [start, end) in text order: whole lines
// between the two, and only the characters between the positions within a single line.
bool lineSelected(std::uint32_t line, TextPosition start, TextPosition end);
std::pair<std::size_t, std::size_t> selectedCharacters(std::uint32_t line, std::size_t lineBytes,
                                                       TextPosition start, TextPosition end);

// Copied text never grows past this (counted with colour codes); a larger selection copies nothing.
inline constexpr std::size_t copiedBytesMax = 40000;
// Lines of copied text are separated by this, as the desktop clipboard expects.
inline constexpr char copiedLineEnd = '\n';

// The text a selection from a to b copies: the lines passing the pane's filter, whole or (within a
// single line) the characters between the two positions, without colour codes. Nothing when it
// would pass copiedBytesMax.
std::optional<std::string> copiedText(const LineStore& store, Pane pane, bool docked, TextPosition a,
                                      TextPosition b);

// How many lines a page up or a page down moves the anchor: as many as fill the pane's height
// wrapped, at least one.
std::uint32_t pageLines(const LineStore& store, const PaneView& view, bool up);

// The vertical scroll bar the panes share: range oldest..count as 0..count-oldest, the thumb at
// the anchor.
struct ScrollBarState {
    bool enabled = false;
    int maximum = 0;
    int value = 0;
    bool operator==(const ScrollBarState&) const = default;
};
ScrollBarState scrollBarState(const LineStore* store, bool anyPaneOverflows);

} // namespace veskar::chattext
