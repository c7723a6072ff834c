#include "permissions/requests.h"
#include "support/desktop_fixture.h"
#include "support/desktop_instance.h"
#include "support/world_fixture.h"
#include "ui/boxes/message_box_window.h"
#include "ui/boxes/question_box_window.h"
#include "ui/chat/chat_panel.h"
#include "ui/chat/chat_text_view.h"
#include "ui/lists/network_view.h"
#include "ui/messages/compose_window.h"
#include "ui/widgets/image_button.h"
#include "ui/widgets/prompt_dialog.h"
#include "ui/widgets/tab_row.h"
#include "widget_lookup.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Ann uses Veskar from the keyboard alone; Bob is on the same LAN segment.

namespace veskar::ui {
namespace {

using testing::findChild;
using testing::findWindow;
using veskar::testing::named;

struct KeyboardFixture : ::veskar::testing::AnnAndBobOnTheDesktop {
    KeyboardFixture()
    {
        QApplication::setActiveWindow(&ann->window);
        settle();
    }
    void settle() { settleRequests(); }
    // Keys go where the keyboard is: the focused control, or the open pop-up menu.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::activePopupWidget();
        if (target == nullptr) {
            target = QApplication::focusWidget();
        }
        ASSERT_NE(target, nullptr) << "nothing has the keyboard";
        QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
        veskar::testing::DesktopInstance::settle();
    }
    // A key that presses a button clicks it a moment later, as the button is seen going down.
    static bool within(const std::function<bool()>& done)
    {
        for (int waited = 0; waited < 2000 && !done(); waited += 20) {
            QTest::qWait(20);
        }
        return done();
    }
    // The focused control's name, as a screen reader reads it.
    static QString focusName()
    {
        QWidget* focus = QApplication::focusWidget();
        QAccessibleInterface* read =
            focus != nullptr ? QAccessible::queryAccessibleInterface(focus) : nullptr;
        return read != nullptr ? read->text(QAccessible::Name) : QStringLiteral("(nothing)");
    }
    static QMenu* openMenu(const QString& accessibleName)
    {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu != nullptr && menu->accessibleName() == accessibleName ? menu : nullptr;
    }
    // Whether a screen reader finds a control of that role and name under a window.
    static bool readable(QWidget& window, QAccessible::Role role, const QString& name)
    {
        return find(QAccessible::queryAccessibleInterface(&window), role, name);
    }
    static bool find(QAccessibleInterface* node, QAccessible::Role role, const QString& name)
    {
        if (node == nullptr) {
            return false;
        }
        if (node->role() == role && node->text(QAccessible::Name) == name) {
            return true;
        }
        for (int i = 0; i < node->childCount(); ++i) {
            if (find(node->child(i), role, name)) {
                return true;
            }
        }
        return false;
    }
    static QStringList entries(const QMenu& menu)
    {
        QStringList texts;
        for (const QAction* action : menu.actions()) {
            if (!action->isSeparator()) {
                texts << action->text();
            }
        }
        return texts;
    }
};

TEST_F(KeyboardFixture, OpenAPortChatOpenAUsersMenuAndLeaveWithKeysAlone)
{
    // The panel's menu key offers the network's ports; the first entry asks for a new one.
    press(Qt::Key_N, Qt::AltModifier);
    ASSERT_TRUE(within([] { return openMenu(QStringLiteral("Port menu")) != nullptr; }))
        << "Alt+N opened no port menu";
    QMenu* ports = openMenu(QStringLiteral("Port menu"));
    EXPECT_EQ(entries(*ports).value(0), QStringLiteral("Add new port..."));
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    auto* prompt = findWindow<PromptDialog>();
    ASSERT_NE(prompt, nullptr);
    QApplication::setActiveWindow(prompt);
    prompt->edit()->setFocus();
    QTest::keyClicks(prompt->edit(), QStringLiteral("5"));
    press(Qt::Key_Return);
    bob.open(5);
    settle();
    ASSERT_EQ(window().panel()->title().toStdString(), "Port 05 @ LAN");

    // Chat: the input line has the keyboard again.
    QApplication::setActiveWindow(&window());
    window().panel()->focusInput();
    QLineEdit* input = window().panel()->input();
    QTest::keyClicks(input, QStringLiteral("Hello Bob"));
    QTest::keyClick(input, Qt::Key_Return);
    world.advance(500);
    EXPECT_TRUE(bob.saw("|K8<Ann> |KE Hello Bob"));

    // Back through the chat text to the members; Bob's row, then its menu by Shift+F10 and by
    // the menu key.
    press(Qt::Key_Backtab);
    EXPECT_EQ(focusName().toStdString(), "Chat text");
    press(Qt::Key_Backtab);
    ASSERT_EQ(focusName().toStdString(), "Members");
    auto* members = qobject_cast<NetworkView*>(QApplication::focusWidget());
    ASSERT_NE(members, nullptr);
    for (int row = 0;
         row < members->shownRows() && !members->currentIndex().data().toString().contains("Bob"); ++row) {
        press(Qt::Key_Down);
    }
    ASSERT_TRUE(members->currentIndex().data().toString().contains("Bob"));
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_F10, Qt::ShiftModifier}, {Qt::Key_Menu, Qt::NoModifier}}) {
        press(key, modifiers);
        QMenu* menu = openMenu(QStringLiteral("Item menu"));
        ASSERT_NE(menu, nullptr) << "no menu for Bob's row by key " << key;
        EXPECT_TRUE(entries(*menu).contains(QStringLiteral("Private chat")));
        press(Qt::Key_Escape);
        EXPECT_EQ(openMenu(QStringLiteral("Item menu")), nullptr);
    }

    // The chat text's menu opens from the keyboard too.
    press(Qt::Key_Tab);
    ASSERT_EQ(focusName().toStdString(), "Chat text");
    press(Qt::Key_F10, Qt::ShiftModifier);
    QMenu* textMenu = openMenu(QStringLiteral("Chat text menu"));
    ASSERT_NE(textMenu, nullptr);
    EXPECT_EQ(entries(*textMenu),
              (QStringList{"Copy", "Select all", "Find...", "Clear text", "Dock system messages"}));
    press(Qt::Key_Escape);

    // Leave: Alt+L closes the port the panel shows.
    press(Qt::Key_L, Qt::AltModifier);
    QTest::qWait(200); // the button's click follows its key by a moment
    settle();
    EXPECT_EQ(ann->instance.port(5), nullptr);
    EXPECT_NE(window().panel()->title().toStdString(), "Port 05 @ LAN");
}

