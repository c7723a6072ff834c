/*
 * Drives a chat view on its own, fed by a line store that each test fills by hand. A test appends
 * lines, binds the view to the store, and then checks what comes out: pixels counted in a grabbed
 * picture, the clipboard, the accessible text or the store's own state. Mouse positions are worked
 * out from the pane's rectangle and the line height, so they depend on the newest line standing at
 * the bottom. The conversion of control characters is tested directly, without a view.
 */
#include "ui/chat/chat_text_view.h"
#include "ui/chattext/line_store.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace veskar::ui {
namespace {

using chattext::Pane;
using core::LineKind;

// Distinct colours so a picture of the view tells which lines are drawn where.
core::ChatColors testColours()
{
    core::ChatColors colours;
    colours.local = {200, 0, 0};
    colours.external = {0, 0, 230};
    colours.system = {0, 170, 0};
    colours.users = {230, 0, 230};
    return colours;
}

// Pixels of a pane whose colour leans clearly towards one of the test colours.
int pixelsLike(const QImage& image, const QRect& area, const std::function<bool(QColor)>& like)
{
    int count = 0;
    // QRect's bottom and right are the last pixels inside the area, hence the <= in both loops.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += like(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return count;
}

// The limits leave room for smoothed glyph edges but reject the other test colours: (0, 0, 230)
// passes, while the users' (230, 0, 230) fails on red. A pixel blended halfway with white has red
// and green near 127 and is not counted either.
bool blue(QColor c)
{
    return c.blue() > 120 && c.red() < 80 && c.green() < 80;
}
bool green(QColor c)
{
    return c.green() > 100 && c.red() < 60 && c.blue() < 60;
}

// The store is declared before the view, so it is destroyed after it and outlives a view that is
// still bound. Font, size and dock state are fixed here because the pixel and position checks
// depend on them. The view starts undocked, with one pane for all kinds of lines.
struct ChatViewFixture : ::testing::Test {
    chattext::LineStore store;
    ChatTextView view;
    ChatViewFixture()
    {
        view.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        view.setColors(testColours());
        view.setDock(false, false, 0);
        view.resize(420, 300);
        view.show();
    }
    QImage picture() { return view.grab().toImage(); }
    // The middle of a line's only sub-line, counted from the bottom of the main pane (0 = newest).
    QPoint lineFromBottom(int fromBottom, int x) const
    {
        const QRect area = view.paneRect(Pane::Main);
        const int lineHeight = view.charWidths().lineHeight();
        return {area.left() + x, area.bottom() + 1 - (fromBottom + 1) * lineHeight + lineHeight / 2};
    }
};

TEST_F(ChatViewFixture, BindingShowsTheStoresLines)
{
    store.append(LineKind::Others, "hello from bob");
    const QRect main = view.paneRect(Pane::Main);
    EXPECT_EQ(pixelsLike(picture(), main, blue), 0) << "nothing shows before binding";
    view.bind(&store);
    EXPECT_GT(pixelsLike(picture(), main, blue), 0);
    // Unbinding has to clear the picture and also take the view off the store as its listener, or
    // the store would go on notifying a view that no longer shows it.
    view.unbind();
    EXPECT_EQ(pixelsLike(picture(), main, blue), 0);
    EXPECT_EQ(store.listener(), nullptr);
}

TEST_F(ChatViewFixture, ADragCopiesPlainTextAndHoldsNewLinesUntilRelease)
{
    store.append(LineKind::Others, "|K8<Bob> |KE hello");
    store.append(LineKind::System, "Connection established");
    store.append(LineKind::Own, "<Ann> hi");
    view.bind(&store);
    QGuiApplication::clipboard()->clear();

    // The press lands on the oldest of the three lines, one pixel from its left edge, so the
    // selection starts at its first character. The store holds new lines from the press on, before
    // the mouse has moved.
    QTest::mousePress(&view, Qt::LeftButton, {}, lineFromBottom(2, 1));
    EXPECT_TRUE(store.holding());
    store.append(LineKind::Others, "arrives during the drag");
    EXPECT_EQ(store.count(), 3u) << "held while the user drags";
    QTest::mouseMove(&view, lineFromBottom(0, 200));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, lineFromBottom(0, 200));

    // The colour codes are dropped but the spaces on both sides of the second one stay, which is
    // why two spaces follow the nick.
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("<Bob>  hello\nConnection established\n<Ann> hi"));
    EXPECT_FALSE(store.holding());
    EXPECT_EQ(store.count(), 4u);
    EXPECT_EQ(store.text(store.newestLine()), "arrives during the drag");

    // "Copy" copies the selection again; "Select all" takes every line.
    QGuiApplication::clipboard()->clear();
    // The held line has been added by now and moved the others up. The selection must still cover
    // the same three lines, so it belongs to the text and not to places on the screen.
    view.copySelection();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("<Bob>  hello\nConnection established\n<Ann> hi"));
    view.selectAll();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("<Bob>  hello\nConnection established\n<Ann> hi\narrives during the drag"));
}

