/*
 * Tests a registry tree kept in memory and its REGEDIT4 text form. Parsing builds keys and values
 * from text and counts the lines it could not use instead of failing; serialising writes the tree
 * back out. The tests compare raw value bytes after parsing, after a full write and read, and
 * after lookups that differ in letter case, then check which key names are refused.
 */
#include "platform/registry_hive.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace veskar::platform {
namespace {

// Builds the stored form of a string value, whose data normally includes a closing zero byte; the
// flag leaves it out for values that lack one.
std::vector<std::uint8_t> bytesOf(std::string_view text, bool terminator)
{
    std::vector<std::uint8_t> out(text.begin(), text.end());
    if (terminator) {
        out.push_back(0);
    }
    return out;
}

struct Expected {
    std::string key;
    std::string value;
    RegType type;
    // Raw bytes as stored, so numbers are little-endian: dword:0000000a is expected as 10, 0, 0,
    // 0.
    std::vector<std::uint8_t> data;
};

struct ParseCase {
    const char* what;
    std::string text;
    std::vector<Expected> values;
    // Lines the parser must report as unusable. In the case without a header, eight lines are bad:
    // the open quote, the bad hex digit, the nine-digit dword, the deletion mark, the garbage, the
    // deleted section, the value under it and the unclosed section. The missing header makes nine.
    std::size_t skipped;
};

TEST(RegistryHiveParse, ReadsEveryFormAndSkipsWhatItCannotRead)
{
    const std::vector<ParseCase> cases = {
        {"the three forms and the default value",
         "REGEDIT4\n\n[Software\\Brannock Software\\Veskar]\n\"NickName\"=\"ann\"\n\"ChatBeep\"=hex:03\n"
         "\"LogChat\"=dword:0000000a\n@=\"dflt\"\n",
         {{"Software\\Brannock Software\\Veskar", "NickName", RegType::String, bytesOf("ann", true)},
          {"Software\\Brannock Software\\Veskar", "ChatBeep", RegType::Binary, {3}},
          {"Software\\Brannock Software\\Veskar", "LogChat", RegType::Dword, {10, 0, 0, 0}},
          {"Software\\Brannock Software\\Veskar", "", RegType::String, bytesOf("dflt", true)}},
         0},
        {"escapes in names and texts; other backslashes stay",
         "REGEDIT4\n[K]\n\"a\\\"b\\\\c\"=\"C:\\\\Veskar files\\x \\\"q\\\"\"\n",
         {{"K", "a\"b\\c", RegType::String, bytesOf("C:\\Veskar files\\x \"q\"", true)}},
         0},
        {"hex over several lines, typed hex, empty hex, CRLF",
         "REGEDIT4\r\n\r\n[K]\r\n\"B\"=hex:01,02,\\\r\n  03,ff\r\n\"E\"=hex(2):41,00\r\n\"Z\"=hex:\r\n",
         {{"K", "B", RegType::Binary, {1, 2, 3, 0xff}},
          {"K", "E", RegType::ExpandString, {0x41, 0}},
          {"K", "Z", RegType::Binary, {}}},
         0},
        {"names of either case meet in one key",
         "REGEDIT4\n[Software\\X]\n\"a\"=dword:1\n[software\\x]\n\"A\"=dword:2\n",
         {{"SOFTWARE\\x", "a", RegType::Dword, {2, 0, 0, 0}}},
         0},
        {"no header, broken lines around good ones",
         "[K]\n\"good\"=\"1\"\n\"open=\"x\n\"bad\"=hex:1g\n\"w\"=dword:123456789\n\"del\"=-\n"
         "garbage\n\"after\"=\"2\"\n[-Gone]\n\"lost\"=\"3\"\n[Unclosed\n",
         {{"K", "good", RegType::String, bytesOf("1", true)},
          {"K", "after", RegType::String, bytesOf("2", true)}},
         9},
        {"values before any section have no key", "REGEDIT4\n\"early\"=\"x\"\n[K]\n", {}, 1},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RegistryHive hive = RegistryHive::parse(c.text);
        EXPECT_EQ(hive.skippedLines(), c.skipped);
        for (const Expected& e : c.values) {
            const RegistryHive::Key* key = hive.findKey(e.key);
            // Ends the test on a missing key, because the next line dereferences the pointer.
            ASSERT_NE(key, nullptr) << e.key;
            const RegValue* value = key->findValue(e.value);
            ASSERT_NE(value, nullptr) << e.value;
            EXPECT_EQ(value->type, e.type);
            EXPECT_EQ(value->data, e.data);
        }
    }
    // A section without values still creates its key, and the lookup finds K under k.
    EXPECT_EQ(RegistryHive::parse("REGEDIT4\n[K]\n").findKey("k")->values.size(), 0u);
    EXPECT_EQ(RegistryHive::parse("").root().subKeys.size(), 0u);
}

TEST(RegistryHiveWrite, WritesTheTextFormAndReadsBackEveryValueExactly)
{
    RegistryHive hive;
    RegistryHive::Key* key = hive.createKey("Software\\Brannock Software\\Veskar");
    ASSERT_NE(key, nullptr);
    key->setValue({"NickName", RegType::String, bytesOf("a\\b\"c", true)});
    key->setValue({"Flag", RegType::Dword, {1, 0, 0, 0}});
    key->setValue({"", RegType::String, bytesOf("d", true)});
    // Creating the deep key also created its two parents, and each gets a section of its own even
    // though it holds no values. Values follow in the order they were set, with the unnamed one
    // written as @.
    EXPECT_EQ(hive.serialise(), "REGEDIT4\n\n[Software]\n\n[Software\\Brannock Software]\n\n"
                                "[Software\\Brannock Software\\Veskar]\n\"NickName\"=\"a\\\\b\\\"c\"\n"
                                "\"Flag\"=dword:00000001\n@=\"d\"\n\n");

    // Values the quoted and dword forms cannot carry go out as typed hex and come back the same.
    std::vector<std::uint8_t> longData(300);
    for (std::size_t i = 0; i < longData.size(); ++i) {
        // The cast wraps after 255, so 300 entries contain every byte value at least once.
        longData[i] = static_cast<std::uint8_t>(i);
    }
    // Each entry would change in the plain forms. For example, reading a quoted "abc" adds a
    // closing zero, so three stored bytes would come back as four, and a dword always comes back
    // as four bytes, never three.
    const std::vector<RegValue> odd = {
        {"no terminator", RegType::String, bytesOf("abc", false)},
        {"line break", RegType::String, bytesOf("a\nb", true)},
        {"inner zero", RegType::String, {'a', 0, 'b', 0}},
        {"empty string", RegType::String, {}},
        {"short dword", RegType::Dword, {1, 2, 3}},
        {"long binary", RegType::Binary, longData},
        {"strange type", static_cast<RegType>(0x2a), {9}},
        {"\xC9t\xE9 \\ \"", RegType::String, bytesOf("\xE9l\xE8ve", true)},
    };
    for (const RegValue& v : odd) {
        key->setValue(v);
    }
    const RegistryHive back = RegistryHive::parse(hive.serialise());
    EXPECT_EQ(back.skippedLines(), 0u);
    // Looked up in a different case from the one written, so the round trip also covers folding of
    // key names.
    const RegistryHive::Key* readKey = back.findKey("software\\brannock software\\VESKAR");
    ASSERT_NE(readKey, nullptr);
    for (const RegValue& v : odd) {
        SCOPED_TRACE(v.name);
        const RegValue* got = readKey->findValue(v.name);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->type, v.type);
        EXPECT_EQ(got->data, v.data);
    }
    // Latin-1 letters fold too: the accented name is found in its other case.
    EXPECT_NE(readKey->findValue("\xE9T\xC9 \\ \""), nullptr);
}

