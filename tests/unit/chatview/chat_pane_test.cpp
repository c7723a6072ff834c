/*
 * Checks how a two-pane chat view lays out, hit-tests, copies and pages its lines, and how the
 * dock that sizes the upper pane slides and is dragged. The text tests share one path: a line
 * store and a pane view go into the layout, and hit-testing takes that layout together with the
 * same store and view. Expected numbers follow from fixed character sizes, so a sub-line is 12
 * pixels and lines stack up from the pane's bottom. The dock tests need no text, only heights in
 * pixels.
 */
#include "ui/chattext/chat_dock.h"
#include "ui/chattext/chat_pane.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace veskar::chattext {
namespace {

// Characters 10 pixels wide and 12 high; panes 53 pixels wide hold 5 characters a sub-line.
const CharWidths tenPx = CharWidths::fixed(10, 12);

PaneView pane(Pane which, bool docked, int height, int width = 53)
{
    // The view holds a pointer to the widths, which therefore live at file scope and outlast every
    // view made here.
    return {which, docked, &tenPx, width, height};
}

std::vector<std::string> shownTexts(const LineStore& store, const PaneView& view)
{
    std::vector<std::string> texts;
    for (const PlacedLine& placed : layoutPane(store, view).lines) {
        // The layout lists the newest line first, as it fills the pane from the bottom; inserting
        // at the front gives the texts oldest first.
        texts.insert(texts.begin(), std::string(store.text(placed.line)));
    }
    return texts;
}

// ann's room: a chat line of bob, a system line, her own line.
struct RoomLines : ::testing::Test {
    LineStore store;
    RoomLines()
    {
        store.append(LineKind::Others, "|K8<Bob> |KE hello");
        store.append(LineKind::System, "Connection established");
        store.append(LineKind::Own, "<Ann> hi");
    }
};

TEST_F(RoomLines, DockingMovesSystemLinesToTheUpperPane)
{
    const int tall = 600;
    EXPECT_EQ(shownTexts(store, pane(Pane::Main, false, tall)),
              (std::vector<std::string>{"|K8<Bob> |KE hello", "Connection established", "<Ann> hi"}));
    EXPECT_EQ(shownTexts(store, pane(Pane::Main, true, tall)),
              (std::vector<std::string>{"|K8<Bob> |KE hello", "<Ann> hi"}));
    EXPECT_EQ(shownTexts(store, pane(Pane::System, true, tall)),
              (std::vector<std::string>{"Connection established"}));
}

TEST_F(RoomLines, APaneOverflowsWhenLinesStayUnseen)
{
    // Bob's line takes 2 sub-lines, the system line 5, ann's 2.
    EXPECT_EQ(shownTexts(store, pane(Pane::Main, false, 120)).size(), 3u);
    // 2 + 5 + 2 sub-lines of 12 pixels make 108, which fits into 120.
    EXPECT_FALSE(layoutPane(store, pane(Pane::Main, false, 120)).overflows());
    // 84 pixels hold exactly 7 sub-lines: ann's 2 and the system line's 5, whose top then lies at
    // 0.
    const PaneLayout cut = layoutPane(store, pane(Pane::Main, false, 84));
    EXPECT_TRUE(cut.olderUnseen) << "bob's line did not fit";
    EXPECT_EQ(cut.lines.size(), 2u);
    EXPECT_EQ(cut.lines.back().topPx, 84 - 7 * 12);

    store.scrollUp();
    // The height is the one that overflowed nothing above, so only the scrolling can leave a line
    // unseen here.
    const PaneLayout back = layoutPane(store, pane(Pane::Main, false, 120));
    EXPECT_TRUE(back.newerUnseen);
    EXPECT_TRUE(back.overflows()) << "scrolled back: the bar must stay to come down again";
}

TEST_F(RoomLines, HitTestingFindsLineAndCharacter)
{
    // Undocked, 120 pixels: bob's sub-lines at 12 and 24, the system line's from 36 to 84, ann's at
    // 96 and 108.
    struct Case {
        const char* story;
        int x;
        int y;
        // Line number and character index. The index counts the stored text, colour codes
        // included: in "|K8<Bob>" the B is character 4. The space at which a line wraps is
        // skipped, so ann's second sub-line starts at 6, not 5.
        std::optional<std::pair<std::uint32_t, std::size_t>> hit;
    };
    const Case cases[] = {
        {"the first character of ann's second sub-line", 4, 110, std::pair{3u, std::size_t{6}}},
        {"the second character of ann's line", 14, 97, std::pair{3u, std::size_t{1}}},
        {"past the end of a sub-line", 40, 110, std::pair{3u, std::size_t{8}}},
        {"bob's name behind its colour code", 14, 15, std::pair{1u, std::size_t{4}}},
        {"the system line's second sub-line", 4, 50, std::pair{2u, std::size_t{5}}},
        {"beyond the pane's width", 53, 97, std::nullopt},
    };
    const PaneView view = pane(Pane::Main, false, 120);
    const PaneLayout layout = layoutPane(store, view);
    for (const Case& c : cases) {
        const auto hit = hitTest(store, view, layout, c.x, c.y);
        // Stops the test on a mismatch, so that c.hit holds a value wherever it is read below.
        ASSERT_EQ(hit.has_value(), c.hit.has_value()) << c.story;
        if (hit) {
            EXPECT_EQ(std::pair(hit->line, hit->character), *c.hit) << c.story;
        }
    }
}

TEST_F(RoomLines, AboveAllLinesIsTheStartOfTheTopLine)
{
    const PaneView view = pane(Pane::Main, true, 300);
    // Bob's and ann's 4 sub-lines fill only the lowest 48 of 300 pixels, so y = 2 lies above both;
    // the x of 20 then plays no part.
    const auto hit = hitTest(store, view, layoutPane(store, view), 20, 2);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->line, 1u);
    EXPECT_EQ(hit->character, 0u);