// With an empty store the press finds no line to select from, so no hold may begin; otherwise the
// next line would wait for a release that has already happened.
TEST_F(ChatViewFixture, AClickOnNoLineHoldsNothing)
{
    view.bind(&store);
    QTest::mouseClick(&view, Qt::LeftButton, {}, lineFromBottom(0, 10));
    EXPECT_FALSE(store.holding());
    store.append(LineKind::Others, "still shown at once");
    EXPECT_EQ(store.count(), 1u);
}

TEST_F(ChatViewFixture, ClearTextEmptiesTheViewAndDisablesTheScrollBar)
{
    for (int n = 0; n < 100; ++n) {
        store.append(LineKind::Others, "a line of chat " + std::to_string(n));
    }
    view.bind(&store);
    EXPECT_TRUE(view.scrollBar()->isEnabled());
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(store.anchor().number, 99u);
    EXPECT_EQ(view.scrollBar()->value(), 98);

    view.clearAction()->trigger();
    EXPECT_TRUE(store.empty());
    EXPECT_FALSE(view.scrollBar()->isEnabled());
    EXPECT_EQ(pixelsLike(picture(), view.paneRect(Pane::Main), blue), 0);
}

TEST_F(ChatViewFixture, DockingMovesSystemLinesToTheUpperPaneAndBack)
{
    store.append(LineKind::System, "Connection established");
    store.append(LineKind::Others, "hello from bob");
    view.bind(&store);
    view.setDock(true, false, 90);
    // The dock height given to the view is 2 pixels more than the rectangle of the pane: 90 leaves
    // 88 for the lines.
    ASSERT_EQ(view.paneRect(Pane::System).height(), 90 - 2);
    QImage image = picture();
    EXPECT_GT(pixelsLike(image, view.paneRect(Pane::System), green), 0);
    EXPECT_EQ(pixelsLike(image, view.paneRect(Pane::System), blue), 0);
    EXPECT_EQ(pixelsLike(image, view.paneRect(Pane::Main), green), 0);
    EXPECT_GT(pixelsLike(image, view.paneRect(Pane::Main), blue), 0);

    // Sliding is off in this test, so the undocked layout is in place as soon as the action
    // returns and can be pictured without waiting. The height of 90 is still reported while
    // undocked, ready for the next docking.
    view.dockAction()->trigger();
    EXPECT_FALSE(view.docked());
    EXPECT_TRUE(view.paneRect(Pane::System).isEmpty());
    image = picture();
    EXPECT_GT(pixelsLike(image, view.paneRect(Pane::Main), green), 0);
    EXPECT_EQ(view.dockState(), (chattext::DockReport{false, false, 90}));
}

// Reads the view the way assistive software does, through Qt's text interface. Offsets count
// characters of the shown text, without colour codes and with one newline after every line, the
// last included. The interface belongs to Qt and is not deleted here.
TEST_F(ChatViewFixture, AScreenReaderReadsTheShownLinesInOrderAndSelectsThroughTheText)
{
    store.append(LineKind::System, "Connection established");
    store.append(LineKind::Others, "|K8<Bob> |KE hello");
    store.append(LineKind::Own, "<Ann> hi");
    view.bind(&store);
    QAccessibleInterface* chat = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->role(), QAccessible::EditableText);
    EXPECT_TRUE(chat->state().readOnly);
    EXPECT_TRUE(chat->state().multiLine);
    QAccessibleTextInterface* text = chat->textInterface();
    ASSERT_NE(text, nullptr);
    const QString all = QStringLiteral("Connection established\n<Bob>  hello\n<Ann> hi\n");
    EXPECT_EQ(text->text(0, text->characterCount()), all) << "colour codes are not read";

    // Docked, the system pane above is read first, then the main pane.
    store.append(LineKind::Others, "|K8<Bob> |KE still there?");
    view.setDock(true, false, 90);
    EXPECT_EQ(text->text(0, text->characterCount()),
              QStringLiteral("Connection established\n<Bob>  hello\n<Ann> hi\n<Bob>  still there?\n"));

    // A selection made through the text is copied, as a drag copies.
    QGuiApplication::clipboard()->clear();
    // The first line and its newline take 23 characters, so the selection runs from 23 for 18
    // characters, up to 41. It starts at Bob's line and ends in the middle of Ann's.
    const int from = static_cast<int>(QStringLiteral("Connection established\n").size());
    text->setSelection(0, from, from + static_cast<int>(QStringLiteral("<Bob>  hello\n<Ann>").size()));
    ASSERT_EQ(text->selectionCount(), 1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("<Bob>  hello\n<Ann>"));
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    EXPECT_EQ(start, from);
    text->removeSelection(0);
    EXPECT_EQ(text->selectionCount(), 0);

    // A point on a line finds its place in the text.
    view.setDock(false, false, 90);
    // Undocked again, the newest line is at the bottom of the main pane. The interface takes
    // screen coordinates, hence mapToGlobal. Two pixels into the line still counts as its start,
    // so the offset is the length of the three lines before it: 23 + 13 + 9 = 45.
    const QPoint onNewest = view.mapToGlobal(lineFromBottom(0, 2));
    EXPECT_EQ(text->offsetAtPoint(onNewest),
              static_cast<int>(QStringLiteral("Connection established\n<Bob>  hello\n<Ann> hi\n").size()));
}