// A section that begins with a dash, such as [-Gone], means deletion in this format and is skipped
// when read, so a key really named that way needs different treatment when written.
TEST(RegistryHiveText, TopLevelKeyStartingWithDashIsNotWrittenAsADeletion)
{
    RegistryHive hive;
    ASSERT_NE(hive.createKey("-Dash\\Sub"), nullptr);
    const RegistryHive back = RegistryHive::parse(hive.serialise());
    EXPECT_EQ(back.skippedLines(), 0u);
    EXPECT_NE(back.findKey("-dash\\sub"), nullptr);
    // Writing what was read must give the same text again, so repeated saves do not alter the
    // file.
    EXPECT_EQ(back.serialise(), hive.serialise());
}

TEST(RegistryHiveKeys, RefusesNamesTheFileCannotHold)
{
    RegistryHive hive;
    // One bad part refuses the whole path before anything is created: A alone would be valid, yet
    // the root must stay empty.
    EXPECT_EQ(hive.createKey("A\\B\nC"), nullptr);
    EXPECT_EQ(hive.createKey(std::string(regKeyNameCharsMax + 1, 'k')), nullptr);
    EXPECT_EQ(hive.root().subKeys.size(), 0u);
    // Empty parts between, before and after backslashes are dropped, so this path names the same
    // key as A\B.
    EXPECT_NE(hive.createKey("\\A\\\\B\\"), nullptr);
    EXPECT_NE(hive.findKey("a\\b"), nullptr);
    EXPECT_FALSE(hive.removeKey(""));
    // Succeeds although A still holds the subkey B, so a key need not be empty to be removed.
    EXPECT_TRUE(hive.removeKey("A"));
    EXPECT_EQ(hive.findKey("a"), nullptr);
}

} // namespace
} // namespace veskar::platform
