#include "ui/chattext/chat_find.h"
#include "ui/chattext/line_store.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace veskar::chattext {
namespace {

struct ChatLines : ::testing::Test {
    LineStore store;
    ChatFind find;

    void add(std::string_view text, LineKind kind = LineKind::Others) { store.append(kind, text); }
    // Where the match is, as "line:begin-end", or "none".
    static std::string where(const std::optional<FoundText>& found)
    {
        return found ? std::to_string(found->line) + ":" + std::to_string(found->span.begin) + "-" +
                           std::to_string(found->span.end)
                     : "none";
    }
};

TEST_F(ChatLines, MatchesIgnoreCaseAndColourCodes)
{
    struct Case {
        const char* line;
        const char* needle;
        std::vector<TextSpan> matches;
    };
    const Case cases[] = {
        {"|K8<bob> |KE Lunch at noon?", "LUNCH", {{13, 18}}},
        {"|K8<bob> |KE Lunch at noon?", "bob>  lunch", {{4, 18}}}, // across the colour switch
        {"aaaa", "aa", {{0, 2}, {2, 4}}},                          // each after the one before
        {"Caf\u00E9 CAF\u00C9", "caf\u00E9", {{0, 5}, {6, 11}}},   // letters beyond ASCII, whole
        {"\u0414\u043E\u043C \u0434\u041E\u041C", "\u0434\u043E\u043C", {{0, 6}, {7, 13}}},
        {"cut |K", "k", {}}, // nothing after a cut "|" shows
        {"nothing here", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " / " + c.needle);
        find.setNeedle(c.needle);
        EXPECT_EQ(find.matchesIn(c.line), c.matches);
    }
}

// Next goes further back and wraps round to the newest line; Previous comes forward again; a
// hidden line (a replaced waiting line) is never found.
TEST_F(ChatLines, NextAndPreviousWalkThroughTheChatAndWrap)
{
    add("<ann> report first draft");      // 1
    add("Waiting for user confirmation"); // 2, hidden below
    const LineMark waiting{2, 0};
    add("<bob> the REPORT and the report"); // 3
    add("<ann> thanks");                    // 4
    store.hide(waiting);
    find.setNeedle("report");
    EXPECT_EQ(where(find.findFromAnchor(store)), "3:25-31") << "the nearest above the view's bottom";
    EXPECT_EQ(where(find.find(store, ChatFind::Direction::Older)), "3:10-16");
    EXPECT_EQ(where(find.find(store, ChatFind::Direction::Older)), "1:6-12");
    EXPECT_EQ(where(find.find(store, ChatFind::Direction::Older)), "3:25-31") << "round to the newest";
    EXPECT_EQ(where(find.find(store, ChatFind::Direction::Newer)), "1:6-12") << "round to the oldest";
    EXPECT_EQ(find.tally(store), (ChatFind::Tally{3, 3}));

    find.setNeedle("confirmation");
    EXPECT_EQ(where(find.findFromAnchor(store)), "none");
    EXPECT_EQ(find.tally(store), (ChatFind::Tally{0, 0}));

    // A single match is found again from itself; a match whose line went is forgotten.
    find.setNeedle("thanks");
    EXPECT_EQ(where(find.find(store, ChatFind::Direction::Older)), "4:6-12");
    EXPECT_EQ(where(find.find(store, ChatFind::Direction::Newer)), "4:6-12");
    store.clear();
    EXPECT_EQ(where(find.current(store)), "none");
    add("<ann> thanks again");
    EXPECT_EQ(where(find.current(store)), "none") << "line 1 of a new filling is another line";
    EXPECT_EQ(where(find.find(store, ChatFind::Direction::Older)), "1:6-12");
}

TEST_F(ChatLines, TypingFindsFromWhereTheViewIsScrolledTo)
{
    for (int n = 1; n <= 9; ++n) {
        add("line " + std::to_string(n) + " mark");
    }
    store.scrollTo(5);
    find.setNeedle("mark");
    EXPECT_EQ(where(find.findFromAnchor(store)), "5:7-11");
}

} // namespace
} // namespace veskar::chattext
