#include "platform/code_page.h"
#include "platform/text_format.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace veskar::platform {
namespace {

// Builds text byte by byte, so that a zero byte is kept; made from a plain literal, the string
// would end there.
std::string byteText(std::initializer_list<unsigned> bytes)
{
    std::string text;
    for (const unsigned byte : bytes) {
        text.push_back(static_cast<char>(byte));
    }
    return text;
}

const CodePage& cp1252 = CodePage::windows1252();

// This includes the bytes that stand for no character, such as 0x81, which pass as the control
// code of the same number.
TEST(CodePage, EveryByteSurvivesTheTripThroughUtf8)
{
    for (unsigned byte = 0; byte < 256; ++byte) {
        const std::string one = byteText({byte});
        EXPECT_EQ(cp1252.fromUtf8(cp1252.toUtf8(one)), one) << "byte " << byte;
    }
}

TEST(CodePage, Windows1252Characters)
{
    const struct {
        unsigned byte;
        const char* utf8;
    } cases[] = {
        {0x41, "A"},        {0x80, "\u20AC"}, {0x8A, "\u0160"}, {0x92, "\u2019"},   {0x9F, "\u0178"},
        {0xA0, "\u00A0"},   {0xE9, "\u00E9"}, {0xFF, "\u00FF"}, {0x81, "\xC2\x81"}, // undefined: C1 control
        {0x9D, "\xC2\x9D"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp1252.toUtf8(byteText({c.byte})), c.utf8) << "byte " << c.byte;
        EXPECT_EQ(cp1252.fromUtf8(c.utf8), byteText({c.byte})) << "byte " << c.byte;
    }
    // 0x81 converts all the same, so isDefined is what tells such a byte from a real character.
    EXPECT_FALSE(cp1252.isDefined(0x81));
    EXPECT_TRUE(cp1252.isDefined(0x80));
    EXPECT_EQ(cp1252.toUtf8(byteText({'C', 'a', 'f', 0xE9, ' ', 0x80, '5'})), "Caf\u00E9 \u20AC5");
}

TEST(CodePage, TheBuiltInWindows1252IsIconvs)
{
    const auto asked = CodePage::create("WINDOWS-1252");
    ASSERT_NE(asked, nullptr);
    for (unsigned byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<std::uint8_t>(byte);
        EXPECT_EQ(cp1252.codePoint(b), asked->codePoint(b)) << "byte " << byte;
        EXPECT_EQ(cp1252.isDefined(b), asked->isDefined(b)) << "byte " << byte;
    }
}

// A valid character that the page lacks costs one mark, however many bytes it has, while broken
// UTF-8 costs one mark for each bad byte: the three-byte surrogate gives three, the valid
// four-byte character one.
TEST(CodePage, WhatTheCodePageLacksOrIsNotUtf8BecomesQuestionMarks)
{
    const struct {
        const char* utf8;
        const char* expected;
    } cases[] = {
        {"\u65E5\u672C", "??"},         // not in the code page
        {"a\xC3", "a?"},                // cut short
        {"\xC0\xAF", "??"},             // overlong '/'
        {"\xED\xA0\x80", "???"},        // a surrogate
        {"\xF4\x90\x80\x80x", "????x"}, // beyond U+10FFFF
        {"\x80z", "?z"},                // stray continuation byte
        {"\xEF\xBF\xBD", "?"},          // the replacement character itself
        {"\xF0\x9F\x98\x80", "?"},      // a four-byte character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cp1252.fromUtf8(c.utf8), c.expected) << c.utf8;
    }
}

TEST(CodePage, TheCharactersItLacksAreNamedOnceEach)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(cp1252.missingCharacters("caf\u00E9 \u20AC"), Names{}) << "all in Windows-1252";
    EXPECT_EQ(cp1252.missingCharacters("\u65E5\u672C\u8A9E \u65E5\u672C"),
              (Names{"\u65E5", "\u672C", "\u8A9E"}));
    // A broken byte is reported as U+FFFD, since it has no character of its own to name.
    EXPECT_EQ(cp1252.missingCharacters("a\xC3 \xF0\x9F\x98\x80"), (Names{"\uFFFD", "\xF0\x9F\x98\x80"}));
}

