#include "ui/desktop/placement.h"
#include "ui/desktop/predrawn_icon_engine.h"
#include "ui/widgets/highlight_splitter.h"
#include "ui/widgets/image_button.h"
#include "ui/widgets/prompt_dialog.h"
#include "ui/widgets/tab_row.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QHoverEvent>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSplitterHandle>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace veskar::ui {
namespace {

TEST(Placement, MainWindowRectangles)
{
    struct Case {
        const char* story;
        core::WindowOptions saved;
        QRect screen;
        QRect expected;
    };
    // Left as constructed: the two first-start cases rely on this standing for "no rectangle
    // saved".
    core::WindowOptions neverSaved;
    core::WindowOptions saved;
    saved.left = 100;
    saved.top = 50;
    saved.right = 900;
    saved.bottom = 650;
    // Right and bottom are edges, not sizes: 900 - 100 gives the width 800 and 650 - 50 the height
    // 600. Moving left and right together keeps that width, so on a 1280 wide screen the window is
    // pushed back to 1280 - 800 = 480, while its top of 50 still fits.
    core::WindowOptions offScreen = saved;
    offScreen.left = 3000;
    offScreen.right = 3800;
    core::WindowOptions tooBig;
    tooBig.left = -50;
    tooBig.top = -50;
    tooBig.right = 2000;
    tooBig.bottom = 1500;
    // First start on 1024x768: 4/7 gives about 585x438, so 640x470 is used, at (1024 - 640) / 2 =
    // 192 and (768 - 470) / 2 = 149. On 1920x1080 it gives 1097x617, and the offsets 411.5 and
    // 231.5 are rounded down.
    const Case cases[] = {
        {"first start on 1024x768: 4/7 is too small, raised to 640x470, centred",
         neverSaved,
         {0, 0, 1024, 768},
         {192, 149, 640, 470}},
        {"first start on 1920x1080: 4/7 each way", neverSaved, {0, 0, 1920, 1080}, {411, 231, 1097, 617}},
        {"a saved rectangle comes back as it was", saved, {0, 0, 1920, 1080}, {100, 50, 800, 600}},
        {"a rectangle saved on a screen that is gone is moved onto this one",
         offScreen,
         {0, 0, 1280, 800},
         {480, 50, 800, 600}},
        {"a rectangle larger than the screen is shrunk to it", tooBig, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mainWindowRect(c.saved, c.screen), c.expected) << c.story;
    }
}

// The scroll test depends on the width of 300: two tabs fit into it, eight do not.
struct TabRowFixture : ::testing::Test {
    TabRow row;
    TabRowFixture()
    {
        row.resize(300, TabRow::rowHeightPx);
        row.show();
    }
    // Names and values restart on each call: a second call adds another "Network 0" with value
    // 100. Tests that find a tab by its value therefore call this once.
    void addNetworks(int count)
    {
        for (int i = 0; i < count; ++i) {
            row.addTab(QStringLiteral("Network %1").arg(i), QIcon(), 100 + static_cast<std::uint64_t>(i));
        }
    }
};

TEST_F(TabRowFixture, ScrollButtonsFollowWhatFits)
{
    addNetworks(2);
    EXPECT_FALSE(row.canScrollLeft());
    EXPECT_FALSE(row.canScrollRight()); // both tabs are drawn whole

    addNetworks(6);
    EXPECT_TRUE(row.canScrollRight()); // the row's last tab is cut off
    EXPECT_FALSE(row.canScrollLeft()); // exactly while the first tab is the first visible one

    // The cap of 20 keeps a row that never reaches its end from hanging the test; the check after
    // the loop then fails instead.
    int steps = 0;
    while (row.canScrollRight() && steps < 20) {
        row.scrollRight();
        ++steps;
        EXPECT_TRUE(row.canScrollLeft());
    }
    EXPECT_FALSE(row.canScrollRight()); // the last tab is drawn whole now
    EXPECT_FALSE(row.tabRect(row.count() - 1).isEmpty());
    while (row.canScrollLeft()) {
        row.scrollLeft();
    }
    EXPECT_EQ(row.firstVisible(), 0);
}

TEST_F(TabRowFixture, RemovingTheSelectedTabSelectsTheOneTakingItsPlace)
{
    addNetworks(3);
    // Selected before the spies exist, so they record nothing but what the removals cause.
    row.select(101, false);
    QSignalSpy removed(&row, &TabRow::tabRemoved);
    QSignalSpy selected(&row, &TabRow::tabSelected);

    row.removeTab(101);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).value<std::uint64_t>(), 101u);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).value<std::uint64_t>(), 102u); // the next one

    row.removeTab(102); // the last: the new last one is selected
    EXPECT_EQ(selected.last().at(0).value<std::uint64_t>(), 100u);

    row.addTab(QStringLiteral("Other"), QIcon(), 200);
    // Counted after the tab was added, so the comparison covers the removal alone.
    const int before = static_cast<int>(selected.count());
    row.removeTab(200); // not the selected one: the selection stays, nobody is told
    EXPECT_EQ(selected.count(), before);
    EXPECT_EQ(row.valueAt(row.selectedIndex()), 100u);

    row.removeAll();
    EXPECT_EQ(row.selectedIndex(), -1);
}

