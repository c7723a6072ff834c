/*
 * Pins down the text and byte formats the uninstaller reads: its command line, the paths inside
 * scripts and the removal script itself. Malformed scripts are built byte by byte with bytes() and
 * withText(), because the parser has to refuse them with a particular error. Well-formed ones go
 * through writeRemovalScript() and back through RemovalScript::parse(), so writer and parser are
 * checked against each other. Entries are then taken out of the parsed script by kind, which uses
 * them up.
 */
#include "uninstaller/command_line.h"
#include "uninstaller/removal_script.h"
#include "uninstaller/script_writer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace veskar::tidyout {
namespace {

// Takes ints so that the cases can list plain numbers; each is cut to its low eight bits.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (const int v : values) {
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

// The zero added here closes the text, not the script. withText(bytes({1}), "/a") yields 1, '/',
// 'a', 0, and a complete script needs one more zero as its end byte.
std::vector<std::uint8_t> withText(std::vector<std::uint8_t> head, const std::string& text,
                                   bool terminate = true)
{
    head.insert(head.end(), text.begin(), text.end());
    if (terminate) {
        head.push_back(0);
    }
    return head;
}

TEST(CommandLine, ScriptIsEverythingAfterTheFirstDash)
{
    struct Case {
        std::string line;
        CommandLineResult result;
        std::string script;
    };
    // The search starts at the front of the whole line, so a dash in the program's folder wins:
    // "/opt/my-apps/..." yields "apps/tidyout -/x.vsr". Later dashes and spaces stay in the path.
    // The length limit counts the whole line: "/t -" is 4 characters, so pathCharsMax - 4 more
    // just fit and one further is TooLong.
    const std::vector<Case> cases = {
        {"/usr/bin/tidyout -/usr/share/veskar/uninstall.vsr", CommandLineResult::Ok,
         "/usr/share/veskar/uninstall.vsr"},
        {"/opt/my-apps/tidyout -/x.vsr", CommandLineResult::Ok, "apps/tidyout -/x.vsr"},
        {"/usr/bin/tidyout -C:\\My Files\\a-b.vsr", CommandLineResult::Ok, "C:\\My Files\\a-b.vsr"},
        {"/usr/bin/tidyout -", CommandLineResult::Ok, ""},
        {"/usr/bin/tidyout /x.vsr", CommandLineResult::NoDash, ""},
        {"/usr/bin/tidyout", CommandLineResult::NoDash, ""},
        {"/t -" + std::string(pathCharsMax - 4, 'a'), CommandLineResult::Ok,
         std::string(pathCharsMax - 4, 'a')},
        {"/t -" + std::string(pathCharsMax - 3, 'a'), CommandLineResult::TooLong, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ScriptArgument argument = scriptFromCommandLine(c.line);
        EXPECT_EQ(argument.result, c.result);
        EXPECT_EQ(argument.scriptPath, c.script);
    }
    // Arguments are joined with single spaces and without quotes, so "-/a b" and "c" can no longer
    // be told apart, and a script path may contain spaces.
    EXPECT_EQ(buildCommandLine("/usr/bin/tidyout", {"-/a b", "c"}), "/usr/bin/tidyout -/a b c");
}

TEST(CommandLine, ScriptPathsMapOntoThisSystem)
{
    // A drive letter and its colon are dropped and the rest is rooted, even for "c:Veskar\x",
    // which has no slash after the colon. In "1:\x" the 1 is no letter, so just the backslash is
    // turned.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C:\\Veskar\\VESKAR.EXE", "/Veskar/VESKAR.EXE"},
        {"c:Veskar\\x", "/Veskar/x"},
        {"C:\\", "/"},
        {"C:", "/"},
        {"/usr/local/bin/veskar", "/usr/local/bin/veskar"},
        {"relative\\a", "relative/a"},
        {"\\\\server\\share", "//server/share"},
        {"1:\\x", "1:/x"},
    };
    for (const auto& [script, host] : cases) {
        EXPECT_EQ(toHostPath(script), host) << script;
    }
}

TEST(RemovalScriptFormat, RefusesWhatWouldReadPastTheEnd)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        ScriptError error;
    };
    // The expected error depends on where the data runs out: inside a text it is UnterminatedText,
    // between fields or entries MissingEnd. The overlong text has no end byte either, yet its
    // length is what gets reported.
    const std::vector<Case> cases = {
        {"empty file", {}, ScriptError::MissingEnd},
        {"no end byte", withText(bytes({1}), "/a"), ScriptError::MissingEnd},
        {"unknown kind", bytes({7, 0}), ScriptError::UnknownKind},
        {"text without its zero", withText(bytes({1}), "/a", false), ScriptError::UnterminatedText},
        {"root key cut short", bytes({3, 1, 0, 0}), ScriptError::MissingEnd},
        {"value name missing", withText(bytes({3, 1, 0, 0, 0x80}), "Key"), ScriptError::UnterminatedText},
        {"text over 259", withText(bytes({2}), std::string(pathCharsMax + 1, 'x')), ScriptError::TextTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as None, which no case expects, so a refusal that sets no error fails the
        // comparison.
        ScriptError error = ScriptError::None;
        EXPECT_FALSE(RemovalScript::parse(c.data, &error));
        EXPECT_EQ(error, c.error);
    }
    // The longest text allowed: pathCharsMax characters and their zero, followed by the script's
    // end byte.
    auto atLimit = withText(bytes({2}), std::string(pathCharsMax, 'x'));
    atLimit.push_back(0);
    EXPECT_TRUE(RemovalScript::parse(atLimit));
    // What follows the end byte is not part of the script.
    EXPECT_TRUE(RemovalScript::parse(bytes({0, 9, 9})));
}

