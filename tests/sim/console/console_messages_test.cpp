/*
 * Exercises the console's message commands, its question boxes and its help by typing lines and
 * looking for the expected ones in the output. Tests open the port themselves and wait until it is
 * active before using it. Where a message has to reach the other host the clock is advanced
 * between typing and checking; drafts, questions and refusals are checked straight after typing.
 */
#include "app/program.h"
#include "console/console_frontend.h"
#include "messaging/messaging.h"
#include "permissions/request_sender.h"
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_world.h"
#include "support/console_instance.h"
#include "support/world_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace veskar::console {
namespace {

using platform::Ipv4Address;

using Console = testing::ConsoleInstance;

struct ConsoleMessages : ::veskar::testing::WorldFixture<> {
    // Owned through pointers, so a console reference a test already holds survives the next add().
    std::vector<std::unique_ptr<Console>> consoles;

    // The new console is in no port yet; the test has to type ":open" and let the request timeout
    // pass.
    Console& add(const std::string& login, std::uint8_t lastOctet, core::Settings settings = {})
    {
        sim::SimHost& host = addHost(login, lastOctet);
        consoles.push_back(std::make_unique<Console>(host, std::move(settings)));
        return *consoles.back();
    }
    // One simulated second, which is enough for a message to cross from one console to the other.
    void exchange() { world.advance(1000); }
};

TEST_F(ConsoleMessages, ReadReplyAndComposeFromTheConsole)
{
    Console& ann = add("ann", 1);
    Console& bob = add("bob", 2);
    ann.type(":open 5");
    bob.type(":open 5");
    world.advance(permissions::requestTimeoutMs + 1000);

    // The first word names the receiver and the rest is the text. No subject is given, hence "No
    // subject" in bob's lines below.
    ann.type("/msg bob see you at noon");
    exchange();
    EXPECT_TRUE(bob.printed("(icon) Veskar messages"));
    EXPECT_TRUE(bob.printed("(message) 1 from ann on Port 05 @ LAN: No subject  (:read 1)"));
    bob.type(":messages");
    EXPECT_TRUE(bob.printed("*1 ann  01/02/24 10:00:00  No subject"));
    bob.type(":read 1");
    EXPECT_TRUE(bob.printed("From: ann (PC1)"));
    EXPECT_TRUE(bob.printed("  see you at noon"));

    // The draft takes its receiver from the message just read, and "Re: " goes before the subject
    // as it was shown, giving "Re: No subject".
    bob.type(":reply");
    EXPECT_TRUE(
        bob.printed("(draft) To: ann (instant) on Port 05 @ LAN; Subject: Re: No subject; 0 characters "
                    "of text; :send sends it"));
    // Each ":text" adds a line of its own to the draft, so ann later sees two indented lines and
    // not one joined text.
    bob.type(":text fine");
    bob.type(":text bring the map");
    bob.type(":send");
    exchange();
    EXPECT_TRUE(ann.printed("(message) 1 from bob on Port 05 @ LAN: Re: No subject  (:read 1)"));
    ann.type(":read 1");
    EXPECT_TRUE(ann.printed("  fine"));
    EXPECT_TRUE(ann.printed("  bring the map"));

    // A draft to someone absent goes delayed; without a server the writer is told.
    ann.type(":compose carol");
    ann.type(":subject hi");
    ann.type(":draft");
    EXPECT_TRUE(
        ann.printed("(draft) To: carol (delayed) on Port 05 @ LAN, receipt asked; Subject: hi; 0 characters "
                    "of text; :send sends it"));
    ann.type(":send");
    // The missing server is reported only after a request has gone unanswered, so this waits past
    // the timeout where exchange() would be too short.
    world.advance(permissions::requestTimeoutMs + 1000);
    EXPECT_TRUE(
        ann.printed("[Port 05 @ LAN] * Delayed message was not delivered. No server found in this port."));

    ann.type(":delete all");
    EXPECT_TRUE(ann.printed("(icon) no messages"));
    // Number 1 was valid a moment ago; after ":delete all" it must be refused and not reach an old
    // message.
    ann.type(":read 1");
    EXPECT_TRUE(ann.printed("No such message; :messages lists them."));
    // The earlier ":send" used up the draft, so there is nothing left to send.
    ann.type(":send");
    EXPECT_TRUE(ann.printed("No draft is open: :compose [NICK] or :reply [N] starts one."));
}

TEST_F(ConsoleMessages, QuestionBoxesAreAnsweredLikeAnyQuestion)
{
    Console& ann = add("ann", 1);
    ann.type(":open 5");
    world.advance(permissions::requestTimeoutMs + 1000);
    // Used only until the question is answered. The answer removes the port, so the check below
    // looks it up again and does not touch this reference.
    core::Port& port = *ann.core.lan()->findPort(5);
    // The question refers to its port by the serials of network and port, not by a pointer.
    ann.core.messaging().askQuestion("Close the port?", messaging::QuestionCode::closePort,
                                     {{}, port.network().serial(), port.serial()});
    const std::string number = ann.questionFor("Close the port?");
    ASSERT_FALSE(number.empty());
    ann.type("#" + number + " yes");
    EXPECT_EQ(ann.core.lan()->findPort(5), nullptr);
    EXPECT_EQ(ann.frontend.openQuestions(), 0u);
}

TEST_F(ConsoleMessages, HelpListsEveryCommandAndQuestionsLastOnlyAsLongAsTheirDialogs)
{
    Console& ann = add("ann", 1);
    ann.type(":help");
    // The spaces around each command in the search keep it from matching in the middle of a longer
    // entry.
    for (const std::string command : {":open N", ":users", ":compose [NICK]", ":send", ":quit"}) {
        EXPECT_TRUE(std::any_of(ann.out.begin(), ann.out.end(), [&](const std::string& text) {
            return text.find("  " + command + " ") != std::string::npos;
        })) << command;
    }
    ann.type(":nonsense");
    EXPECT_TRUE(ann.printed("Unknown console command :nonsense (:help lists them)."));

    // The connection dialog asked for twice is one question; cancelling it leaves none.
    ann.type(":open 5");
    world.advance(permissions::requestTimeoutMs + 1000);
    ann.type("/ovix");
    ann.type("/ovix");
    EXPECT_EQ(ann.frontend.openQuestions(), 1u);
    // The number is looked up by the question's words, since the test does not know which one it
    // was given.
    ann.type("#" + ann.questionFor("Ovix connection") + " cancel");
    EXPECT_EQ(ann.frontend.openQuestions(), 0u);
    ann.type(":questions");
    EXPECT_TRUE(ann.printed("No question is waiting."));
}

} // namespace
} // namespace veskar::console
