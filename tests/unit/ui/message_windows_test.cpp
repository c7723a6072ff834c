/*
 * Drives the message, user information, address book and relay dialogs of one desktop program
 * against two other instances in a simulated network. The fixture starts the three instances and
 * opens port 5 on each before a test body runs. A test then acts through a window or a peer's
 * messaging calls, calls pass() to move simulated time and let Qt handle its events, and looks up
 * the windows that should have appeared or gone. Outcomes are checked on the far side too: in
 * Bob's message list, the server's store or the saved address book.
 */
#include "app/address_book_model.h"
#include "messaging/compose_model.h"
#include "messaging/messaging.h"
#include "permissions/requests.h"
#include "relay/relay_service.h"
#include "support/desktop_instance.h"
#include "support/world_fixture.h"
#include "ui/boxes/dialog_parts.h"
#include "ui/boxes/message_box_window.h"
#include "ui/boxes/ovix_connect_dialog.h"
#include "ui/boxes/question_box_window.h"
#include "ui/chat/user_info_window.h"
#include "ui/messages/address_book_window.h"
#include "ui/messages/compose_window.h"
#include "ui/messages/messages_window.h"
#include "widget_lookup.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

// Ann runs Veskar on her desktop; Bob and a messaging server run it on the same LAN segment.

namespace veskar::ui {
namespace {

using platform::Ipv4Address;
using testing::findChild;
using testing::findWindow;

// Only the nick and the delayed message switch differ from the default settings, so the instances
// behave alike in everything else.
core::Settings named(const std::string& nick, bool messagingServer = false)
{
    core::Settings settings;
    settings.nickName = nick;
    settings.delayedMsgServer = messagingServer;
    return settings;
}

// A failed ASSERT returns from this helper only, and the calling test goes on. The enabled check
// matters because QPushButton::click() silently does nothing on a disabled button, which would
// surface later as a puzzling failure.
void click(QWidget& window, const char* button)
{
    QPushButton* found = findChild<QPushButton>(window, QString::fromLatin1(button));
    ASSERT_NE(found, nullptr) << button;
    ASSERT_TRUE(found->isEnabled()) << button;
    found->click();
}

// The field is looked up as a one-line edit first and as a multi-line box second, so one call
// serves both kinds. A field of neither kind is a failure that does not stop the test.
void typeInto(QWidget& window, const char* field, const QString& text)
{
    if (auto* line = findChild<QLineEdit>(window, QString::fromLatin1(field))) {
        line->setText(text);
        // setText() does not emit textEdited, which Qt keeps for edits by the user, so it is
        // emitted by hand for slots that listen to it. setPlainText() below needs no such help, as
        // it emits textChanged itself.
        emit line->textEdited(text);
    } else if (auto* box = findChild<QPlainTextEdit>(window, QString::fromLatin1(field))) {
        box->setPlainText(text);
    } else {
        ADD_FAILURE() << "no field " << field;
    }
}

// Members are built in the order they are declared, so the three hosts must stay above the
// instances that take them by reference.
struct MessageWindowsFixture : ::veskar::testing::WorldFixture<> {
    sim::SimHost& annHost = addHost("ann", 1);
    sim::SimHost& bobHost = addHost("bob", 2);
    sim::SimHost& srvHost = world.addHost({"SRV", "srv", {Ipv4Address::fromOctets(10, 0, 0, 3)}});
    std::unique_ptr<::veskar::testing::DesktopInstance> ann =
        std::make_unique<::veskar::testing::DesktopInstance>(annHost, named("Ann"));
    ::veskar::testing::SimInstance bob{bobHost, named("Bob")};
    ::veskar::testing::SimInstance srv{srvHost, named("Srv", true)};

