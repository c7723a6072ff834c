#include "app/notify_state.h"
#include "chat/rooms.h"
#include "core/presence.h"
#include "messaging/messaging.h"
#include "messaging/question_model.h"
#include "permissions/requests.h"
#include "support/desktop_fixture.h"
#include "support/desktop_instance.h"
#include "support/world_fixture.h"
#include "ui/boxes/message_box_window.h"
#include "ui/boxes/question_box_window.h"
#include "ui/chat/chat_panel.h"
#include "ui/desktop/predrawn_icon_engine.h"
#include "ui/widgets/image_button.h"
#include "ui/widgets/tab_row.h"
#include "widget_lookup.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// Ann runs Veskar on her desktop; Bob runs it on the same LAN segment.

namespace veskar::ui {
namespace {

using platform::Ipv4Address;
using testing::countWindows;
using testing::findChild;
using testing::findWindow;
using veskar::testing::named;

struct DesktopFixture : ::veskar::testing::AnnAndBobOnTheDesktop {
    DesktopFixture() { portsOpen(); }
    void portsOpen() { settleRequests(); }
    void bothOnPort5()
    {
        ann->instance.open(5);
        bob.open(5);
        portsOpen();
    }
    // A menu of the main window by its accessible name or its title.
    QMenu* menuNamed(const QString& name)
    {
        for (QMenu* menu : window().findChildren<QMenu*>()) {
            if (menu->accessibleName() == name || menu->title() == name) {
                return menu;
            }
        }
        return nullptr;
    }
    // The lines of the room the main window shows, as its line store holds them.
    QString shownText() { return ann->frontend.linesOf(window().panel()->room()).join(QLatin1Char('\n')); }
};

TEST_F(DesktopFixture, TheTabRowFollowsTheNetworksAndThePanelShowsTheOpenPort)
{
    TabRow* tabs = window().tabs();
    // With no port opened by the test, the row already has a tab for the network, so tabs stand
    // for networks and not for ports.
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->textAt(0), QStringLiteral("LAN"));

    bothOnPort5();
    EXPECT_EQ(window().panel()->title(), QStringLiteral("Port 05 @ LAN"));
    bob.type("Hello Ann");
    // Advancing the world is enough here, because shownText() reads the line store and not a
    // widget that would still have to be drawn.
    world.advance(500);
    EXPECT_TRUE(shownText().contains(QStringLiteral("<Bob> |KE Hello Ann")));

    // What Ann types goes through the command parser into the shown room.
    QLineEdit* input = findChild<QLineEdit>(window(), QStringLiteral("Input line"));
    ASSERT_NE(input, nullptr);
    QTest::keyClicks(input, QStringLiteral("Hi Bob"));
    QTest::keyClick(input, Qt::Key_Return);
    world.advance(500);
    EXPECT_TRUE(bob.saw("|K8<Ann> |KE Hi Bob"));

    // A port closing gives the panel back to the network's other port.
    ann->instance.core.presence().closePort(*ann->instance.port(5), false);
    world.advance(500);
    // The title just has to differ from that of port 5. Which port takes its place is left open.
    EXPECT_NE(window().panel()->title(), QStringLiteral("Port 05 @ LAN"));
}

// The images of the main window come from the build's drawings, so Ann's start loads no SVG
// library; a size the list lacks is named here (share/icons/predrawn.txt takes it).
TEST_F(DesktopFixture, TheMainWindowShowsOnlyPredrawnImages)
{
    window().grab();
    bothOnPort5();
    bob.type("Hello Ann");
    world.advance(500);
    window().grab();
    EXPECT_EQ(PredrawnIconEngine::drawnFromSvg().join(QStringLiteral(", ")).toStdString(), "");
}

TEST_F(DesktopFixture, MenusAndButtonsAct)
{
    bothOnPort5();
    bob.type("something to clear");
    world.advance(500);
    ASSERT_FALSE(shownText().isEmpty());

    // "Clear chat" from the caption menu empties the panel, and the room's kept lines with it.
    QMenu* captionMenu = window().findChild<QMenu*>();
    ASSERT_NE(captionMenu, nullptr);
    QAction* clear = nullptr;
    // The window has several menus, so the right one is chosen by its accessible name, and the
    // search goes on to the entry inside it.
    for (QMenu* menu : window().findChildren<QMenu*>()) {
        if (menu->accessibleName() == QStringLiteral("Caption menu")) {
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("Clear chat")) {
                    clear = action;
                }
            }
        }
    }
    ASSERT_NE(clear, nullptr);
    clear->trigger();
    EXPECT_TRUE(shownText().isEmpty());

    // Always on top, from the caption strip's pin; "Save window position" stores it.
    ImageButton* pin = findChild<ImageButton>(window(), QStringLiteral("Always on top"));
    ASSERT_NE(pin, nullptr);
    pin->click();
    EXPECT_TRUE(window().alwaysOnTop());
    // The pin must be clicked before saving, since the saved options are a snapshot of the window
    // at that moment: one record, with the pinned state and a rectangle of positive width.
    window().actions().saveWindowPosition->trigger();
    ASSERT_EQ(ann->savedOptions.size(), 1u);
    EXPECT_EQ(ann->savedOptions[0].alwaysOnTop, 1);
    EXPECT_GT(ann->savedOptions[0].right, ann->savedOptions[0].left);

    // The Alt keys of the button column are the window's actions.
    EXPECT_EQ(window().actions().users->shortcut(), QKeySequence(Qt::ALT | Qt::Key_U));
    EXPECT_EQ(window().actions().help->shortcut(), QKeySequence(Qt::ALT | Qt::Key_H));
    for (const char* name : {"Users", "Rooms", "Ovix", "Mail", "Setup", "Help"}) {
        EXPECT_NE(findChild<ImageButton>(window(), QString::fromLatin1(name)), nullptr) << name;
    }

    // Esc in the input line hides the window; the program icon brings it back.
    QLineEdit* input = findChild<QLineEdit>(window(), QStringLiteral("Input line"));
    QTest::keyClick(input, Qt::Key_Escape);
    // Either outcome counts as hidden, and the click on the program icon has to restore the window
    // from both.
    EXPECT_TRUE(!window().isVisible() || window().isMinimized());
    emit ann->tray.programClicked();
    EXPECT_TRUE(window().isVisible());
}

