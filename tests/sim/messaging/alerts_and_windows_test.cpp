/*
 * Simulated instances meet on port 5, and each test then drives one of them through alerts, the
 * list of received messages, compose windows or question boxes. What the user would see or hear is
 * read back from the records of the frontend and the player, and chat lines through saw(). Packets
 * travel only when the simulated world runs, so a check on another instance comes after
 * exchange(), while a check on the acting instance's own boxes can follow at once. The records
 * grow over a whole test, so the exact comparisons depend on all that happened before them.
 */
#include "messaging_fixture.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace veskar::messaging::testing {
namespace {

// Two ways of sending are covered: the typed command with a text, and the direct call with an
// empty one. With showAlerts off, cy still gets the chat line but neither the sound nor the
// window, and its answer tells ann so.
TEST_F(MessagingFixture, AlertsShowTheLineAndTellTheSenderWhetherTheyWereNoticed)
{
    core::Settings quiet;
    quiet.showAlerts = false;
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2);
    Instance& cy = add("cy", 3, quiet);
    meet({&ann, &bob, &cy});
    core::Room& main = ann.port()->mainRoom();
    // Emptied after the meeting, so that the exact comparisons below see only what the alerts
    // caused.
    bob.frontend.shown.clear();
    cy.frontend.shown.clear();

    ann.core.commands().handleLine(main, "/alert bob wake up");
    // With an empty text the line expected at cy has no part in parentheses.
    ann.messaging().sendAlert(*ann.port(), *ann.user("cy"), main, "");
    exchange();
    EXPECT_TRUE(bob.saw("User ann sends an alert message (wake up)"));
    EXPECT_EQ(bob.sounds, std::vector<std::string>{"VskAlert"});
    EXPECT_EQ(bob.frontend.shown, std::vector<std::string>{"Port 05"});
    EXPECT_TRUE(cy.saw("User ann sends an alert message"));
    EXPECT_TRUE(cy.sounds.empty());
    EXPECT_TRUE(cy.frontend.shown.empty());
    EXPECT_TRUE(ann.saw("bob receives your alert message"));
    EXPECT_TRUE(ann.saw("cy disabled alert messages"));

    // An unknown name is found on ann's own side: the answer is there without an exchange().
    ann.core.commands().handleLine(main, "/alert nobody hello");
    EXPECT_TRUE(ann.saw("Unknown user name"));
}

TEST_F(MessagingFixture, MessagesWindowListsRepliesAndEmpties)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2);
    meet({&ann, &bob});
    MessagesModel& window = bob.window();

    // The empty subject becomes "No subject" in bob's list. The last argument asks for a receipt,
    // which travels back within the same exchange() and lands in ann's own list with "Rcpt: "
    // before the subject.
    ann.messaging().sendInstantMessage(*ann.port(), *ann.user("bob"), "", "no subject here", true);
    exchange();
    ASSERT_EQ(window.messages().size(), 1u);
    EXPECT_EQ(window.messages()[0].subject, "No subject");
    EXPECT_EQ(window.messages()[0].portDescription, "Port 05 @ LAN");
    EXPECT_EQ(window.selection(), 0u);
    EXPECT_TRUE(window.visible());
    EXPECT_EQ(bob.frontend.messagesIcon, std::vector<bool>{true});
    ASSERT_EQ(ann.window().messages().size(), 1u);
    EXPECT_EQ(ann.window().messages()[0].subject, "Rcpt: No subject");

    ann.messaging().sendInstantMessage(*ann.port(), *ann.user("bob"), "Re: lunch", "second", false);
    exchange();
    ASSERT_EQ(window.messages().size(), 2u);
    // The first message was at row 0; the selection moves to row 1 without a call to select().
    EXPECT_EQ(window.selection(), 1u) << "the new message is the one shown";
    // One raise is counted over both arrivals.
    EXPECT_EQ(bob.frontend.messagesToFront, 1);

    // A reply to a present writer is an instant message to that user, "Re: " kept single.
    window.select(1);
    window.replyToAuthor();
    ASSERT_EQ(bob.frontend.composers.size(), 1u);
    ComposeModel& reply = *bob.frontend.composers.back();
    EXPECT_EQ(reply.subject(), "Re: lunch");
    EXPECT_EQ(reply.mode(), ComposeModel::Mode::Instant);
    // chosenUser() is an optional index into userRows(), so it has to be checked before the next
    // line dereferences it.
    ASSERT_TRUE(reply.chosenUser());
    EXPECT_EQ(reply.userRows()[*reply.chosenUser()].text, "ann");
    reply.setText("yes");
    reply.send();
    exchange();
    // Sending takes the window off the list, so the reference reply is not used from here on.
    EXPECT_TRUE(bob.frontend.composers.empty());
    ASSERT_EQ(ann.window().messages().size(), 2u);
    EXPECT_EQ(ann.window().messages()[1].subject, "Re: lunch");

    // The writer leaves: no user information, no private chat, and a reply goes delayed.
    ann.close();
    exchange();
    // Both calls look for ann among the present users and fail, each with a box of its own; hence
    // the same text twice.
    window.getUserInfo();
    window.privateChat();
    EXPECT_EQ(bob.frontend.boxes, (std::vector<std::string>{"Unknown user name", "Unknown user name"}));
    // With no user to choose, the window opens in delayed mode and is addressed by the nick and
    // workstation kept in the message. It also asks for a receipt, which an instant message to a
    // present user does not do by itself.
    window.replyToAuthor();
    ComposeModel& later = *bob.frontend.composers.back();
    EXPECT_EQ(later.mode(), ComposeModel::Mode::Delayed);
    EXPECT_EQ(later.nick(), "ann");
    EXPECT_EQ(later.workstation(), "PC1");
    EXPECT_TRUE(later.wantsReceipt());
    // The button names the mode it would switch to, not the present one.
    EXPECT_EQ(later.modeButtonText(), "Instant message...");
    later.close();

    // Two messages are left, so the first deletion keeps the window open and the second closes it.
    // The icon record changes only at the ends: true at the first arrival, false at the last
    // deletion, nothing for the steps between.
    window.deleteMessage();
    EXPECT_EQ(window.messages().size(), 1u);
    EXPECT_TRUE(window.visible());
    window.deleteMessage();
    EXPECT_TRUE(window.messages().empty());
    EXPECT_FALSE(window.visible());
    EXPECT_EQ(bob.frontend.messagesIcon, (std::vector<bool>{true, false}));
}

