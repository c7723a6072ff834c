#include "files/file_services.h"
#include "messaging/messaging.h"
#include "support/desktop_fixture.h"
#include "ui/boxes/query_dialog.h"
#include "ui/chat/chat_window.h"
#include "ui/messages/messages_window.h"
#include "widget_lookup.h"

#include <QApplication>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

// Ann has Veskar open but works in another program; what comes for her reaches her as desktop
// notifications, and a click on one opens what it is about.

namespace veskar::ui {
namespace {

using testing::findWindow;
using veskar::testing::DesktopInstance;

struct AnnWorksElsewhere : ::veskar::testing::AnnAndBobOnTheDesktop {
    AnnWorksElsewhere()
    {
        ann->instance.core.settings().chatPrivacy = 0; // Bob's chats open at once
        ann->instance.open(5);
        bob.open(5);
        settleRequests();
    }
    void pass(std::uint64_t ms = 1000)
    {
        world.advance(ms);
        DesktopInstance::settle();
    }
    // Another program's window comes in front of Veskar's.
    static void anotherProgramInFront() { QApplication::setActiveWindow(nullptr); }
    std::vector<std::pair<QString, QString>>& notified() { return ann->notifier.shown; }
    // Clicks the newest notification.
    void clickNewest()
    {
        ann->notifier.click(notified().size() - 1);
        DesktopInstance::settle();
    }
};

TEST_F(AnnWorksElsewhere, ChatLinesMessagesAlertsAndOffersReachHerAndOpenWhatTheyAreAbout)
{
    bob.rooms().chatWith(bob.port(5)->mainRoom(), "Ann");
    pass();
    core::Room* chat = ann->instance.room("Chat with Bob");
    ASSERT_NE(chat, nullptr);
    ChatWindow* chatWindow = ann->frontend.chatWindowOf(chat->serial());
    ASSERT_NE(chatWindow, nullptr);
    chatWindow->hide();
    anotherProgramInFront();
    const std::size_t before = notified().size();

    bob.rooms().sayText(*bob.room("Chat with Ann"), "are you there?");
    pass();
    ASSERT_EQ(notified().size(), before + 1);
    EXPECT_EQ(notified().back().first, QStringLiteral("Chat with Bob (Port 05 @ LAN)"));
    EXPECT_EQ(notified().back().second, QStringLiteral("<Bob> are you there?"));
    clickNewest();
    EXPECT_TRUE(chatWindow->isVisible()) << "the click opened the chat";

    anotherProgramInFront();
    bob.core.messaging().sendInstantMessage(*bob.port(5), *bob.user("Ann"), "Plans", "Lunch on Friday?",
                                            false);
    pass();
    ASSERT_EQ(notified().size(), before + 2);
    EXPECT_EQ(notified().back().first, QStringLiteral("Message from Bob"));
    EXPECT_EQ(notified().back().second, QStringLiteral("Plans\nLunch on Friday?"));
    findWindow<MessagesWindow>()->hide();
    clickNewest();
    EXPECT_NE(findWindow<MessagesWindow>(), nullptr) << "the click showed the messages";

    anotherProgramInFront();
    bob.core.messaging().sendAlert(*bob.port(5), *bob.user("Ann"), bob.port(5)->mainRoom(), "call me");
    pass();
    ASSERT_EQ(notified().size(), before + 3);
    EXPECT_EQ(notified().back().second, QStringLiteral("User Bob sends an alert message (call me)"));

    // A file Bob offers asks Ann first: the question comes as a notification too.
    QTemporaryDir folder;
    const std::string offered = folder.filePath(QStringLiteral("minutes.txt")).toStdString();
    std::ofstream(offered) << "notes";
    anotherProgramInFront();
    bob.core.files().offerFile(*bob.user("Ann"), offered, {}, nullptr);
    pass();
    ASSERT_EQ(notified().size(), before + 4);
    EXPECT_EQ(notified().back().second,
              QStringLiteral("User Bob from PC2 requires permission to send file minutes.txt (5 bytes)"));
    auto* question = findWindow<QueryDialog>();
    ASSERT_NE(question, nullptr);
    question->hide();
    clickNewest();
    EXPECT_TRUE(question->isVisible()) << "the click brought the question forward";

    // While she is in the program, nothing is notified.
    QApplication::setActiveWindow(&window());
    bob.rooms().sayText(*bob.room("Chat with Ann"), "never mind");
    pass();
    EXPECT_EQ(notified().size(), before + 4);
}

TEST_F(AnnWorksElsewhere, TheSenderHearsThatATransferFinished)
{
    QTemporaryDir folder;
    const std::string plan = folder.filePath(QStringLiteral("plan.txt")).toStdString();
    std::ofstream(plan) << "draft";
    bob.core.settings().fileRecvPrivacy = 0; // files sent to Bob are taken
    bob.core.settings().downloadsDirectory = folder.filePath(QStringLiteral("bob")).toStdString();
    ann->instance.core.files().offerFile(*ann->instance.user("Bob"), plan, {}, nullptr);
    DesktopInstance::settle();
    anotherProgramInFront(); // from the progress window, which came up in front
    pass(20000);
    ASSERT_FALSE(notified().empty());
    EXPECT_EQ(notified().back().first, QStringLiteral("Port 05 @ LAN"));
    EXPECT_EQ(notified().back().second, QStringLiteral("File transfer completed: plan.txt"));
    EXPECT_TRUE(bob.saw("File transfer completed: plan.txt"));
}

// A start in view: the boxes of the first moments come up in front of the user, and are not
// notified a second time; a start hidden notifies them.
TEST(NotificationsAtStart, OnlyAHiddenStartNotifiesTheFirstBoxes)
{
    veskar::testing::LanWorld<> lan;
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "started hidden" : "started in view");
        DesktopInstance ann(lan.addHost(hidden ? "hidden" : "shown", hidden ? 2 : 1));
        if (hidden) {
            ann.frontend.startHidden();
        }
        ann.instance.start();
        ann.frontend.messageBox("The chat log cannot be written");
        EXPECT_EQ(ann.notifier.shown.size(), hidden ? 1u : 0u);
    }
}

} // namespace
} // namespace veskar::ui
