/*
 * Pins how text passes between UTF-8 and the bytes a network's encoding puts on the wire. Tables
 * of texts and bytes go through sending and reading back, then the choice between UTF-8 and a code
 * page for what arrives; further tests cover name lookup, cutting at byte limits and comparing
 * names. Encodings are looked up by name or taken from the class, and the tests only hold
 * references to them.
 */
#include "platform/byte_io.h"
#include "platform/text_encoding.h"
#include "platform/utf8.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace veskar::platform {
namespace {

// ASSERT_NE can't be used in a function that returns a value, so an unknown name records a failure
// and the test goes on with Windows-1252 instead of dereferencing null.
const TextEncoding& encoding(const char* name)
{
    const TextEncoding* found = TextEncoding::named(name);
    EXPECT_NE(found, nullptr) << name;
    return found ? *found : TextEncoding::windows1252();
}

// What each encoding sends for a text of its script, and reads back.
TEST(TextEncoding, EachEncodingSendsItsScriptAndReadsItBack)
{
    // A hex escape takes in every hex digit after it, so the 5 behind the euro byte is written
    // \x35 and the d behind \xF3 is written \x64.
    const struct {
        const char* encoding;
        const char* utf8;
        const char* wire;
    } cases[] = {
        {"WINDOWS-1252", "caf\u00E9 \u20AC5", "caf\xE9 \x80\x35"},
        {"WINDOWS-1250", "\u0141\u00F3d\u017A", "\xA3\xF3\x64\x9F"},
        {"WINDOWS-1251", "\u041F\u0440\u0438\u0432\u0435\u0442", "\xCF\xF0\xE8\xE2\xE5\xF2"},
        {"WINDOWS-1253", "\u0393\u03B5\u03B9\u03AC", "\xC3\xE5\xE9\xDC"},
        {"WINDOWS-1254", "\u0130stanbul \u011F", "\xDDstanbul \xF0"},
        {"WINDOWS-1257", "\u0104\u017Euolas", "\xC0\xFEuolas"},
        {"UTF-8", "\u65E5\u672C \U0001F600", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        const TextEncoding& e = encoding(c.encoding);
        EXPECT_EQ(e.fromUtf8(c.utf8), c.wire) << c.encoding;
        // The code-page rows read back only because their bytes are not valid UTF-8: \xCF, for
        // one, needs a continuation byte next, and \xF0 is none. A new row whose bytes happen to
        // form UTF-8 would fail here.
        EXPECT_EQ(e.toUtf8(c.wire), c.utf8) << c.encoding;
        EXPECT_TRUE(e.missingCharacters(c.utf8).empty()) << c.encoding;
    }
    // A repeated character is listed once, in order of first appearance: three go in, two come
    // out.
    EXPECT_EQ(TextEncoding::windows1252().missingCharacters("\u041F\u0440\u041F"),
              (std::vector<std::string>{"\u041F", "\u0440"}));
    EXPECT_TRUE(TextEncoding::utf8().missingCharacters("\u041F \U0001F600").empty());
}

TEST(TextEncoding, NamesAsTheUserTypesThem)
{
    EXPECT_EQ(encoding("cp1251").name(), "WINDOWS-1251");
    EXPECT_EQ(encoding("Windows-1250").name(), "WINDOWS-1250");
    EXPECT_EQ(encoding("utf8").name(), "UTF-8");
    EXPECT_EQ(&encoding("WINDOWS-1251"), &encoding("cp1251")) << "one object per encoding";
    EXPECT_EQ(TextEncoding::named("no-such-encoding"), nullptr);
    EXPECT_EQ(TextEncoding::named(""), nullptr);
    EXPECT_EQ(TextEncoding::offered().front(), "WINDOWS-1252");
}

// Whatever the network sends, a text that is UTF-8 is read as UTF-8, and anything else in the
// network's code page (Windows-1252 on a network that sends UTF-8).
TEST(TextEncoding, WhatArrivesIsReadByTheReceivingRule)
{
    const struct {
        const char* what;
        std::string wire;
        bool readsAsUtf8;
    } cases[] = {
        {"Windows-1252 text", "caf\xE9", false},
        {"UTF-8 text", "caf\xC3\xA9", true},
        {"ASCII reads the same either way", "plain", false},
        {"Windows-1252 that happens to look like UTF-8 (\"\u00C3\u00A9\")", "\xC3\xA9", true},
        {"an overlong '/'", "\xC0\xAF", false},
        {"a surrogate", "\xED\xA0\x80", false},
        {"a sequence cut short", "\xE6\x97", false},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
        {"a five-byte lead", "\xF8\x88\x80\x80\x80", false},
        {"a stray continuation byte", "a\x80", false},
        {"UTF-8 then a Windows-1252 byte", "\xC3\xA9 \xE9", false},
        {"the replacement character itself", "\xEF\xBF\xBD", true},
        {"a character of four bytes", "\xF0\x9F\x98\x80", true},
    };
    const TextEncoding& cp1251 = encoding("WINDOWS-1251");
    for (const auto& c : cases) {
        // Plain ASCII gives false, as it holds no multi-byte character. One bad byte decides for
        // the whole text: \xC3\xA9 \xE9 goes to the code page entirely, its first two bytes
        // included.
        EXPECT_EQ(TextEncoding::readsAsUtf8(c.wire), c.readsAsUtf8) << c.what;
        const std::string read = cp1251.toUtf8(c.wire);
        EXPECT_TRUE(utf8::isValid(read)) << c.what;
        if (c.readsAsUtf8) {
            EXPECT_EQ(read, c.wire) << c.what;
        } else {
            EXPECT_EQ(read, cp1251.codePage().toUtf8(c.wire)) << c.what;
        }
    }
    EXPECT_EQ(TextEncoding::utf8().toUtf8("caf\xE9"), "caf\u00E9")
        << "a UTF-8 network reads the rest as Windows-1252";
}

TEST(TextEncoding, ANetworkOnWindows1252SendsWhatItAlwaysSent)
{
    const TextEncoding& cp1252 = TextEncoding::windows1252();
    // NUL is left out. The counter is wider than a byte because an 8-bit one would wrap before it
    // reached 256.
    for (unsigned byte = 1; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(cp1252.fromUtf8(cp1252.codePage().toUtf8(one)), one) << byte;
        // Even a lead byte such as \xC3 starts no UTF-8 character when c follows it, so the cut
        // falls at byte 3 and doesn't back up.
        EXPECT_EQ(cp1252.cut("ab" + one + "cd", 3), "ab" + one) << byte;
    }
}

// Limits stay in bytes as the wire counts them; a text is cut between two characters.
TEST(TextEncoding, TextsAreCutBetweenCharacters)
{
    const std::string japanese = "\u65E5\u672C\u8A9E\u65E5\u672C\u8A9E"; // 6 characters, 18 bytes
    const TextEncoding& utf8Network = TextEncoding::utf8();
    EXPECT_EQ(utf8Network.fromUtf8(japanese, 15), "\u65E5\u672C\u8A9E\u65E5\u672C");
    // 14 bytes hold four characters of three bytes; the two spare bytes stay unused rather than
    // take part of a fifth.
    EXPECT_EQ(utf8Network.fromUtf8(japanese, 14), "\u65E5\u672C\u8A9E\u65E5");
    EXPECT_EQ(utf8Network.fitting("\U0001F600\U0001F600", 7), "\U0001F600");
    EXPECT_EQ(utf8Network.wireBytes(japanese), 18u);
    // One byte a character in a code page: a field of 15 takes 15 Cyrillic letters.
    const std::string cyrillic =
        "\u0414\u043C\u0438\u0442\u0440\u0438\u0439\u0414\u043C\u0438\u0442\u0440\u0438"
        "\u0439\u0414\u043C";
    const TextEncoding& cp1251 = encoding("WINDOWS-1251");
    EXPECT_EQ(cp1251.wireBytes(cyrillic), 16u);
    EXPECT_EQ(cp1251.fromUtf8(cyrillic, 15).size(), 15u);
    // The limit counts wire bytes but the result is UTF-8: 15 letters of two bytes each are the
    // first 30 bytes.
    EXPECT_EQ(cp1251.fitting(cyrillic, 15), cyrillic.substr(0, 30));

    // A fixed field of 16 bytes holds a 15-byte nick: five characters of three bytes.
    std::vector<std::uint8_t> field(16, 0xEE);
    ByteWriter(field).fixedText(japanese, field.size());
    EXPECT_EQ(std::string(field.begin(), field.begin() + 15), "\u65E5\u672C\u8A9E\u65E5\u672C");
    // The field began as 0xEE throughout, so this zero was written by fixedText.
    EXPECT_EQ(field[15], 0);
    ByteWriter(field).fixedText("\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9\xE9",
                                field.size());
    EXPECT_EQ(std::string(field.begin(), field.begin() + 15), std::string(15, '\xE9'))
        << "a code page: at the byte";
}

TEST(TextEncoding, NamesCompareByTheirCharacters)
{
    const TextEncoding& cp1251 = encoding("WINDOWS-1251");
    EXPECT_TRUE(
        cp1251.equalNoCase("\xC4\xCC\xC8\xD2\xD0\xC8\xC9", "\u0434\u043C\u0438\u0442\u0440\u0438\u0439"))
        << "the same nick sent in Windows-1251 and in UTF-8";
    EXPECT_TRUE(TextEncoding::utf8().equalNoCase("\u00C9mile", "\u00E9MILE"));
    // Only case is ignored; an accent still tells two names apart.
    EXPECT_FALSE(TextEncoding::utf8().equalNoCase("\u00C9mile", "Emile"));
    EXPECT_TRUE(TextEncoding::windows1252().equalNoCase("\xC9mile", "\xE9MILE")) << "as before UTF-8";
    EXPECT_EQ(TextEncoding::utf8().toUpper("caf\u00E9 \u0434\u043E\u043C"), "CAF\u00C9 \u0414\u041E\u041C");
    EXPECT_EQ(TextEncoding::utf8().toLower("\u0393\u0395\u0399\u0386"), "\u03B3\u03B5\u03B9\u03AC");
}

} // namespace
} // namespace veskar::platform