TEST_F(DesktopFixture, ThePortMenuListsThePortsOfTheShownNetwork)
{
    bothOnPort5();
    window().actions().portMenu->trigger();
    QMenu* portMenu = menuNamed(QStringLiteral("Port menu"));
    ASSERT_NE(portMenu, nullptr);
    QStringList entries;
    for (QAction* action : portMenu->actions()) {
        entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    portMenu->hide();
    ASSERT_GE(entries.size(), 3);
    EXPECT_EQ(entries[0], QStringLiteral("Add new port..."));
    EXPECT_EQ(entries[1], QStringLiteral("-"));
    EXPECT_TRUE(entries.contains(QStringLiteral("Port 05")));
}

// Ann chooses UTF-8 for the LAN in the port menu: Bob, still on Windows-1252, reads her Japanese
// as she typed it; her input line holds 350 bytes, which is 175 letters of two bytes.
TEST_F(DesktopFixture, TheNetworksTextEncodingIsChosenInItsMenu)
{
    bothOnPort5();
    window().actions().portMenu->trigger();
    QMenu* encodings = menuNamed(QStringLiteral("Text &encoding"));
    ASSERT_NE(encodings, nullptr);
    QAction* utf8 = nullptr;
    for (QAction* action : encodings->actions()) {
        EXPECT_EQ(action->isChecked(), action->text().contains(QStringLiteral("(WINDOWS-1252)")))
            << action->text().toStdString();
        if (action->text().contains(QStringLiteral("(UTF-8)"))) {
            utf8 = action;
        }
    }
    ASSERT_NE(utf8, nullptr);
    utf8->trigger();
    EXPECT_EQ(ann->instance.core.lan()->encoding().name(), "UTF-8");

    QLineEdit* input = window().panel()->input();
    input->insert(QString(200, QChar(0x00E9))); // as typed or pasted
    EXPECT_EQ(input->text().size(), 175);
    input->setText(QStringLiteral("\u65E5\u672C"));
    QTest::keyClick(input, Qt::Key_Return);
    world.advance(500);
    EXPECT_TRUE(bob.saw("|K8<Ann> |KE \u65E5\u672C"));
}

TEST_F(DesktopFixture, AQuestionBoxAnswersThroughItsModel)
{
    bothOnPort5();
    // The subject names the network and the port by serial, not by pointer. It is all that links
    // the question to what a yes acts on, since the text is just for show.
    messaging::QuestionModel::Subject subject;
    subject.network = ann->instance.core.lan()->serial();
    subject.port = ann->instance.port(5)->serial();
    ann->instance.core.messaging().askQuestion("Close port 05?", 200, subject);
    veskar::testing::DesktopInstance::settle();

    auto* box = findWindow<QuestionBoxWindow>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Close port 05?"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Veskar alert"));
    findChild<QPushButton>(*box, QStringLiteral("Yes"))->click();
    // Closing the port happens on the network side, so simulated time has to pass before the model
    // is checked.
    world.advance(500);
    veskar::testing::DesktopInstance::settle();
    EXPECT_EQ(ann->instance.port(5), nullptr); // "&Yes" closed the port
    EXPECT_EQ(findWindow<QuestionBoxWindow>(), nullptr);
    EXPECT_EQ(countWindows<ProgramDialog>(), 0);
}