TEST_F(TabRowFixture, AClickOnAnotherTabSelectsIt)
{
    addNetworks(2);
    row.select(100, false);
    QSignalSpy selected(&row, &TabRow::tabSelected);
    // Tab 1 is the unselected one, with value 101. Its rectangle is asked from the row, so the
    // test does not depend on tab widths.
    const QPoint second = row.tabRect(1).center();
    QTest::mouseClick(&row, Qt::LeftButton, Qt::NoModifier, second);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).value<std::uint64_t>(), 101u);
    QTest::mouseClick(&row, Qt::LeftButton, Qt::NoModifier, second); // the selected one again: nothing
    EXPECT_EQ(selected.count(), 1);
}

TEST_F(TabRowFixture, AScreenReaderFindsPageTabsNamedByTheNetworks)
{
    addNetworks(3);
    row.select(101, false);
    // The interface belongs to Qt's accessibility cache and must not be deleted here. The same
    // pointer is used again after a tab is removed, so its answers have to follow the live row.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&row);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Networks"));
    ASSERT_EQ(list->childCount(), 3 + 2) << "three tabs, then the two scroll buttons";
    QStringList names;
    for (int i = 0; i < 3; ++i) {
        QAccessibleInterface* tab = list->child(i);
        ASSERT_NE(tab, nullptr);
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(tab->parent(), list);
        EXPECT_EQ(list->indexOfChild(tab), i);
        EXPECT_EQ(tab->state().selected, i == 1) << i;
        names << tab->text(QAccessible::Name);
    }
    EXPECT_EQ(names, (QStringList{"Network 0", "Network 1", "Network 2"}));
    EXPECT_EQ(list->child(3)->text(QAccessible::Name), QStringLiteral("Scroll tabs left"));

    // A tab's action selects it as a click does.
    QSignalSpy selected(&row, &TabRow::tabSelected);
    // Children keep the row's order, so child 2 is the tab with value 102; 101 was selected until
    // now, which makes this a real change.
    list->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).value<std::uint64_t>(), 102u);

    // A tab removed leaves no child behind.
    row.removeTab(100);
    EXPECT_EQ(list->childCount(), 2 + 2);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("Network 1"));
}

TEST_F(TabRowFixture, KeysMoveBetweenNetworksAroundTheRow)
{
    addNetworks(3);
    row.select(100, false);
    QSignalSpy selected(&row, &TabRow::tabSelected);
    struct Step {
        const char* story;
        std::function<void()> press;
        std::uint64_t shown;
    };
    // The steps build on each other and cannot be reordered: from 100 the selection runs 101, 102,
    // 100, 102, 100, 102. Neighbouring values differ, so a step that does nothing is caught.
    const std::vector<Step> steps{
        {"Right goes to the next", [&] { QTest::keyClick(&row, Qt::Key_Right); }, 101},
        {"End goes to the last", [&] { QTest::keyClick(&row, Qt::Key_End); }, 102},
        {"the next after the last is the first", [&] { row.selectStep(1); }, 100},
        {"Left from the first is the last", [&] { QTest::keyClick(&row, Qt::Key_Left); }, 102},
        {"Home goes to the first", [&] { QTest::keyClick(&row, Qt::Key_Home); }, 100},
        {"the previous before the first is the last", [&] { row.selectStep(-1); }, 102},
    };
    for (const Step& step : steps) {
        step.press();
        // last() must not be called on an empty spy, so a first step without a signal ends the
        // test here.
        ASSERT_FALSE(selected.isEmpty()) << step.story;
        EXPECT_EQ(selected.last().at(0).value<std::uint64_t>(), step.shown) << step.story;
        EXPECT_EQ(row.valueAt(row.selectedIndex()), step.shown) << step.story;
    }
}

TEST(ImageButton, APressDraggedOffAndReleasedElsewhereSendsNothing)
{
    QWidget bar;
    bar.resize(200, 100);
    auto* button = new ImageButton(QIcon(), QStringLiteral("Users"), ImageButton::Label::Vertical, &bar);
    button->setGeometry(0, 0, 43, 76);
    bar.show();
    QSignalSpy clicked(button, &QAbstractButton::clicked);

    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    // Positions are relative to the button. (150, 90) lies outside its 43x76 area but still inside
    // the bar.
    QTest::mouseMove(button, QPoint(150, 90));
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(150, 90));
    EXPECT_EQ(clicked.count(), 0);

    // A full click afterwards shows that the abandoned press left the button usable.
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Users"));
}