TEST_F(KeyboardFixture, TabVisitsEveryControlInReadingOrderAndEveryButtonNamesItsKey)
{
    ann->instance.open(5);
    bob.open(5);
    settle();
    window().tabs()->setFocus();
    QStringList visited;
    for (int step = 0; step < 40; ++step) {
        visited << focusName();
        press(Qt::Key_Tab);
        if (QApplication::focusWidget() == window().tabs()) {
            break;
        }
    }
    // The access and conference buttons are Ann's to press only where she owns the room.
    QStringList expected{"Networks", "Menu", "Open in its own window"};
    for (const QString& owned : {QStringLiteral("Public"), QStringLiteral("Party")}) {
        if (auto* button = findChild<ImageButton>(window(), owned);
            button != nullptr && button->isEnabled()) {
            expected << owned;
        }
    }
    expected << "Leave"
             << "Users"
             << "Members"
             << "Chat text"
             << "Input line"
             << "Here"
             << "Users"
             << "Rooms"
             << "Ovix"
             << "Mail"
             << "Setup"
             << "Help"
             << "Minimize chat"
             << "Clear chat"
             << "Always on top";
    EXPECT_EQ(visited.join(", ").toStdString(), expected.join(", ").toStdString());

    // Every image button says what it does and its key where it has one.
    for (const auto& [name, tip] :
         std::initializer_list<std::pair<const char*, const char*>>{{"Menu", "Menu (Alt+N)"},
                                                                    {"Leave", "Leave (Alt+L)"},
                                                                    {"Here", "Here (Alt+A)"},
                                                                    {"Users", "Users (Alt+U)"},
                                                                    {"Setup", "Setup (Alt+S)"},
                                                                    {"Minimize chat", "Minimize chat"}}) {
        auto* button = findChild<ImageButton>(window(), QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->toolTip().toStdString(), tip);
    }
}

TEST_F(KeyboardFixture, AScreenReaderReadsWhatASightedUserReads)
{
    ann->instance.open(5);
    bob.open(5);
    settle();
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&window());
    EXPECT_EQ(frame->role(), QAccessible::Window) << "a frame, not a filler";
    EXPECT_EQ(frame->text(QAccessible::Name), QStringLiteral("Veskar control"));
    EXPECT_TRUE(readable(window(), QAccessible::StaticText, QStringLiteral("Port 05 @ LAN")))
        << "the room title";
    EXPECT_TRUE(readable(window(), QAccessible::PageTab, QStringLiteral("LAN")));
    const QAbstractItemModel* members = window().panel()->memberTree()->model();
    EXPECT_EQ(members->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Members"));
    const QModelIndex first = members->index(0, 0, window().panel()->memberTree()->rootIndex());
    EXPECT_FALSE(first.data(Qt::AccessibleDescriptionRole).toString().isEmpty())
        << "the user's image is told";

    // A box's message is read as the box's text.
    auto* box = new MessageBoxWindow(QStringLiteral("Time for lunch"));
    box->show();
    EXPECT_TRUE(readable(*box, QAccessible::StaticText, QStringLiteral("Time for lunch")));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(box)->role(), QAccessible::Dialog);
    box->closeLater();

    // The compose window's mode button is read as written; ports are listed without padding.
    window().actions().mail->trigger();
    settle();
    auto* compose = findWindow<ComposeWindow>();
    ASSERT_NE(compose, nullptr);
    EXPECT_TRUE(readable(*compose, QAccessible::Button, QStringLiteral("Delayed message...")));
    auto* networks = findChild<QComboBox>(*compose, QStringLiteral("Network"));
    ASSERT_NE(networks, nullptr);
    ASSERT_GE(networks->count(), 2);
    for (int i = 0; i < networks->count(); ++i) {
        EXPECT_FALSE(networks->itemText(i).startsWith(QLatin1Char(' ')))
            << networks->itemText(i).toStdString();
    }
    EXPECT_GE(networks->findText(QStringLiteral("Port 05 @ LAN"), Qt::MatchExactly), 0);
}

} // namespace
} // namespace veskar::ui