TEST(ReplySubject, TheRePrefixIsAddedUnlessItIsThereExactly)
{
    // The prefix counts only as the exact characters "Re: ", with its case and its blank. So "RE:
    // lunch" and "Re:lunch" both get another one in front, and a message that was listed as "No
    // subject" is treated like any other.
    const std::pair<std::string, std::string> cases[] = {
        {"lunch", "Re: lunch"},       {"Re: lunch", "Re: lunch"},       {"RE: lunch", "Re: RE: lunch"},
        {"Re:lunch", "Re: Re:lunch"}, {"No subject", "Re: No subject"},
    };
    for (const auto& [subject, reply] : cases) {
        EXPECT_EQ(MessagesModel::replySubject(subject), reply) << subject;
    }
}

// Three windows are opened in turn: one to a user who leaves, one to an absent user by way of the
// server, and one to a present user picked by nick.
TEST_F(MessagingFixture, ComposeWindowSendsOnlyWhatItCanAddress)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2);
    Instance& srv = add("srv", 3, server());
    meet({&ann, &bob, &srv});
    core::Port& port = *ann.port();

    ComposeModel& compose = *ann.messaging().composeTo(&port, ann.user("bob"));
    EXPECT_EQ(compose.focus(), ComposeModel::Focus::Subject);
    EXPECT_EQ(compose.modeButtonText(), "&Delayed message...");
    EXPECT_FALSE(compose.wantsReceipt());
    EXPECT_FALSE(compose.canSend()) << "neither subject nor text";
    // 150 characters are cut to 100, and a subject without any text is enough to allow sending.
    compose.setSubject(std::string(150, 's'));
    EXPECT_EQ(compose.subject().size(), 100u);
    EXPECT_TRUE(compose.canSend());
    // The chosen user leaves before "&Send": nothing is sent, and nothing written is lost either.
    compose.setText("see you at noon");
    bob.close();
    exchange();
    // The user is looked up again at this point. As bob is gone, the choice is cleared and a box
    // explains it; the message does not turn into a delayed one by itself, which is why no server
    // may have been contacted.
    compose.send();
    exchange();
    ASSERT_EQ(ann.frontend.composers.size(), 1u);
    EXPECT_EQ(ann.frontend.boxes, std::vector<std::string>{std::string(ComposeModel::userLeftText)});
    EXPECT_EQ(compose.text(), "see you at noon");
    EXPECT_FALSE(compose.chosenUser());
    EXPECT_FALSE(ann.saw("Contacting messaging server..."));
    compose.close();

    // Delayed mode goes through the server; the address book fills in the addressee.
    ComposeModel& delayed = *ann.messaging().composeTo(&port, nullptr);
    EXPECT_FALSE(delayed.chosenUser());
    // bob left earlier in this test, so the entry leads to delayed mode with a receipt wanted.
    delayed.addressBookEntry("bob", "PC2");
    EXPECT_EQ(delayed.mode(), ComposeModel::Mode::Delayed);
    EXPECT_TRUE(delayed.wantsReceipt());
    delayed.setText("later");
    ASSERT_TRUE(delayed.canSend());
    delayed.send();
    exchange();
    EXPECT_EQ(srv.stored(), 1u);

    // A present user picked from the address book is addressed directly.
    ComposeModel& direct = *ann.messaging().composeTo(&port, nullptr);
    direct.addressBookEntry("srv", "");
    EXPECT_EQ(direct.mode(), ComposeModel::Mode::Instant);
    ASSERT_TRUE(direct.chosenUser());
    EXPECT_EQ(direct.userRows()[*direct.chosenUser()].text, "srv");
    // Instant mode needs a user; delayed mode only a port.
    direct.toggleMode();
    direct.setText("x");
    // canSend() does not look for the addressee in delayed mode. The empty nick is noticed by
    // send(), which shows a box and leaves the window open.
    EXPECT_TRUE(direct.canSend());
    direct.send();
    EXPECT_EQ(ann.frontend.boxes.back(), ComposeModel::noAddresseeText) << "delayed, to nobody";
    direct.close();
}

