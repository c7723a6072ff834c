/*
 * Checks the chat text functions against tables of small inputs: wrapping a line into sub-lines,
 * cutting it into coloured runs, measuring characters and finding the character under a pixel.
 * They share one convention: positions are byte offsets into the raw line, colour codes included,
 * while the codes themselves take no width and are not copied. The tests build their widths by
 * hand or from a lambda, so no font is needed and the expected pixels can be worked out on paper.
 */
#include "ui/chattext/chat_text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace veskar::chattext {
namespace {

// Every character 10 pixels wide: a pane of 53 pixels holds 5 characters after the 3-pixel margin.
const CharWidths tenPx = CharWidths::fixed(10, 12);

// Returns the visible text of each sub-line, so the tables need not spell out offsets. The two
// range checks come before the substr call, whose start must not lie past the end of the text.
std::vector<std::string> shownSubLines(std::string_view text, const CharWidths& widths, int paneWidth)
{
    std::vector<std::string> shown;
    for (const SubLine& sub : wrapLine(text, widths, paneWidth)) {
        EXPECT_LE(sub.begin, sub.end);
        EXPECT_LE(sub.end, text.size());
        shown.push_back(withoutColourCodes(text.substr(sub.begin, sub.end - sub.begin)));
    }
    return shown;
}

TEST(WordWrap, SplitsLinesAsThePaneWidthAllows)
{
    // These copies are locals declared before the table because a row holds its widths by
    // reference; tenPx itself stays unchanged for the other rows.
    CharWidths wideW = tenPx;
    wideW.set('W', 100);
    CharWidths wideQuestion = tenPx;
    wideQuestion.set('?', 30);
    struct Case {
        const char* story;
        std::string text;
        const CharWidths& widths;
        int paneWidth;
        std::vector<std::string> expected;
    };
    // Widths follow from the 3-pixel margin: 93 pixels leave 90, so 9 characters fit, and "one
    // two" (7) stays while "one two three" (13) breaks. At 20 pixels 17 are left, too few to wrap
    // by, and the rest of the line is not shown.
    const Case cases[] = {
        {"a line that fits stays whole", "hello", tenPx, 53, {"hello"}},
        {"several words break after the last word that fits, dropping the space",
         "one two three",
         tenPx,
         93,
         {"one two", "three"}},
        {"two words of a pane's width each", "hello world", tenPx, 53, {"hello", "world"}},
        {"one long word breaks inside the word", "abcdefghijkl", tenPx, 53, {"abcde", "fghij", "kl"}},
        {"a long word after a short one starts a sub-line of its own",
         "ab abcdefghij",
         tenPx,
         53,
         {"ab", "abcde", "fghij"}},
        {"spaces at the end never wrap", "abcde     ", tenPx, 53, {"abcde     "}},
        {"the spaces between two broken words go", "ab   cd", tenPx, 53, {"ab", "cd"}},
        {"colour codes take no width", "|K8abcde|KEfg", tenPx, 53, {"abcde", "fg"}},
        {"a character wider than the pane still takes a sub-line", "Wab", wideW, 53, {"W", "ab"}},
        {"control bytes are as wide as the '?' drawn for them",
         "\x01\x02",
         wideQuestion,
         53,
         {"\x01", "\x02"}},
        {"an empty line is one empty sub-line", "", tenPx, 53, {""}},
        {"a word of characters of three bytes breaks between characters, never inside one",
         "\u65E5\u672C\u8A9E\u65E5\u672C\u8A9E\u65E5",
         tenPx,
         53,
         {"\u65E5\u672C\u8A9E\u65E5\u672C", "\u8A9E\u65E5"}},
        {"a pane too narrow to wrap shows the first four characters", "|C1abcdefg", tenPx, 20, {"abcd"}},
        {"a pipe cut short ends what is shown", "abc|K", tenPx, 53, {"abc"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shownSubLines(c.text, c.widths, c.paneWidth), c.expected) << c.story;
    }
}

TEST(ColourCodes, SplitALineIntoColouredRuns)
{
    struct Case {
        const char* text;
        // Begin and end are half-open byte offsets into the raw text. In "|K8<Bob> |KE hello" the
        // first code fills bytes 0 to 2, so the run starts at 3 and ends at 9, where the next code
        // begins.
        std::vector<TextRun> runs;
        const char* copied;
    };
    // The digit is hexadecimal and letters count in either case. K gives the digit itself, C gives
    // 15 more: C9 is 15 + 9 = 24 and cf is 15 + 15 = 30. A pipe takes the two characters after it
    // whether or not they form a code.
    const Case cases[] = {
        {"plain", {{0, 5, ownColourEntry}}, "plain"},
        {"|K8<Bob> |KE hello", {{3, 9, 8}, {12, 18, ownColourEntry}}, "<Bob>  hello"},
        {"|C9blue|KE and", {{3, 7, 24}, {10, 14, ownColourEntry}}, "blue and"},
        {"|k5low|cfcase", {{3, 6, 5}, {9, 13, 30}}, "lowcase"},
        {"|K0entries without a colour show the line's",
         {{3, 43, ownColourEntry}},
         "entries without a colour show the line's"},
        {"|Kz is a sequence that changes nothing",
         {{3, 38, ownColourEntry}},
         " is a sequence that changes nothing"},
        {"a pipe | eats two", {{0, 7, ownColourEntry}, {10, 17, ownColourEntry}}, "a pipe ats two"},
        {"ends in |K", {{0, 8, ownColourEntry}}, "ends in "},
        {"|K8", {}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colourRuns(c.text), c.runs) << c.text;
        EXPECT_EQ(withoutColourCodes(c.text), c.copied) << c.text;
    }
}

TEST(CharWidths, EveryCharacterHasAWidth)
{
    CharWidths widths = CharWidths::fixed(7, 12);
    widths.set('?', 9);
    // Control characters take the width of '?', here 9, not the fixed 7.
    EXPECT_EQ(widths.width('\0'), 9);
    EXPECT_EQ(widths.width('\x1f'), 9);
    EXPECT_EQ(widths.width(' '), 7);
    EXPECT_EQ(widths.width("|K8ab\x01"), 7 + 7 + 9);
    EXPECT_EQ(widths.width("\u65E5\u00E9"), 7 + 7) << "without a measure, as wide as an M";
}

TEST(CharWidths, EachCharacterIsMeasuredOnceWhenALineFirstNeedsIt)
{
    std::vector<char32_t> measured;
    CharWidths widths;
    widths.measureWith([&measured](char32_t c) {
        measured.push_back(c);
        return c == 'W' ? 12 : (c == 0x65E5 ? 14 : 6);
    });
    EXPECT_TRUE(measured.empty());
    // A character of several bytes is one character, measured once.
    EXPECT_EQ(widths.width("|K8WaW\x01\u65E5\u65E5"), 12 + 6 + 12 + 6 + 14 + 14);
    // The order is that of first use. The second W and the second three-byte character come from
    // what was kept, and the byte 1 is measured as '?'.
    EXPECT_EQ(measured, (std::vector<char32_t>{'W', 'a', '?', 0x65E5}));

    // Another font: what was measured with the first is forgotten.
    widths.measureWith([](char32_t) { return 8; });
    EXPECT_EQ(widths.width('W'), 8);
    EXPECT_EQ(widths.width(char32_t{0x65E5}), 8);
}

TEST(HitCharacter, IsTheFirstWhoseRightEdgePassesX)
{
    const std::string text = "|K8abc";
    const SubLine sub{0, text.size()};
    struct Case {
        int x;
        std::size_t character;
    };
    // Text starts at pixel 3, so 'a' covers pixels up to 12 and 13 already belongs to 'b'. An x
    // left of the text gives offset 3, the first visible character and not the code; an x past the
    // end gives the text's size, 6.
    const Case cases[] = {{0, 3}, {12, 3}, {13, 4}, {22, 4}, {23, 5}, {32, 5}, {33, 6}, {500, 6}};
    for (const Case& c : cases) {
        EXPECT_EQ(characterAt(text, sub, tenPx, textLeftPx, c.x), c.character) << c.x;
    }
    // A character of several bytes is hit at its first byte.
    const std::string utf8 = "a\u65E5b";
    // The three-byte character covers pixels 13 to 22, so 15 gives its first byte, 1, and 25 falls
    // on 'b' at byte 4.
    EXPECT_EQ(characterAt(utf8, {0, utf8.size()}, tenPx, textLeftPx, 15), 1u);
    EXPECT_EQ(characterAt(utf8, {0, utf8.size()}, tenPx, textLeftPx, 25), 4u);
}

} // namespace
} // namespace veskar::chattext