TEST(RemovalScriptFormat, LookUpsTakeEntriesOfOneKindInOrder)
{
    const auto data = writeRemovalScript({
        {EntryKind::ProgramFile, 0, "/a", ""},
        {EntryKind::RegistryValue, 0x80000001, "Software\\X", "V"},
        {EntryKind::AppName, 0, "Veskar", ""},
        {EntryKind::ProgramFile, 0, "/b", ""},
    });
    // take() removes what it returns, so the script must not be const, and a second request for
    // the single AppName finds nothing. Entries of other kinds are passed over and stay in place.
    auto script = RemovalScript::parse(data);
    ASSERT_TRUE(script);
    EXPECT_EQ(script->entryCount(), 4u);
    EXPECT_EQ(script->take(EntryKind::AppName)->text, "Veskar");
    EXPECT_FALSE(script->take(EntryKind::AppName));
    const auto value = script->take(EntryKind::RegistryValue);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->rootKey, 0x80000001u);
    EXPECT_EQ(value->text, "Software\\X");
    EXPECT_EQ(value->valueName, "V");
    EXPECT_EQ(script->take(EntryKind::ProgramFile)->text, "/a");
    EXPECT_EQ(script->take(EntryKind::ProgramFile)->text, "/b");
    EXPECT_FALSE(script->take(EntryKind::ProgramFile));
    // Counts what is left: 4 entries less one name, one value and two files.
    EXPECT_EQ(script->entryCount(), 0u);
}

TEST(ScriptWriter, BuildsScriptsFromInstallerArguments)
{
    std::string error;
    const auto entries =
        entriesFromArguments({"--app", "Veskar", "--file", "/usr/bin/veskar", "--value", "user",
                              "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Veskar", "--key",
                              "0x80000002", "Software\\Brannock Software"},
                             error);
    ASSERT_TRUE(entries) << error;
    auto script = RemovalScript::parse(writeRemovalScript(*entries));
    ASSERT_TRUE(script);
    // The root may be given as a word or as a number: "user" is stored as 0x80000001, and
    // "0x80000002" is taken as written.
    EXPECT_EQ(script->take(EntryKind::RegistryKey)->rootKey, 0x80000002u);
    EXPECT_EQ(script->take(EntryKind::RegistryValue)->rootKey, 0x80000001u);
    EXPECT_EQ(script->entryCount(), 2u);

    // In order: an unknown root, a value without its name, an unknown option, and a path one
    // character over the limit that the parser enforces too.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--key", "somewhere", "A\\B"},
                                               {"--value", "user", "K"},
                                               {"--bogus", "x"},
                                               {"--file", std::string(pathCharsMax + 1, 'f')}}) {
        EXPECT_FALSE(entriesFromArguments(bad, error)) << bad.front();
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace veskar::tidyout