TEST_F(ChatViewFixture, KeptDefaultColoursStayReadableOnADarkPalette)
{
    QPalette dark = view.palette();
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    view.setPalette(dark);
    const core::ChatColors defaults;
    view.setColors(defaults);
    EXPECT_EQ(view.kindColour(LineKind::System), QColor(230, 230, 230))
        << "black system text follows the palette";
    // The default red (192, 0, 0) has a lightness of 96, too dark for this base, so it has to be
    // lifted to 150 or more. The hue check below makes sure that only the shade changes.
    for (const LineKind kind : {LineKind::Own, LineKind::Others}) {
        const QColor shown = view.kindColour(kind);
        EXPECT_GE(shown.lightness(), 150) << "readable on the dark base";
    }
    EXPECT_EQ(view.kindColour(LineKind::Own).hslHue(), QColor(192, 0, 0).hslHue()) << "still red";

    // Colours the user chose stay as chosen.
    view.setColors(testColours());
    // The chosen green has a lightness of just 85 and is still left alone: only colours equal to
    // the defaults are adapted.
    EXPECT_EQ(view.kindColour(LineKind::System), QColor(0, 170, 0));
    EXPECT_EQ(view.kindColour(LineKind::Own), QColor(200, 0, 0));

    // On a light palette the defaults are drawn as they are; a palette change follows at once.
    view.setColors(defaults);
    QPalette light = dark;
    light.setColor(QPalette::Base, Qt::white);
    light.setColor(QPalette::Text, Qt::black);
    // No setColors follows this call, so the view has to work out its colours again from the
    // palette change alone.
    view.setPalette(light);
    EXPECT_EQ(view.kindColour(LineKind::Own), QColor(192, 0, 0));
    EXPECT_EQ(view.kindColour(LineKind::System), QColor(Qt::black));
}

TEST_F(ChatViewFixture, TheDockSlidesAndTheSplitterDrags)
{
    view.setDock(false, true, 100);
    // With sliding on, docked() changes at once while the pane is still growing. QTRY_VERIFY runs
    // the event loop until the slide ends; the height can be checked only after that.
    view.toggleDock();
    EXPECT_TRUE(view.sliding());
    EXPECT_TRUE(view.docked()) << "filters follow the state being entered at once";
    QTRY_VERIFY(!view.sliding());
    EXPECT_EQ(view.paneRect(Pane::System).height(), 100 - 2);

    const QPoint grip = view.splitterRect().center();
    QTest::mousePress(&view, Qt::LeftButton, {}, grip);
    QTest::mouseMove(&view, grip + QPoint(0, 40));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, grip + QPoint(0, 40));
    // The drag moves the splitter down by 40 and the height goes from 100 to 141, not 140, so the
    // new height is not simply the old one plus the movement.
    EXPECT_EQ(view.dockState().paneHeightPx, 141);
}

TEST(DrawnText, ControlCharactersBecomeVisibleStandIns)
{
    EXPECT_EQ(drawnText("a\x01\x1b[2Jb"), QStringLiteral("a\u2401\u241b[2Jb"));
    EXPECT_EQ(drawnText("\u65E5\u672C \u20ac"), QStringLiteral("\u65E5\u672C \u20ac")) << "lines are UTF-8";
    // 0x80 cannot begin a UTF-8 character, so the text is read in the code page, where that byte
    // is the euro sign. The space before the 5 is needed: a hex escape takes in every hex digit
    // that follows it.
    EXPECT_EQ(drawnText("\x80 5"), QStringLiteral("\u20ac 5")) << "bytes that are not UTF-8: the code page";
}

} // namespace
} // namespace veskar::ui