// The distance between the cases varies, 0x20 for 0xE9 and 0xC9 but 0x60 for 0xFF and 0x9F, so no
// fixed offset can do this.
TEST(CodePage, CaseTableOfWindows1252)
{
    const std::pair<unsigned, unsigned> pairs[] = {
        {'a', 'A'},   {'z', 'Z'},   {0xE9, 0xC9}, {0xE0, 0xC0}, {0xFE, 0xDE},
        {0x9A, 0x8A}, {0x9C, 0x8C}, {0x9E, 0x8E}, {0xFF, 0x9F},
    };
    for (const auto& [lower, upper] : pairs) {
        EXPECT_EQ(cp1252.toUpper(static_cast<std::uint8_t>(lower)), upper) << lower;
        EXPECT_EQ(cp1252.toLower(static_cast<std::uint8_t>(upper)), lower) << upper;
    }
    // No case, or the other case is not in the code page: unchanged both ways.
    for (const unsigned same : {0x31u, 0x5Fu, 0xDFu, 0xF7u, 0xD7u, 0xB5u, 0x83u, 0x81u, 0x80u}) {
        // 0xD7 and 0xF7, the multiplication and division signs, are 0x20 apart like a letter pair
        // and must still not be swapped.
        EXPECT_EQ(cp1252.toUpper(static_cast<std::uint8_t>(same)), same) << same;
        EXPECT_EQ(cp1252.toLower(static_cast<std::uint8_t>(same)), same) << same;
    }
    // Changing the case twice must give the same as changing it once, for every byte.
    for (unsigned byte = 0; byte < 256; ++byte) {
        const auto b = static_cast<std::uint8_t>(byte);
        EXPECT_EQ(cp1252.toUpper(cp1252.toUpper(b)), cp1252.toUpper(b)) << byte;
        EXPECT_EQ(cp1252.toLower(cp1252.toLower(b)), cp1252.toLower(b)) << byte;
    }
    EXPECT_EQ(cp1252.toUpper(byteText({'p', 'o', 'r', 't', 0xE9, 0xFF})),
              byteText({'P', 'O', 'R', 'T', 0xC9, 0x9F}));
    EXPECT_EQ(cp1252.toLower(std::string("Port 07")), "port 07");
}

TEST(CodePage, ComparisonWithoutRegardToCase)
{
    EXPECT_TRUE(
        cp1252.equalNoCase(byteText({0xC4, 'r', 'g', 'e', 'r'}), byteText({0xE4, 'R', 'G', 'E', 'R'})));
    EXPECT_TRUE(cp1252.equalNoCase("", ""));
    EXPECT_FALSE(cp1252.equalNoCase("room", "rooms"));
    EXPECT_FALSE(cp1252.equalNoCase("e", byteText({0xE9}))); // accents count

    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"Alpha", "alpha", 0},  {"alpha", "BETA", -1}, {"Zeta", "alpha", 1},
        {"room", "Room 2", -1}, {"_x", "ax", -1},      {"", "a", -1},
    };
    for (const auto& c : cases) {
        // Only the sign of the result counts. Placing "_x" before "ax" fits an order by small
        // letters: '_' is 0x5F and 'a' 0x61, whereas 'A', 0x41, would come first.
        const int result = cp1252.compareNoCase(c.a, c.b);
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
        // Swapping the operands must flip the sign, or a sort using this comparison would have no
        // consistent order.
        const int reverse = cp1252.compareNoCase(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign) << c.b << " vs " << c.a;
    }
}

TEST(CodePage, OtherCodePagesByName)
{
    auto cyrillic = CodePage::create("WINDOWS-1251");
    ASSERT_NE(cyrillic, nullptr);
    EXPECT_EQ(cyrillic->toUtf8(byteText({0xC0, 0xE0, 0xA8})), "\u0410\u0430\u0401");
    EXPECT_EQ(cyrillic->toUpper(0xE0), 0xC0); // а -> А
    EXPECT_EQ(cyrillic->toLower(0xA8), 0xB8); // Ё -> ё
    EXPECT_EQ(cyrillic->fromUtf8("\u00E9"), "?");

    auto greek = CodePage::create("WINDOWS-1253");
    ASSERT_NE(greek, nullptr);
    // Final sigma, sigma and capital sigma are one letter to a comparison.
    EXPECT_TRUE(greek->equalNoCase(byteText({0xF2}), byteText({0xD3})));
    // Both are small letters, so lowering each side would leave them different; they meet in their
    // shared capital, 0xD3.
    EXPECT_TRUE(greek->equalNoCase(byteText({0xF3}), byteText({0xF2})));
    EXPECT_EQ(greek->toUpper(0xF2), 0xD3);

    // A page that cannot be used gives null, so callers must test the result before following it.
    EXPECT_EQ(CodePage::create("NO-SUCH-CODE-PAGE"), nullptr);
    EXPECT_EQ(CodePage::create("UTF-8"), nullptr);  // not single-byte
    EXPECT_EQ(CodePage::create("UTF-16"), nullptr); // ASCII would not stay ASCII
    EXPECT_EQ(CodePage::create(""), nullptr);
}

TEST(TextFormat, TheProgramsFormats)
{
    EXPECT_EQ(formatText("%02X.%02X.%02X.%02X#%02X", 192, 168, 1, 5, 3), "C0.A8.01.05#03");
    EXPECT_EQ(formatText("Port %.2i", 7), "Port 07");
    EXPECT_EQ(formatText("Port %.2i", 42), "Port 42");
    EXPECT_EQ(formatText("%.1f Kb", 12.0), "12.0 Kb");
    EXPECT_EQ(formatText("%.2f Mb", 1.5), "1.50 Mb");
    EXPECT_EQ(formatText("VskDelMsg.%03x", 25), "VskDelMsg.019");
    EXPECT_EQ(formatText(" (%i%%)", 25), " (25%)");
    EXPECT_EQ(formatText("%s", ""), "");
    // Long enough to outgrow a modest fixed buffer; the result must keep all 5002 characters.
    const std::string longText(5000, 'x');
    EXPECT_EQ(formatText("<%s>", longText.c_str()), "<" + longText + ">");
}

} // namespace
} // namespace veskar::platform
