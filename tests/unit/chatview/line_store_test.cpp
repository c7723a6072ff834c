/*
 * Exercises the store behind the chat panes: lines go into a ring of bytes, get ever-rising
 * numbers, and the oldest drop out when room runs short. The tests follow the store's other state
 * as well: the anchor line a view stands on, a hold that keeps arriving lines back during a drag,
 * and marks through which a line can be hidden later. A listener that merely records its calls
 * shows what a view is told and when. The listener is declared before the store in these tests,
 * since locals are destroyed in reverse order and the store calls it from its destructor.
 */
#include "ui/chattext/chat_pane.h"
#include "ui/chattext/line_store.h"

#include <deque>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace veskar::chattext {
namespace {

// Holds its own copy of a line's kind and text, so it can be compared after the store has moved
// on. The defaulted equality lets whole vectors go into one EXPECT_EQ.
struct Kept {
    LineKind kind;
    std::string text;
    bool operator==(const Kept&) const = default;
};

// Every kept line from the oldest to the newest, checked against the walk the other way.
std::vector<Kept> keptLines(const LineStore& store)
{
    std::vector<Kept> lines;
    // Numbers must rise by one from oldest() without a gap, whatever has been dropped before.
    std::uint32_t expected = store.oldest();
    for (LineRef at = store.oldestLine(); at.valid(); at = store.newer(at)) {
        EXPECT_EQ(at.number, expected++);
        lines.push_back({store.kind(at), std::string(store.text(at))});
    }
    // Counts down while walking from the newest line, so each text is compared with the one the
    // forward walk found at the same place.
    std::size_t back = lines.size();
    for (LineRef at = store.newestLine(); at.valid(); at = store.older(at)) {
        EXPECT_GT(back, 0u);
        EXPECT_EQ(std::string(store.text(at)), lines[--back].text);
    }
    // A value above 0 means the backward walk ended before it reached the oldest line.
    EXPECT_EQ(back, 0u);
    return lines;
}

// Counts the store's calls and keeps the kinds of announced lines in order. It does nothing in
// answer to a call, so the store's state in a test comes from the test's own calls alone.
struct RecordingListener final : LineStoreListener {
    int ranges = 0;
    std::vector<LineKind> added;
    int clears = 0;
    int broken = 0;
    int hides = 0;
    int detaches = 0;
    void rangeChanged() override { ++ranges; }
    void lineAdded(LineKind kind) override { added.push_back(kind); }
    void cleared() override { ++clears; }
    void holdBroken() override { ++broken; }
    void lineHidden() override { ++hides; }
    void detached() override { ++detaches; }
};

// Makes a text of exactly the given length that starts with its number: it is padded with 'x' when
// too short and cut when too long. numbered(7, 0) is therefore an empty text.
std::string numbered(std::uint32_t n, std::size_t bytes)
{
    std::string text = "line " + std::to_string(n) + " ";
    text.resize(bytes, 'x');
    return text;
}

TEST(LineStore, TheRingDropsTheOldestLinesWhileNumbersKeepCounting)
{
    // Records take 5 + text + 1 bytes; a record may not end at the ring's last byte.
    struct Case {
        const char* story;
        std::size_t textBytes;
        std::uint32_t lines;
        std::uint32_t expectedOldest;
        std::size_t expectedTextBytes;
    };
    // With 94 bytes of text a record takes 5 + 94 + 1 = 100 bytes. 299 of them are kept, so after
    // 1000 lines the oldest is 1000 - 299 + 1 = 702. Empty lines take 6 bytes and 4999 are kept,
    // 29994 bytes in all, which makes the oldest 6000 - 4998 = 1002.
    const Case cases[] = {
        {"299 records of 100 bytes fit before the ring wraps", 94, 299, 1, 94},
        {"the 300th wraps to the start and drops the first", 94, 300, 2, 94},
        {"a long run keeps the last 299", 94, 1000, 702, 94},
        {"empty lines take 6 bytes each", 0, 6000, 6000 - 4998, 0},
        {"a line longer than the ring is cut and stands alone", 40000, 3, 3, LineStore::lineTextBytesMax},
    };
    for (const Case& c : cases) {
        LineStore store;
        for (std::uint32_t n = 1; n <= c.lines; ++n) {
            store.append(LineKind::Others, numbered(n, c.textBytes));
        }
        // The count includes lines that have dropped out; the number of kept lines is count -
        // oldest + 1.
        EXPECT_EQ(store.count(), c.lines) << c.story;
        EXPECT_EQ(store.oldest(), c.expectedOldest) << c.story;
        const std::vector<Kept> kept = keptLines(store);
        ASSERT_EQ(kept.size(), c.lines - c.expectedOldest + 1) << c.story;
        // An overlong line loses its end, not its start, so the expected text is a prefix of what
        // was appended.
        EXPECT_EQ(kept.back().text, numbered(c.lines, c.textBytes).substr(0, c.expectedTextBytes)) << c.story;
        EXPECT_EQ(store.anchor(), store.newestLine()) << c.story;
        // The scroll bar's range is the number of steps between the oldest and the newest line:
        // 1000 - 702 = 298 for 299 kept lines.
        EXPECT_EQ(scrollBarState(&store, true).maximum, static_cast<int>(c.lines - c.expectedOldest))
            << c.story;
    }
}

TEST(LineStore, KeepsExactlyTheNewestLinesOfAnyLengthsAndKinds)
{
    // The fixed seed gives the same lengths and kinds on every run, so a failure can be repeated.
    std::mt19937 random(7);
    LineStore store;
    std::deque<Kept> appended;
    for (int n = 0; n < 5000; ++n) {
        // About a third of the lines may be up to 1999 bytes long and the rest up to 119, so one
        // append can push out many short lines or none. Length 0 occurs too.
        const std::size_t bytes = random() % 3 == 0 ? random() % 2000 : random() % 120;
        const auto kind = static_cast<LineKind>(random() % 3 == 0 ? 16 : random() % 2 ? 4 : 8);
        std::string text(bytes, static_cast<char>('a' + n % 26));
        store.append(kind, text);
        appended.push_back({kind, text});
        // Walking the whole store after each append would be slow; the step of 97 still checks the
        // first line alone and then the ring at many different fill states.
        if (n % 97 == 0) {
            const std::vector<Kept> kept = keptLines(store);
            // Both assertions stop the test before the iterator arithmetic below, which would
            // reach before the start of the deque if more lines were kept than appended.
            ASSERT_FALSE(kept.empty());
            ASSERT_LE(kept.size(), appended.size());
            // The kept lines are the newest ones, whole and in order.
            EXPECT_TRUE(
                std::equal(kept.begin(), kept.end(), appended.end() - static_cast<long>(kept.size())));
            std::size_t bytesKept = 0;
            for (const Kept& line : kept) {
                // Counts the header, the text and the closing zero byte, which is what one record
                // takes in the ring.
                bytesKept += LineStore::recordHeaderBytes + line.text.size() + 1;
            }
            EXPECT_LE(bytesKept, LineStore::bufferBytes);
            EXPECT_EQ(store.count() - store.oldest() + 1, kept.size());
        }
    }
}

TEST(LineStore, ZeroBytesEndALine)
{
    LineStore store;
    // The length is given because a plain literal would already end at the zero: 6 + 1 + 5 = 12
    // bytes reach the store, and it keeps the first 6.
    store.append(LineKind::Others, std::string_view("before\0after", 12));
    EXPECT_EQ(store.text(store.newestLine()), "before");
}

TEST(LineStore, AViewScrolledBackKeepsItsLinesWhileNewOnesArrive)
{
    RecordingListener view; // outlives the store, which tells it when it goes
    LineStore store;
    store.setListener(&view);
    for (std::uint32_t n = 1; n <= 50; ++n) {
        store.append(LineKind::Others, numbered(n, 20));
    }
    EXPECT_EQ(view.added.size(), 50u);

    store.scrollUp(10);
    // The newest line is 50, and ten lines up from it is 40.
    EXPECT_EQ(store.anchor().number, 40u);
    EXPECT_EQ(store.text(store.anchor()), numbered(40, 20));
    store.append(LineKind::Others, numbered(51, 20));
    EXPECT_EQ(store.anchor().number, 40u) << "new lines do not move a view scrolled back";
    // A line that arrives while the view is scrolled back is not announced through lineAdded, so
    // the count stays at 50.
    EXPECT_EQ(view.added.size(), 50u);
    // Positions count from the oldest line: the maximum is 51 - 1 = 50 and the anchor stands at 40
    // - 1 = 39.
    EXPECT_EQ(scrollBarState(&store, true), (ScrollBarState{true, 50, 39}));

    // Reaching the newest line by number is enough to make the view follow again; no separate call
    // is needed.
    store.scrollTo(store.count());
    store.append(LineKind::Others, numbered(52, 20));
    EXPECT_EQ(store.anchor(), store.newestLine()) << "back at the bottom, the view follows again";
    EXPECT_EQ(view.added.size(), 51u);

    store.scrollUp(1000);
    EXPECT_EQ(store.anchor(), store.oldestLine()) << "scrolling stops at the oldest line";
    store.scrollDown(1000);
    EXPECT_EQ(store.anchor(), store.newestLine());
}

TEST(LineStore, AnAnchorWhoseLineDropsOutMovesToTheOldestKeptLine)
{
    LineStore store;
    for (std::uint32_t n = 1; n <= 10; ++n) {
        store.append(LineKind::Others, numbered(n, 94));
    }
    store.scrollTo(1);
    for (std::uint32_t n = 11; n <= 400; ++n) {
        store.append(LineKind::Others, numbered(n, 94));
    }
    EXPECT_EQ(store.anchor(), store.oldestLine());
    EXPECT_EQ(store.text(store.anchor()), numbered(store.oldest(), 94));
}

TEST(LineStore, LinesArrivingDuringADragAppearAfterTheReleaseInOrder)
{
    RecordingListener view; // outlives the store, which tells it when it goes
    LineStore store;
    store.setListener(&view);
    store.append(LineKind::Others, "before");
    ASSERT_TRUE(store.hold());
    // The refused second call leaves the first hold in force, as the lines held next show.
    EXPECT_FALSE(store.hold()) << "one hold at a time";
    store.append(LineKind::System, "held one");
    store.append(LineKind::Own, "held two");
    // Held lines are not counted until they are released, so a view that is being dragged over
    // sees no change.
    EXPECT_EQ(store.count(), 1u);
    EXPECT_EQ(store.heldLines(), 2u);

    store.release();
    EXPECT_FALSE(store.holding());
    EXPECT_EQ(keptLines(store), (std::vector<Kept>{{LineKind::Others, "before"},
                                                   {LineKind::System, "held one"},
                                                   {LineKind::Own, "held two"}}));
    // holdBroken is kept for a hold the store ends by itself; an ordinary release does not call
    // it.
    EXPECT_EQ(view.broken, 0);
}

TEST(LineStore, MoreThanFortyThousandHeldBytesEndTheHold)
{
    RecordingListener view; // outlives the store, which tells it when it goes
    LineStore store;
    store.setListener(&view);
    ASSERT_TRUE(store.hold());
    // 97 bytes of text + 3 of overhead: 400 lines are exactly 40000 bytes.
    for (std::uint32_t n = 1; n <= 400; ++n) {
        store.append(LineKind::Others, numbered(n, 97));
    }
    // Exactly 40000 bytes are still allowed; the next line would make it 40100.
    EXPECT_TRUE(store.holding());
    EXPECT_EQ(store.count(), 0u);
    store.append(LineKind::Others, numbered(401, 97));
    EXPECT_FALSE(store.holding());
    EXPECT_EQ(view.broken, 1) << "the drag ends";
    // The count covers the 400 held lines and the one that ended the hold, although the ring
    // cannot keep them all.
    EXPECT_EQ(store.count(), 401u);
    // The line that broke the hold must come after the held ones, or the chat would be out of
    // order.
    EXPECT_EQ(store.text(store.newestLine()), numbered(401, 97));
    EXPECT_EQ(store.text(store.older(store.newestLine())), numbered(400, 97));
}

TEST(LineStore, ClearEmptiesEverythingAndDisablesScrolling)
{
    RecordingListener view; // outlives the store, which tells it when it goes
    LineStore store;
    store.setListener(&view);
    // Enough lines to wrap the ring, so the clear is tested on a store whose oldest line is no
    // longer number 1.
    for (std::uint32_t n = 1; n <= 400; ++n) {
        store.append(LineKind::Others, numbered(n, 94));
    }
    ASSERT_TRUE(store.hold());
    store.append(LineKind::Others, "held");
    // Clearing also throws away the held line and ends the hold; otherwise "held" would turn up
    // again before "after".
    store.clear();
    EXPECT_EQ(view.clears, 1);
    EXPECT_TRUE(store.empty());
    EXPECT_EQ(store.count(), 0u);
    // With a count of 0 and an oldest number of 1, count - oldest + 1 gives 0 kept lines.
    EXPECT_EQ(store.oldest(), 1u);
    EXPECT_FALSE(store.anchor().valid());
    EXPECT_FALSE(store.holding());
    EXPECT_EQ(scrollBarState(&store, true), ScrollBarState{});
    // Scrolling an empty store has no line to go to and must leave the anchor invalid.
    store.scrollUp();
    EXPECT_FALSE(store.anchor().valid());

    store.append(LineKind::Own, "after");
    EXPECT_EQ(keptLines(store), (std::vector<Kept>{{LineKind::Own, "after"}}));
    // Numbering starts again at 1 after a clear, which is why a mark needs more than the line's
    // number.
    EXPECT_EQ(store.anchor().number, 1u);
}

// A request's waiting line leaves the view when its outcome comes: a kept line, one still held
// back by a drag, never a line of an earlier filling that happens to have the same number.
TEST(LineStore, AHiddenLineKeepsItsNumberButNoPaneShowsOrCopiesIt)
{
    RecordingListener view;
    LineStore store;
    store.setListener(&view);
    store.append(LineKind::Others, "hello");
    const LineMark waiting = store.append(LineKind::System, "Waiting for user confirmation...");
    store.append(LineKind::Others, "later");
    // The mark holds the line number, 2, and a second value, 0 here, that tells fillings of the
    // store apart.
    EXPECT_EQ(waiting, (LineMark{2, 0}));
    store.hide(waiting);
    // Hiding the same line again changes nothing, and the view hears of it once.
    store.hide(waiting);
    EXPECT_EQ(view.hides, 1);
    EXPECT_TRUE(store.hidden(store.line(2)));
    EXPECT_EQ(store.count(), 3u);
    const CharWidths widths = CharWidths::fixed(7, 10);
    // Goes through both panes, docked and not, because a system line could show up in another pane
    // depending on the layout.
    for (const bool docked : {false, true}) {
        for (const Pane pane : {Pane::Main, Pane::System}) {
            for (const PlacedLine& placed : layoutPane(store, {pane, docked, &widths, 300, 200}).lines) {
                EXPECT_NE(placed.line.number, 2u);
            }
        }
    }
    EXPECT_EQ(copiedText(store, Pane::Main, false, {.line = 1}, {.line = 3, .character = 5}), "hello\nlater");

    ASSERT_TRUE(store.hold());
    const LineMark held = store.append(LineKind::System, "Waiting for user confirmation...");
    // A held line already gets the number it will have after the release, so its mark can be used
    // during the drag.
    EXPECT_EQ(held.number, 4u);
    store.hide(held);
    store.append(LineKind::Own, "typed during the drag");
    store.release();
    EXPECT_TRUE(store.hidden(store.line(4)));
    EXPECT_FALSE(store.hidden(store.line(5)));
    EXPECT_EQ(view.added.back(), LineKind::Own) << "a hidden line is not announced";

    store.clear();
    store.append(LineKind::Others, "one");
    store.append(LineKind::Others, "two");
    store.hide(waiting);
    EXPECT_FALSE(store.hidden(store.line(2))) << "the mark was of the lines before the clear";
}

TEST(LineStore, TellsItsViewWhenItGoes)
{
    RecordingListener view;
    {
        // The inner block ends the store while the listener still exists, so the call from the
        // destructor can be counted.
        LineStore store;
        store.setListener(&view);
    }
    EXPECT_EQ(view.detaches, 1);
}

} // namespace
} // namespace veskar::chattext