    MessageWindowsFixture()
    {
        ann->window.show();
        // All three are started before one of them opens a port, so they are all running when the
        // first port 5 opens.
        for (::veskar::testing::SimInstance* one : {&ann->instance, &bob, &srv}) {
            one->start();
        }
        // Simulated time goes one second past the permission request timeout, so a request made at
        // the start has been settled or has expired before ports are opened. The same wait after
        // the opening gives the test body a quiet start.
        pass(permissions::requestTimeoutMs + 1000);
        for (::veskar::testing::SimInstance* one : {&ann->instance, &bob, &srv}) {
            one->open(5);
        }
        pass(permissions::requestTimeoutMs + 1000);
    }
    ~MessageWindowsFixture() override
    {
        // Ann's desktop goes first, while Bob, the server and the simulated world still exist.
        // Settling afterwards lets Qt finish events that her windows left behind.
        ann.reset();
        ::veskar::testing::DesktopInstance::settle();
    }
    // Simulated time moves first and Qt's events are handled second, so a window opened by an
    // arriving message is there when this returns. Nothing waits for real time to pass.
    void pass(std::uint64_t ms = 500)
    {
        world.advance(ms);
        ::veskar::testing::DesktopInstance::settle();
    }
    // Port 5 must be open on Ann's side, since the pointer is dereferenced without a check.
    core::Port& annPort() { return *ann->instance.port(5); }
    // Works for any of the instances. The port is looked up at the moment of the call, and the
    // pass() lets the others learn of the closing before the test goes on.
    void closePort(::veskar::testing::SimInstance& who)
    {
        who.core.presence().closePort(*who.port(5), false);
        pass();
    }
    // A null nick opens the window with no addressee, as the absent user test needs. The result
    // comes from a lookup among the open windows and not from composeTo(), so callers check it for
    // null.
    ComposeWindow* composeTo(const char* nick)
    {
        ann->instance.core.messaging().composeTo(&annPort(), nick ? ann->instance.user(nick) : nullptr);
        ::veskar::testing::DesktopInstance::settle();
        return findWindow<ComposeWindow>();
    }
    app::BookStore& users() { return ann->instance.core.addressBooks().store(app::BookKind::Users); }
};

// Covers the direct route: the message must turn up in Bob's list while the server's store stays
// empty.
TEST_F(MessageWindowsFixture, AMessageToAPresentUserGoesStraightToIt)
{
    ComposeWindow* compose = composeTo("Bob");
    ASSERT_NE(compose, nullptr);
    EXPECT_FALSE(findChild<QPushButton>(*compose, QStringLiteral("Send"))->isEnabled()) << "nothing written";
    EXPECT_FALSE(findChild<QLineEdit>(*compose, QStringLiteral("To"))->isVisible()) << "instant mode";
    typeInto(*compose, "Subject", QStringLiteral("lunch"));
    // Return in a one-line field may press a button of the window instead of staying in the field.
    // The hidden To field and the unchanged user afterwards show that the key did not switch to
    // delayed mode.
    QTest::keyClick(findChild<QLineEdit>(*compose, QStringLiteral("Subject")), Qt::Key_Return);
    pass();
    EXPECT_FALSE(findChild<QLineEdit>(*compose, QStringLiteral("To"))->isVisible()) << "Enter kept the mode";
    EXPECT_EQ(findChild<QComboBox>(*compose, QStringLiteral("User"))->currentText(), QStringLiteral("Bob"));
    typeInto(*compose, "Text", QStringLiteral("At noon?"));
    click(*compose, "Send");
    pass();
    EXPECT_EQ(findWindow<ComposeWindow>(), nullptr);
    ASSERT_EQ(bob.core.messaging().messagesWindow().messages().size(), 1u);
    EXPECT_EQ(bob.core.messaging().messagesWindow().messages()[0].messageText, "At noon?");
    // The count on the server tells the two routes apart, as delivery to Bob alone would not show
    // that no copy was stored.
    EXPECT_EQ(srv.core.messaging().storedCount(*srv.port(5)), 0u);
}

TEST_F(MessageWindowsFixture, AMessageToAnAbsentUserFromTheAddressBookGoesThroughTheServer)
{
    // The entry is put in through a temporary model on Ann's own store, so the window opened later
    // finds it there. The fields run name, nick, workstation and email, the order that the user
    // information test reads back by index.
    app::AddressBookModel(users(), {})
        .addFilled(app::BookEntry{{"Bob Example", "Bob", "PC2", "bob@example.org"}});
    // Bob must be gone before the compose window opens, so that he can only be reached through the
    // book.
    closePort(bob);

    ComposeWindow* compose = composeTo(nullptr);
    ASSERT_NE(compose, nullptr);
    auto* network = findChild<QComboBox>(*compose, QStringLiteral("Network"));
    // The entry is matched by a part of its text, and findText() gives -1 when nothing matches,
    // hence the check against 0.
    const int port5 = network->findText(QStringLiteral("Port 05 @ LAN"), Qt::MatchContains);
    ASSERT_GE(port5, 0);
    // Qt emits activated only when a user picks an entry, not when code sets the index, so the
    // signal is sent by hand.
    emit network->activated(port5);
    click(*compose, "Address Book");
    pass();
    auto* book = findWindow<AddressBookWindow>();
    ASSERT_NE(book, nullptr);
    auto* tree = book->findChild<QTreeWidget*>();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    // Making the row current is what fills the edit fields, and the email check proves it before
    // Ok hands the entry over.
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_EQ(findChild<QLineEdit>(*book, QStringLiteral("Email"))->text(),
              QStringLiteral("bob@example.org"));
    click(*book, "Ok");
    pass();
    EXPECT_EQ(findWindow<AddressBookWindow>(), nullptr);

    // Picking an absent user has switched the window to delayed mode by itself. To takes the nick
    // "Bob" and not the entry's name "Bob Example", and the workstation comes along as "PC2".
    EXPECT_TRUE(findChild<QLineEdit>(*compose, QStringLiteral("To"))->isVisible()) << "delayed mode";
    EXPECT_EQ(findChild<QLineEdit>(*compose, QStringLiteral("To"))->text(), QStringLiteral("Bob"));
    EXPECT_EQ(findChild<QLineEdit>(*compose, QStringLiteral("Workstation"))->text(), QStringLiteral("PC2"));
    typeInto(*compose, "Text", QStringLiteral("The minutes are in."));
    click(*compose, "Send");
    // Six simulated seconds instead of the usual half, to leave room for the route through the
    // server.
    pass(6000);
    EXPECT_EQ(findWindow<ComposeWindow>(), nullptr);
    EXPECT_EQ(srv.core.messaging().storedCount(*srv.port(5)), 1u);
}

// A failed send must cost the user nothing: the window stays with its text, a box gives the
// reason, and only a confirmed discard closes it.
TEST_F(MessageWindowsFixture, APortThatClosesWhileComposingLeavesTheTextWhereItIs)
{
    ComposeWindow* compose = composeTo("Bob");
    ASSERT_NE(compose, nullptr);
    typeInto(*compose, "Text", QStringLiteral("A long letter"));
    closePort(ann->instance);
    // The click helper insists on an enabled button, so this also shows that Send stays available
    // after the port has closed.
    click(*compose, "Send");
    pass();
    // The pointers are compared, so a new window with the same text would not pass.
    ASSERT_EQ(findWindow<ComposeWindow>(), compose);
    EXPECT_EQ(findChild<QPlainTextEdit>(*compose, QStringLiteral("Text"))->toPlainText(),
              QStringLiteral("A long letter"));
    auto* box = findWindow<MessageBoxWindow>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), literal(messaging::ComposeModel::portClosedText));
    click(*box, "OK");

