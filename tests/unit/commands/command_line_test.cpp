/*
 * Checks two small parsers with tables of input and expected parts. CommandLine splits a typed
 * line into words, where quotes join words and absent ones read as empty, and can also hand back
 * the untouched rest of the line from a given word. parseOvixArgument takes "server#proxy:ports"
 * apart, with proxy and ports optional.
 */
#include "commands/command_line.h"
#include "relay/ovix_argument.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace veskar::commands {
namespace {

TEST(CommandLineSplitting, WordsQuotesAndRestOfLine)
{
    // restFrom returns the typed text, not the words joined again, so inner and trailing spaces
    // survive. It starts at the word's first character, past an opening quote: from word 1, me
    // "waves" at all gives waves" at all with the closing quote still in it.
    const struct {
        const char* text;
        std::vector<std::string> words;
        std::size_t restWord;
        const char* rest;
    } cases[] = {
        {"leave", {"leave"}, 1, ""},
        {"leave see you", {"leave", "see", "you"}, 1, "see you"},
        {"send bob \"C:\\My files\\report 1.txt\" secret",
         {"send", "bob", "C:\\My files\\report 1.txt", "secret"},
         3,
         "secret"},
        {"  msg   bob   hello   there ", {"msg", "bob", "hello", "there"}, 2, "hello   there "},
        {"me \"waves\" at all", {"me", "waves", "at", "all"}, 1, "waves\" at all"},
        {"join \"unterminated name", {"join", "unterminated name"}, 1, "unterminated name"},
        {"", {}, 0, ""},
    };
    for (const auto& c : cases) {
        const CommandLine line(c.text);
        ASSERT_EQ(line.wordCount(), c.words.size()) << c.text;
        for (std::size_t i = 0; i < c.words.size(); ++i) {
            EXPECT_EQ(line.word(i), c.words[i]) << c.text;
        }
        EXPECT_EQ(line.word(c.words.size()), "") << "absent words are empty";
        EXPECT_EQ(line.restFrom(c.restWord), c.rest) << c.text;
    }
}

TEST(CommandLineSplitting, KeepsAtMostFiftyWords)
{
    std::string text;
    // 80 words are offered; w0 to w49 are kept, and index 50 reads as empty like other absent
    // words.
    for (int i = 0; i < 80; ++i) {
        text += "w" + std::to_string(i) + " ";
    }
    const CommandLine line(text);
    EXPECT_EQ(line.wordCount(), CommandLine::wordsMax);
    EXPECT_EQ(line.word(49), "w49");
    EXPECT_EQ(line.word(50), "");
}

using relay::OvixArgument;
using relay::parseOvixArgument;

TEST(OvixArgumentParsing, ServerProxyAndPorts)
{
    // The last '#' parts server from proxy, so "a#b#c:1" has the server "a#b". Ports keep their
    // order, and an entry that is no number or lies outside 0 to 99 is skipped without ending the
    // list: "7,x,0,99,100,-1" leaves 7, 0 and 99.
    const struct {
        const char* text;
        const char* server;
        const char* proxy;
        std::vector<std::uint8_t> ports;
    } cases[] = {
        {"10.0.0.5#10.0.0.9:0,12,150", "10.0.0.5", "10.0.0.9", {0, 12}},
        {"ovix.example.org", "ovix.example.org", "", {}},
        {"host:7,x,0,99,100,-1", "host", "", {7, 0, 99}},
        {"a#b#c:1", "a#b", "c", {1}},
        {"", "", "", {}},
        {"#proxy:3", "", "proxy", {3}},
    };
    for (const auto& c : cases) {
        const OvixArgument argument = parseOvixArgument(c.text);
        EXPECT_EQ(argument.server, c.server) << c.text;
        EXPECT_EQ(argument.proxy, c.proxy) << c.text;
        EXPECT_EQ(argument.ports, c.ports) << c.text;
    }
}

} // namespace
} // namespace veskar::commands