// The chat keeps one line per request: Bob's answer takes the place of the waiting line.
TEST_F(DesktopFixture, AnAnswerTakesThePlaceOfItsWaitingLine)
{
    bothOnPort5();
    ann->instance.rooms().chatWith(ann->instance.port(5)->mainRoom(), "Bob");
    world.advance(1000);
    ASSERT_EQ(bob.frontend.queries.size(), 1u);
    EXPECT_TRUE(shownText().endsWith(QStringLiteral("Waiting for user confirmation...")));
    bob.frontend.queries[0]->deny();
    world.advance(1000);
    veskar::testing::DesktopInstance::settle();
    EXPECT_FALSE(shownText().contains(QStringLiteral("Waiting for user confirmation...")));
    EXPECT_TRUE(
        shownText().endsWith(QStringLiteral("Permission denied: Bob does not let you open a private chat")));
}

TEST_F(DesktopFixture, PopUpsWhileHiddenAlsoGoToTheDesktopNotifications)
{
    window().hide();
    ann->frontend.messageBox("Port 07 is owned by another user.");
    veskar::testing::DesktopInstance::settle();
    ASSERT_EQ(ann->notifier.shown.size(), 1u);
    EXPECT_EQ(ann->notifier.shown[0].first, QStringLiteral("Veskar alert"));
    EXPECT_EQ(ann->notifier.shown[0].second, QStringLiteral("Port 07 is owned by another user."));
    auto* box = findWindow<MessageBoxWindow>();
    ASSERT_NE(box, nullptr);
    findChild<QPushButton>(*box, QStringLiteral("OK"))->click();
    veskar::testing::DesktopInstance::settle();
    EXPECT_EQ(findWindow<MessageBoxWindow>(), nullptr);

    window().show();
    QApplication::setActiveWindow(&window());
    ann->frontend.messageBox("Shown while in front");
    EXPECT_EQ(ann->notifier.shown.size(), 1u);
}

TEST_F(DesktopFixture, TrayIconsFollowTheModel)
{
    EXPECT_EQ(ann->tray.programIcon(), app::ProgramIcon::Normal);
    EXPECT_EQ(ann->tray.programTip(), QStringLiteral("Veskar"));
    app::NotifyState& notify = ann->instance.core.notifyState();
    // Three unread lines for source 42 turn the icon and extend the tip. Setting the same source
    // back to zero must undo both, as no other source has unread lines.
    notify.chatUnreadChanged(42, 3);
    EXPECT_EQ(ann->tray.programIcon(), app::ProgramIcon::Unread);
    EXPECT_EQ(ann->tray.programTip(), QStringLiteral("Veskar (you have unread messages)"));
    notify.chatUnreadChanged(42, 0);
    EXPECT_EQ(ann->tray.programIcon(), app::ProgramIcon::Normal);

    ann->frontend.showFilesIcon(app::FilesIcon::PartialOnly);
    EXPECT_EQ(ann->tray.filesIcon(), app::FilesIcon::PartialOnly);
    ann->frontend.showMessagesIcon(true);
    EXPECT_TRUE(ann->tray.messagesIconShown());
    // The menu's entries are made on request, so it has to be prepared before the last one is
    // read.
    ann->tray.prepareMessagesMenu();
    EXPECT_EQ(ann->tray.messagesMenu()->actions().last()->text(), QStringLiteral("View messages"));
}

TEST_F(DesktopFixture, TheClosingSequenceRunsOnce)
{
    bothOnPort5();
    // The shutdown is asked for three times, by two ways, before any simulated time passes. It
    // must be started by the first request alone, which the count of one confirms.
    window().actions().exit->trigger();
    window().close(); // a close request while closing changes nothing
    window().actions().exit->trigger();
    EXPECT_EQ(ann->shutdowns, 1);
    // The end of the sequence is reported separately from its start. Enough time passes here for
    // it to finish, and only then are the closed count, the tray icon and the window checked.
    world.advance(10000);
    veskar::testing::DesktopInstance::settle();
    EXPECT_EQ(ann->closedCount, 1);
    EXPECT_FALSE(ann->tray.programIconShown());
    EXPECT_FALSE(window().isVisible());
    world.advance(1000);
    // Either sign will do for Bob: the line saying that Ann left, or her absence from his list of
    // users.
    EXPECT_TRUE(bob.saw("Ann leaves chat room") || bob.user("Ann") == nullptr);
}

} // namespace
} // namespace veskar::ui