    // Closing the window asks first; "&No" keeps it.
    compose->closeAction()->trigger();
    pass();
    QuestionBoxWindow* ask = compose->discardBox();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->text(), QString::fromLatin1(ComposeWindow::discardQuestion));
    click(*ask, "No");
    pass();
    EXPECT_EQ(findWindow<ComposeWindow>(), compose);
    // After "No" the close action must ask again, so a fresh question is needed before "Yes" can
    // close the window.
    compose->closeAction()->trigger();
    pass();
    click(*compose->discardBox(), "Yes");
    pass();
    EXPECT_EQ(findWindow<ComposeWindow>(), nullptr);
}

TEST_F(MessageWindowsFixture, UserInformationShowsTheAnswerAndGoesIntoTheAddressBook)
{
    // The request travels to Bob's instance and the window opens on his answer, so time has to
    // pass before the lookup.
    ann->instance.core.presence().requestWhois(annPort(), *ann->instance.user("Bob"));
    pass();
    auto* info = findWindow<UserInfoWindow>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->windowTitle(), QStringLiteral("Veskar userinfo"));
    EXPECT_EQ(info->fieldText(UserInfoWindow::Nick), QStringLiteral("Bob"));
    EXPECT_EQ(info->fieldText(UserInfoWindow::Workstation), QStringLiteral("PC2"));
    EXPECT_EQ(info->fieldText(UserInfoWindow::Network), QStringLiteral("Port 05 @ LAN"));
    // Compared with the id Bob's own instance reports, so the value must have come through the
    // answer unchanged.
    EXPECT_EQ(info->fieldText(UserInfoWindow::InternalId), QString::fromStdString(bob.id().toString()));

    // Asked again, the answer lands in the same window.
    ann->instance.core.presence().requestWhois(annPort(), *ann->instance.user("Bob"));
    pass();
    EXPECT_EQ(testing::countWindows<UserInfoWindow>(), 1);

    click(*info, "Add to address book");
    pass();
    auto* book = findWindow<AddressBookWindow>();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(findChild<QLineEdit>(*book, QStringLiteral("Veskar nick"))->text(), QStringLiteral("Bob"));
    // The nick was filled in from the answer, while the email is typed here and so shows that an
    // edit made before Ok is saved as well.
    typeInto(*book, "Email", QStringLiteral("bob@example.org"));
    click(*book, "Ok");
    pass();
    EXPECT_EQ(findWindow<AddressBookWindow>(), nullptr);
    // Read back from the file on disk and not from the open store, so the check fails if Ok
    // changes the book in memory only.
    const app::BookFile saved = app::readBookFile(app::BookKind::Users, users().path());
    ASSERT_EQ(saved.entries.size(), 1u);
    EXPECT_EQ(saved.entries[0].fields[1], "Bob");
    EXPECT_EQ(saved.entries[0].fields[2], "PC2");
    EXPECT_EQ(saved.entries[0].fields[3], "bob@example.org");

    click(*info, "Ok");
    pass();
    EXPECT_EQ(findWindow<UserInfoWindow>(), nullptr);
}

