/*
 * Plays a whole search through real key presses: Ctrl+F opens the bar, typing searches at once,
 * Return and F3 step through the matches, and Esc closes the bar. The fixture puts Ann and Bob on
 * port 5 and gives her input line the focus, since the shortcut is sent there. Each step checks
 * the bar's result text together with the line store, whose following state and anchor tell
 * whether the conversation was scrolled.
 */
#include "support/desktop_fixture.h"
#include "ui/chat/chat_find_bar.h"
#include "ui/chat/chat_panel.h"
#include "ui/chat/chat_text_view.h"
#include "ui/chattext/line_store.h"
#include "widget_lookup.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

// Ann looks for something Bob said a while ago in the chat of port 5.

namespace veskar::ui {
namespace {

using testing::findChild;

struct FindInTheChat : ::veskar::testing::AnnAndBobOnTheDesktop {
    FindInTheChat()
    {
        ann->instance.open(5);
        bob.open(5);
        settleRequests();
        // Qt reports a focus widget only for the active window, so without this the focus checks
        // would see null.
        QApplication::setActiveWindow(&window());
        panel().input()->setFocus();
    }
    ChatPanel& panel() { return *window().panel(); }
    chattext::LineStore& store() { return *panel().view()->store(); }
    QString result() { return panel().findBar()->result(); }
    QWidget* focused() { return QApplication::focusWidget(); }
    void press(QWidget* where, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(where, key, modifiers);
        DesktopInstance::settle();
    }
    using DesktopInstance = ::veskar::testing::DesktopInstance;
};

TEST_F(FindInTheChat, CtrlFFindsAndMarksAndEscGoesBackToTheConversation)
{
    bob.type("Lunch at noon?");
    world.advance(500);
    for (int n = 0; n < 60; ++n) {
        bob.type("line " + std::to_string(n));
    }
    bob.type("lunch is over");
    world.advance(2000);
    DesktopInstance::settle();
    ASSERT_TRUE(store().following());
    // 62 lines were typed: the lunch question, 60 fillers and the closing line. The question is
    // therefore 61 numbers below the newest, and the fillers push it out of view.
    const std::uint32_t first = store().newestLine().number - 61;
    ASSERT_NE(store().text(store().line(first)).find("Lunch at noon?"), std::string_view::npos);

    press(panel().input(), Qt::Key_F, Qt::ControlModifier);
    ChatFindBar* bar = panel().findBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    QLineEdit* text = findChild<QLineEdit>(window(), QStringLiteral("Find in chat"));
    ASSERT_EQ(text, bar->input());
    EXPECT_EQ(focused(), text);

    QTest::keyClicks(text, QStringLiteral("LUNCH"));
    EXPECT_EQ(result(), QStringLiteral("1 of 2")) << "the newest match first";
    EXPECT_TRUE(store().following()) << "it is in view already";
    press(text, Qt::Key_Return);
    EXPECT_EQ(result(), QStringLiteral("2 of 2"));
    EXPECT_FALSE(store().following()) << "the older match came into view";
    EXPECT_EQ(store().anchor().number, first);
    press(text, Qt::Key_Return);
    EXPECT_EQ(result(), QStringLiteral("1 of 2")) << "round to the newest";
    // With two matches a step either way from the first lands on the second, so Shift+F3 gives "2
    // of 2" here.
    press(text, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(result(), QStringLiteral("2 of 2"));
    press(panel().input(), Qt::Key_F3);
    EXPECT_EQ(result(), QStringLiteral("1 of 2")) << "F3 works from the input line too";
    EXPECT_EQ(findChild<QLabel>(window(), QStringLiteral("Find result"))->text(), result());

    text->setText(QStringLiteral("dinner"));
    EXPECT_EQ(result(), QString::fromLatin1(ChatFindBar::notFoundText));

    text->setText(QStringLiteral("line 3"));
    press(text, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(focused(), panel().input());
    EXPECT_TRUE(store().following()) << "back at the newest line";
    EXPECT_FALSE(panel().view()->finding());
}

} // namespace
} // namespace veskar::ui
