/*
 * Checks that control characters, bidirectional overrides and bytes that are not UTF-8 come out as
 * visible marks, either as sign characters or in caret notation.
 */
#include "platform/visible_text.h"

#include <gtest/gtest.h>
#include <string>

namespace veskar::platform {
namespace {

TEST(VisibleText, ControlCharactersBecomeSignsThatNothingActsOn)
{
    // The results differ at line ends and tabs: visibleLine marks CR, LF and tab, while
    // visibleText turns CR LF into one newline, keeps the tab and marks a lone CR. Signs for codes
    // below 0x20 sit at U+2400 plus the code, so CR (0x0D) is U+240D.
    const struct {
        const char* what;
        std::string in;
        std::string line; // visibleLine
        std::string text; // visibleText
    } cases[] = {
        {"plain text and letters stay", "caf\u00E9 \u20AC", "caf\u00E9 \u20AC", "caf\u00E9 \u20AC"},
        {"a forged line", "fake\r\n[Port 07 @ LAN]", "fake\u240D\u240A[Port 07 @ LAN]",
         "fake\n[Port 07 @ LAN]"},
        {"clear screen and a window title", "\x1B[2J\x1B]0;x\x07", "\u241B[2J\u241B]0;x\u2407",
         "\u241B[2J\u241B]0;x\u2407"},
        {"NUL, tab, a lone CR and DEL", std::string("a\0b\tc\rd\x7F", 8), "a\u2400b\u2409c\u240Dd\u2421",
         "a\u2400b\tc\u240Dd\u2421"},
        {"C1 controls (OSC, CSI) as UTF-8",
         "\xC2\x9D"
         "0;x\xC2\x9B"
         "2J",
         "\uFFFD0;x\uFFFD2J", "\uFFFD0;x\uFFFD2J"},
        {"text turned around", "a\u202Eb\u2066c", "a\uFFFDb\uFFFDc", "a\uFFFDb\uFFFDc"},
        {"bytes that are not UTF-8",
         "a\x9B"
         "b\xC0\xAF"
         "c\xE2\x82",
         "a\uFFFDb\uFFFD\uFFFDc\uFFFD\uFFFD", "a\uFFFDb\uFFFD\uFFFDc\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(visibleLine(c.in), c.line) << c.what;
        EXPECT_EQ(visibleText(c.in), c.text) << c.what;
        EXPECT_EQ(visibleLine(c.line), c.line) << c.what << ": shown twice, shown the same";
    }
}

TEST(VisibleText, CaretNotationKeepsEveryOtherByte)
{
    // The length is given because the text holds a NUL. Each mark is the code with bit 0x40
    // flipped: CR 0x0D gives M, DEL 0x7F gives ?.
    EXPECT_EQ(caretNotation(std::string("<ann> fake\r\n\x1B[2J\x07\x7F\0.", 20)),
              "<ann> fake^M^J^[[2J^G^?^@.");
    EXPECT_EQ(caretNotation("caf\u00E9 \u20AC ^"), "caf\u00E9 \u20AC ^") << "characters stay as they are";
    // A C1 control, a bidirectional override and a byte that is not UTF-8 reach no terminal.
    EXPECT_EQ(caretNotation("\u009B2J \u202Eevil \xE9!"), "\uFFFD2J \uFFFDevil \uFFFD!");
}

} // namespace
} // namespace veskar::platform