// Follows one message through its life in the window: arrival, reply and deletion.
TEST_F(MessageWindowsFixture, TheMessagesWindowShowsWhatArrivedAndAnswersIt)
{
    bob.core.messaging().sendInstantMessage(*bob.port(5), *bob.user("Ann"), "Re: plans", "Friday works.",
                                            false);
    pass();
    auto* view = findWindow<MessagesWindow>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(findChild<QLabel>(*view, QStringLiteral("From"))->text(), QStringLiteral("Bob (PC2)"));
    EXPECT_EQ(findChild<QLabel>(*view, QStringLiteral("Port"))->text(), QStringLiteral("Port 05 @ LAN"));
    EXPECT_EQ(findChild<QLabel>(*view, QStringLiteral("Subject"))->text(), QStringLiteral("Re: plans"));
    EXPECT_EQ(findChild<QPlainTextEdit>(*view, QStringLiteral("Message text"))->toPlainText(),
              QStringLiteral("Friday works."));
    const QListWidget* rows = findChild<QListWidget>(*view, QStringLiteral("Messages"));
    ASSERT_EQ(rows->count(), 1);
    // Only the start of the row is compared, because the time that follows changes from run to
    // run.
    EXPECT_TRUE(rows->item(0)->text().startsWith(QStringLiteral("Bob\nRe: plans\n")))
        << "sender, subject, time";

    click(*view, "Reply to author");
    pass();
    auto* reply = findWindow<ComposeWindow>();
    ASSERT_NE(reply, nullptr);
    // The subject already begins with "Re: ", and the reply keeps it as it is instead of making it
    // "Re: Re: plans".
    EXPECT_EQ(findChild<QLineEdit>(*reply, QStringLiteral("Subject"))->text(), QStringLiteral("Re: plans"));
    reply->closeAction()->trigger(); // nothing written but the subject: asks
    pass();
    click(*reply->discardBox(), "Yes");
    pass();

    click(*view, "Delete message");
    pass();
    EXPECT_EQ(findWindow<MessagesWindow>(), nullptr) << "the last message went: the window hides";
}

TEST_F(MessageWindowsFixture, AnAlertWhileHiddenTellsWhoCallsAndWhyWithTheSound)
{
    // The window must be hidden before the alert arrives, since the test is about the notice shown
    // in that state.
    ann->window.hide();
    bob.core.messaging().sendAlert(*bob.port(5), *bob.user("Ann"), bob.port(5)->mainRoom(), "wake up");
    pass();
    ASSERT_FALSE(ann->notifier.shown.empty());
    // The last notice is the one compared, so earlier ones do no harm.
    EXPECT_EQ(ann->notifier.shown.back().second, QStringLiteral("User Bob sends an alert message (wake up)"));
    // The whole list is compared, so the alert must be the one sound played since the start.
    EXPECT_EQ(ann->instance.sounds(), std::vector<std::string>{"VskAlert"});
}

// Goes from the connect dialog through the address book to a joined network with a single Ok,
// without a second confirmation in the dialog.
TEST_F(MessageWindowsFixture, AServerFromTheServerListConnectsAtOnce)
{
    ann->instance.core.relay().openDialog();
    pass();
    auto* dialog = findWindow<OvixConnectDialog>();
    ASSERT_NE(dialog, nullptr);
    click(*dialog, "Address Book...");
    pass();
    auto* book = findWindow<AddressBookWindow>();
    ASSERT_NE(book, nullptr);
    click(*book, "Add new...");
    EXPECT_EQ(findChild<QLineEdit>(*book, QStringLiteral("Server name"))->text(), QStringLiteral("< New >"));
    typeInto(*book, "Server name", QStringLiteral("Head office"));
    typeInto(*book, "Server address", QStringLiteral("10.0.0.3"));
    typeInto(*book, "Once connected open ports", QStringLiteral("3,7"));
    // The row takes the new name while it is being typed, before Ok is pressed.
    EXPECT_EQ(book->findChild<QTreeWidget*>()->topLevelItem(0)->text(0), QStringLiteral("Head office"));
    click(*book, "Ok");
    // Checked straight after the click with no pass() between, so the join has to happen within
    // the click itself. The count of 2 is the LAN and the new network.
    EXPECT_EQ(ann->instance.core.networks().all().size(), 2u) << "the Ovix network was joined";
    pass();
    EXPECT_EQ(findWindow<AddressBookWindow>(), nullptr);
    EXPECT_EQ(findWindow<OvixConnectDialog>(), nullptr);
}

} // namespace
} // namespace veskar::ui