TEST(HighlightSplitter, TheHandleLightsUpWhileTheMouseIsOverIt)
{
    const QColor red(255, 0, 0);
    HighlightSplitter splitter(Qt::Horizontal, red);
    splitter.setHandleWidth(4);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    splitter.resize(200, 100);
    splitter.show();
    QSplitterHandle* handle = splitter.handle(1);
    ASSERT_NE(handle, nullptr);
    const auto middleColour = [handle] {
        return handle->grab().toImage().pixelColor(handle->width() / 2, handle->height() / 2);
    };
    EXPECT_NE(middleColour(), red);

    const QPointF inside(handle->width() / 2.0, handle->height() / 2.0);
    QHoverEvent enter(QEvent::HoverEnter, inside, inside, QPointF(-1, -1));
    QApplication::sendEvent(handle, &enter);
    EXPECT_EQ(middleColour(), red);

    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), inside);
    QApplication::sendEvent(handle, &leave);
    EXPECT_NE(middleColour(), red);
}

// Every predrawn image is the pixels Qt's SVG engine draws from the same file, in every mode, and
// sizes the build did not draw (or a denser screen) come from the SVG itself.
TEST(PredrawnIconEngine, ShowsWhatTheSvgEngineDraws)
{
    struct Asked {
        QString name;
        QSize size;
    };
    std::vector<Asked> asked;
    for (const QString& file : QDir(QStringLiteral(":/icons/predrawn")).entryList()) {
        const QString name = file.section(QLatin1Char('@'), 0, 0);
        const QStringList size =
            file.section(QLatin1Char('@'), 1).section(QLatin1Char('.'), 0, 0).split(QLatin1Char('x'));
        ASSERT_EQ(size.size(), 2) << file.toStdString();
        asked.push_back({name, QSize(size[0].toInt(), size[1].toInt())});
    }
    ASSERT_FALSE(asked.empty());
    asked.push_back({QStringLiteral("veskar-users"), QSize(37, 37)}); // drawn by no one beforehand
    const auto image = [](const QPixmap& pixmap) {
        return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    for (const Asked& a : asked) {
        const QIcon predrawn(new PredrawnIconEngine(a.name));
        const QIcon svg(QStringLiteral(":/icons/") + a.name + QStringLiteral(".svg"));
        const std::string story = a.name.toStdString() + " at " + std::to_string(a.size.width()) + "x" +
                                  std::to_string(a.size.height());
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            EXPECT_EQ(predrawn.actualSize(a.size, mode), svg.actualSize(a.size, mode)) << story;
            EXPECT_EQ(image(predrawn.pixmap(a.size, 1.0, mode)), image(svg.pixmap(a.size, 1.0, mode)))
                << story << " in mode " << mode;
        }
        const QPixmap dense = predrawn.pixmap(a.size, 2.0);
        EXPECT_EQ(dense.devicePixelRatio(), 2.0) << story;
        EXPECT_EQ(image(dense), image(svg.pixmap(a.size, 2.0)))
            << story << " on a screen of twice the density";
    }
}

TEST(PromptDialog, ModesAndAnswers)
{
    std::optional<QString> entered;
    bool cancelled = false;

    auto* digits = new PromptDialog(QStringLiteral("Enter port number to open"), PromptDialog::Mode::Digits,
                                    [&](const QString& text) { entered = text; });
    digits->show();
    QTest::keyClicks(digits->edit(), QStringLiteral("1a2-"));
    EXPECT_EQ(digits->edit()->text(), QStringLiteral("12")); // only digits go in
    digits->ok();
    EXPECT_EQ(entered, QStringLiteral("12"));
    EXPECT_FALSE(digits->isVisible());

    // Cleared so that the "12" from the first dialog cannot pass for an answer from the second.
    entered.reset();
    auto* masked = new PromptDialog(QStringLiteral("Password"), PromptDialog::Mode::Masked,
                                    [&](const QString& text) { entered = text; });
    masked->setCancelled([&] { cancelled = true; });
    masked->show();
    EXPECT_EQ(masked->edit()->echoMode(), QLineEdit::Password);
    QTest::keyClicks(masked->edit(), QStringLiteral("s3cret"));
    masked->close(); // closing the window is a cancel: nothing is handed on
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(entered.has_value());
    // Runs deletions queued with deleteLater now, while the locals that the callbacks capture by
    // reference still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
} // namespace veskar::ui