TEST_F(MessagingFixture, APortThatClosedWhileComposingKeepsTheDraft)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2);
    meet({&ann, &bob});

    ComposeModel& compose = *ann.messaging().composeTo(ann.port(), nullptr);
    compose.toggleMode();
    compose.setNick("bob");
    compose.setText("the minutes of today");
    ann.close();
    exchange();
    // The port is looked up again on sending. Its row is dropped from the choice, which makes
    // canSend() false although the text is still there; the user would have to choose another port
    // first.
    compose.send();
    exchange();
    ASSERT_EQ(ann.frontend.composers.size(), 1u);
    EXPECT_EQ(ann.frontend.boxes, std::vector<std::string>{std::string(ComposeModel::portClosedText)});
    EXPECT_EQ(compose.text(), "the minutes of today");
    EXPECT_FALSE(compose.chosenRow()) << "the closed port is no longer offered";
    EXPECT_FALSE(compose.canSend());
    for (const ComposeModel::NetworkRow& row : compose.networkRows()) {
        EXPECT_NE(row.text, "Port 05 @ LAN");
    }
    EXPECT_TRUE(bob.window().messages().empty());
    compose.close();
}

// Each question carries a code and its arguments, and the answer acts on them at once, so no
// exchange() is needed between an answer and its check.
TEST_F(MessagingFixture, QuestionBoxesCarryOutTheirCodes)
{
    Instance& ann = add("ann", 1);
    meet({&ann});
    Messaging& messaging = ann.messaging();
    // The received-files icon follows what the boxes do to the downloads folder.
    const std::string folder = ann.host.info().homeDir() + "/downloads";
    std::filesystem::create_directories(folder);
    ann.core.settings().downloadsDirectory = folder;
    auto makeFile = [&](const std::string& name) {
        const std::string path = folder + "/" + name;
        std::ofstream(path) << "x";
        return path;
    };
    auto exists = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0;
    };

    const std::string doomed = makeFile("doomed.txt");
    // Taken while doomed.txt is in the folder, which gives the first entry, Received, of the icon
    // record compared below.
    ann.core.notifyState().refreshFilesIcon(folder);
    messaging.askQuestion("Delete?", QuestionCode::deleteFile, {doomed})->no();
    EXPECT_TRUE(exists(doomed));
    messaging.askQuestion("Delete?", QuestionCode::deleteFile, {doomed})->yes();
    EXPECT_FALSE(exists(doomed));

    const std::string partial = makeFile("file000.Veskar");
    messaging.askQuestion("Keep?", QuestionCode::keepPartialFile, {partial})->yes();
    EXPECT_TRUE(exists(partial));
    // Closing the box without an answer counts as not keeping: the partial file is deleted.
    messaging.askQuestion("Keep?", QuestionCode::keepPartialFile, {partial})->close();
    EXPECT_FALSE(exists(partial));
    EXPECT_EQ(ann.frontend.filesIcons,
              (std::vector<app::FilesIcon>{app::FilesIcon::Received, app::FilesIcon::None}))
        << "deleting the received file took its icon away";

    // Replacing the opener makes the launch fail without starting a program.
    messaging.openFile = [](const std::string&) { return false; };
    messaging.askQuestion("Open?", QuestionCode::openFile, {"/x/report.doc"})->yes();
    EXPECT_EQ(ann.frontend.boxes, std::vector<std::string>{"/x/report.doc: Error executing file"});

    core::Port& port = *ann.port();
    // The port is named by the serial numbers of its network and itself, with the path left empty.
    // The reference port must not be used after yes(), since the port is gone by then.
    messaging.askQuestion("Close?", QuestionCode::closePort, {{}, port.network().serial(), port.serial()})
        ->yes();
    EXPECT_EQ(ann.port(), nullptr);
    // Another code only closes the box.
    messaging.askQuestion("Hm?", 999)->yes();
    // The empty list covers the earlier questions too: yes(), no() and close() each remove their
    // box.
    EXPECT_TRUE(ann.frontend.questions.empty());
}

} // namespace
} // namespace veskar::messaging::testing
