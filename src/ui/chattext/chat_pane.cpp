/*
 * Turns stored lines into what a pane shows and maps pixels back to text, keeping no state of its
 * own. layoutPane walks from the store's anchor towards older lines; hitTest searches its result,
 * and paging up reads its top line. Two positions put in text order then bound the lines that
 * copiedText walks, oldest first. A layout holds refs into the store's ring, so it must be made
 * anew after lines are appended or cleared.
 */
#include "ui/chattext/chat_pane.h"

#include <algorithm>

namespace veskar::chattext {

bool passesFilter(LineKind kind, Pane pane, bool docked)
{
    const bool system = kind == LineKind::System;
    if (pane == Pane::System) {
        return system;
    }
    return !docked || !system;
}

bool shownIn(const LineStore& store, LineRef line, Pane pane, bool docked)
{
    return !store.hidden(line) && passesFilter(store.kind(line), pane, docked);
}

// Lines are stacked upwards from the bottom edge, so the topmost may start above the pane with a
// negative topPx. With a height of 50 and one-row lines of 20, the tops are 30, 10 and -10.
PaneLayout layoutPane(const LineStore& store, const PaneView& view)
{
    PaneLayout layout;
    if (view.widths == nullptr || view.heightPx <= 0) {
        return layout;
    }
    // At least 1, so every placed line takes some height and the walk stops once the pane is full.
    const int lineHeight = std::max(1, view.widths->lineHeight());
    const LineRef anchor = store.anchor();
    layout.newerUnseen = anchor.valid() && !store.following();
    int y = view.heightPx;
    for (LineRef at = anchor; at.valid(); at = store.older(at)) {
        if (!shownIn(store, at, view.pane, view.docked)) {
            continue;
        }
        const LineKind kind = store.kind(at);
        // Tested after the filter, so olderUnseen means that an older line which would show was
        // really found.
        if (y <= 0) {
            layout.olderUnseen = true;
            break;
        }
        std::vector<SubLine> subLines = wrapLine(store.text(at), *view.widths, view.widthPx);
        y -= static_cast<int>(subLines.size()) * lineHeight;
        layout.lines.push_back({at, kind, std::move(subLines), y});
    }
    return layout;
}

std::optional<TextPosition> hitTest(const LineStore& store, const PaneView& view, const PaneLayout& layout,
                                    int xPx, int yPx)
{
    if (layout.lines.empty() || view.widths == nullptr || xPx >= view.widthPx) {
        return std::nullopt;
    }
    const int lineHeight = std::max(1, view.widths->lineHeight());
    // Going from the newest line up, last sub-line first, the tops only decrease, so the first top
    // not below yPx is the row hit. A point under the text takes the bottom row.
    for (const PlacedLine& placed : layout.lines) {
        for (std::size_t k = placed.subLines.size(); k-- > 0;) {
            const int top = placed.topPx + static_cast<int>(k) * lineHeight;
            if (top <= yPx) {
                const std::size_t character =
                    characterAt(store.text(placed.line), placed.subLines[k], *view.widths, textLeftPx, xPx);
                return TextPosition{placed.line.number, character, xPx, top};
            }
        }
    }
    const PlacedLine& top = layout.lines.back();
    // front() exists because wrapLine gives even an empty line one sub-line.
    return TextPosition{top.line.number, top.subLines.front().begin, textLeftPx, top.topPx};
}

std::pair<TextPosition, TextPosition> ordered(TextPosition a, TextPosition b)
{
    if (b.line < a.line || (b.line == a.line && b.character < a.character)) {
        return {b, a};
    }
    return {a, b};
}

bool lineSelected(std::uint32_t line, TextPosition start, TextPosition end)
{
    return line >= start.line && line <= end.line;
}

std::pair<std::size_t, std::size_t> selectedCharacters(std::uint32_t line, std::size_t lineBytes,
                                                       TextPosition start, TextPosition end)
{
    if (!lineSelected(line, start, end)) {
        return {0, 0};
    }
    if (start.line == end.line) {
        return {std::min(start.character, lineBytes), std::min(end.character, lineBytes)};
    }
    return {0, lineBytes};
}

std::optional<std::string> copiedText(const LineStore& store, Pane pane, bool docked, TextPosition a,
                                      TextPosition b)
{
    const auto [start, end] = ordered(a, b);
    std::string copied;
    std::size_t rawBytes = 0;
    bool first = true;
    // A start above every kept line counts as the oldest line.
    for (LineRef at = store.line(std::max(start.line, store.oldest())); at.valid() && at.number <= end.line;
         at = store.newer(at)) {
        if (!shownIn(store, at, pane, docked)) {
            continue;
        }
        const std::string_view text = store.text(at);
        const auto [from, to] = selectedCharacters(at.number, text.size(), start, end);
        // selectedCharacters keeps from within the line's size, as substr requires.
        const std::string_view piece = text.substr(from, to > from ? to - from : 0);
        // Adds one byte for each separator; a total of exactly copiedBytesMax still passes.
        rawBytes += piece.size() + (first ? 0 : 1);
        if (rawBytes > copiedBytesMax) {
            return std::nullopt;
        }
        if (!first) {
            copied += copiedLineEnd;
        }
        copied += withoutColourCodes(piece);
        first = false;
    }
    // An empty string when no line in the range shows; nullopt stands for the size limit alone.
    return copied;
}

// Counts line numbers, as scrolling the store does, so lines the pane leaves out are included.
std::uint32_t pageLines(const LineStore& store, const PaneView& view, bool up)
{
    const LineRef anchor = store.anchor();
    if (!anchor.valid() || view.widths == nullptr) {
        return 1;
    }
    if (up) {
        // The top line, shown whole or in part, comes to the bottom.
        const PaneLayout layout = layoutPane(store, view);
        const std::uint32_t top = layout.lines.empty() ? anchor.number : layout.lines.back().line.number;
        return std::max<std::uint32_t>(1, anchor.number - top);
    }
    const int lineHeight = std::max(1, view.widths->lineHeight());
    int filled = 0;
    std::uint32_t lines = 0;
    for (LineRef at = store.newer(anchor); at.valid(); at = store.newer(at)) {
        if (shownIn(store, at, view.pane, view.docked)) {
            filled +=
                static_cast<int>(wrapLine(store.text(at), *view.widths, view.widthPx).size()) * lineHeight;
            // The line that overflows is not counted: a height of 50 with one-row lines of 20 sums
            // to 20, 40, 60 and gives 2.
            if (filled > view.heightPx) {
                break;
            }
        }
        ++lines;
    }
    return std::max<std::uint32_t>(1, lines);
}

ScrollBarState scrollBarState(const LineStore* store, bool anyPaneOverflows)
{
    if (store == nullptr || store->empty() || !anyPaneOverflows) {
        return {};
    }
    return {true, static_cast<int>(store->count() - store->oldest()),
            static_cast<int>(store->anchor().number - store->oldest())};
}

} // namespace veskar::chattext