    LineStore empty;
    EXPECT_FALSE(hitTest(empty, view, layoutPane(empty, view), 20, 2)) << "no line, no hit, no hold";
}

TEST_F(RoomLines, CopiedTextHasNoColourCodesAndFollowsThePane)
{
    struct Case {
        const char* story;
        Pane pane;
        bool docked;
        TextPosition from;
        TextPosition to;
        std::string copied;
    };
    // The two ends may come in either order. Across several lines each line is copied whole,
    // whatever the character indexes; within one line the end is exclusive, so 3 to 8 gives
    // "<Bob>" without the space after it.
    const Case cases[] = {
        {"dragged upwards over every line",
         Pane::Main,
         false,
         {3, 2},
         {1, 5},
         "<Bob>  hello\nConnection established\n<Ann> hi"},
        {"docked, the main pane copies no system line",
         Pane::Main,
         true,
         {1, 0},
         {3, 0},
         "<Bob>  hello\n<Ann> hi"},
        {"the system pane copies system lines only",
         Pane::System,
         true,
         {1, 0},
         {3, 0},
         "Connection established"},
        {"within one line, the characters between the two positions",
         Pane::Main,
         false,
         {1, 8},
         {1, 3},
         "<Bob>"},
        {"a start above all lines counts as the oldest",
         Pane::Main,
         false,
         {0, 0},
         {2, 0},
         "<Bob>  hello\nConnection established"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(copiedText(store, c.pane, c.docked, c.from, c.to), c.copied) << c.story;
    }
}

TEST(Paging, MovesByTheLinesThatFillThePane)
{
    LineStore store;
    for (int n = 0; n < 40; ++n) {
        // Even line numbers get the long text, which wraps at its words into 3 sub-lines; odd ones
        // get 1.
        store.append(LineKind::Others, n % 2 ? "two sub lines" : "one");
    }
    // 60 pixels hold 5 sub-lines: the newest line's 3, one line of 1 and a part of the next; a page up
    // brings that part to the bottom. Down from line 20: 1 + 3 + 1 sub-lines fill the pane.
    const PaneView view = pane(Pane::Main, false, 60);
    EXPECT_EQ(pageLines(store, view, true), 2u);
    store.scrollTo(20);
    EXPECT_EQ(pageLines(store, view, false), 3u);
}

TEST(ChatDock, SlidesInSteps)
{
    struct Case {
        const char* story;
        DockReport start;
        std::vector<int> heights;
    };
    // A step is 25 pixels and the last one is cut to the target: 50 goes to 60, and 10 to 0.
    const Case cases[] = {
        {"docking grows the pane from nothing", {true, false, 60}, {25, 50, 60}},
        {"undocking shrinks it to nothing", {true, true, 60}, {35, 10, 0}},
    };
    for (const Case& c : cases) {
        ChatDock dock;
        dock.reset(c.start, 300);
        dock.toggle(300);
        EXPECT_EQ(dock.docked(), !c.start.docked) << c.story;
        std::vector<int> heights;
        // Steps before asking, so the list ends with the height at which sliding stops.
        do {
            dock.slideStep(300);
            heights.push_back(dock.shownHeightPx());
        } while (dock.sliding());
        EXPECT_EQ(heights, c.heights) << c.story;
        EXPECT_EQ(dock.report().paneHeightPx, 60) << "the height is kept for next time";
    }

    ChatDock atOnce;
    atOnce.reset({false, false, 0}, 300);
    // With the first flag of the report off, the toggle takes full effect without a slideStep.
    atOnce.toggle(300);
    EXPECT_FALSE(atOnce.sliding());
    EXPECT_EQ(atOnce.shownHeightPx(), 100) << "no stored height: a third of the view";
}

TEST(ChatDock, TheSplitterStaysWithinItsLimits)
{
    ChatDock dock;
    dock.reset({false, true, 100}, 200);
    struct Case {
        int to;
        bool moved;
    };
    // The system pane above 5 pixels, the main pane (200 - height - 3) above 40.
    const Case cases[] = {{5, false}, {6, true}, {156, true}, {157, false}};
    // The cases share one dock, and a refused drag leaves the height alone: 156 leaves 200 - 156 -
    // 3 = 41 pixels and is taken, 157 leaves 40 and is not, so 156 remains.
    for (const Case& c : cases) {
        EXPECT_EQ(dock.dragTo(c.to, 200), c.moved) << c.to;
    }
    EXPECT_EQ(dock.shownHeightPx(), 156);
    // Resizing is more lenient than dragging: 139 of 150 leaves 11 pixels for the splitter and the
    // main pane.
    dock.resized(150);
    EXPECT_EQ(dock.shownHeightPx(), 139) << "a splitter near the bottom is pulled up";
    // In a view this low the system pane keeps 5 pixels, a height that a drag is refused.
    dock.resized(8);
    EXPECT_EQ(dock.shownHeightPx(), 5);
}

} // namespace
} // namespace veskar::chattext
