#pragma once

#include "ui/chattext/line_store.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::chattext {

// A stretch of a line's text: bytes [begin, end); colour codes inside it are part of it.
struct TextSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const TextSpan&) const = default;
};

// A match of the find bar's text: the line and where in it.
struct FoundText {
    std::uint32_t line = 0;
    TextSpan span;
    bool operator==(const FoundText&) const = default;
};

// What "Find" looks for in the chat text (UTF-8, as the lines are): a text, without regard to
// case, character by character, in the visible text of every line the view shows (colour codes are not looked
// at, and a match may run across one). It keeps the match shown now and moves from it through the kept lines,
// wrapping around at either end. The store may change between calls: a match whose line went is
// forgotten.
class ChatFind {
public:
    // Longer text is cut: the input line that types it takes no more.
    static constexpr std::size_t needleBytesMax = 200;

    enum class Direction : std::uint8_t {
        Older, // "Next": further back in the chat
        Newer, // "Previous": forward again
    };

    // The text to find; the current match is forgotten. Empty finds nothing.
    void setNeedle(std::string_view needle);
    const std::string& needle() const { return m_needle; }
    bool active() const { return !m_folded.empty(); }
    void clear() { setNeedle({}); }

    // The match nearest the view's bottom (the store's anchor), that line included: where typing
    // the text first leads.
    std::optional<FoundText> findFromAnchor(const LineStore& store);
    // The match after the current one in that direction (from the anchor without one).
    std::optional<FoundText> find(const LineStore& store, Direction direction);
    // The match shown now, while its line is kept.
    std::optional<FoundText> current(const LineStore& store) const;

    // Where the text occurs in one line, each match after the previous one's end.
    std::vector<TextSpan> matchesIn(std::string_view line) const;

    // How many shown lines' matches there are, and which of them the current one is, counted from
    // the newest (1) back; 0 without a current match.
    struct Tally {
        std::size_t position = 0;
        std::size_t total = 0;
        bool operator==(const Tally&) const = default;
    };
    Tally tally(const LineStore& store) const;

private:
    std::optional<FoundText> search(const LineStore& store, LineRef from, std::size_t at, Direction direction,
                                    bool takeAt);

    std::string m_needle;
    std::string m_folded;
    std::optional<FoundText> m_current;
    std::uint32_t m_filling = 0;
};

} // namespace veskar::chattext
