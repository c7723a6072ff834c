/*
 * Feeds typed chat lines to a running program in a simulated network and checks what comes of
 * them: a chat line, a box, a compose window, or an effect at a second program. The fixture brings
 * ann and bob onto port 5, and its type() enters a line as ann, lets the network come to rest and
 * gives back the answer. Tests that need several lines, or a state that must not move on, call the
 * command handler directly and read the recording frontend. The fixture is built anew for each
 * test, so changed nicks and closed ports do not carry over.
 */
#include "app/program.h"
#include "messaging/messaging.h"
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_world.h"
#include "support/sim_instance.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace veskar::commands {
namespace {

using platform::Ipv4Address;

// Members are built in the order written: the hosts first, then the programs that run on them,
// then the references into those programs. Keep that order when adding one.
struct ParserFixture : ::veskar::testing::WorldFixture<> {
    sim::SimHost& host = addHost("ann", 1);
    sim::SimHost& otherHost = addHost("bob", 2);
    testing::SimInstance ann{host, core::Settings{}};
    testing::SimInstance bob{otherHost, core::Settings{}};
    testing::RecordingFrontend& frontend = ann.frontend;
    testing::RecordingFrontend& otherFrontend = bob.frontend;
    app::Program& core = ann.core;
    app::Program& other = bob.core;

    void SetUp() override
    {
        core.start();
        other.start();
        core.presence().openPort(*core.lan(), 5);
        other.presence().openPort(*other.lan(), 5);
        world.runUntilIdle(60000);
        world.advance(6000); // port 255 is owned: it announces after the admission time-out
        world.runUntilIdle(60000);
    }
    // Looks the port up on each call and needs it to be open. After a /leave in the main room
    // there is no port 5 any more, and this must not be called.
    core::Room& main() { return core.lan()->findPort(5)->mainRoom(); }
    // Old output is dropped first, so the result belongs to this line alone. A box wins over chat
    // lines and is marked, as in "box: Invalid port number..."; otherwise only the last line
    // counts, and silence gives an empty string.
    std::string type(const std::string& line)
    {
        frontend.lines.clear();
        frontend.boxes.clear();
        core.commands().handleLine(main(), line);
        world.runUntilIdle(60000);
        if (!frontend.boxes.empty()) {
            return "box: " + frontend.boxes.back();
        }
        return frontend.lines.empty() ? "" : frontend.lines.back().text;
    }
};

TEST_F(ParserFixture, ArgumentErrorsAndUnknownCommands)
{
    // The lines run one after another in the same world, which works because each is refused and
    // changes nothing. The two long names have 15 letters, and "/chat ANN" shows that the own nick
    // is recognized in capitals.
    const struct {
        const char* line;
        const char* shown;
    } cases[] = {
        {"/", "Unrecognized command"},
        {"/frobnicate", "Unrecognized command"},
        {"/nick", "Parameter required"},
        {"/nick abcdefghijklmno", "Nick name is too long"},
        {"/whois", "Unknown user name"},
        {"/whois nobody", "Unknown user name"},
        {"/chat", "Parameter required"},
        {"/chat ANN", "Impossible to chat with yourself"},
        {"/join", "Parameter required"},
        {"/create abcdefghijklmno", "Room name is too long"},
        {"/me", "Parameter required"},
        {"/alert", "Parameter required"},
        {"/kick nobody", "Unknown user name"},
        {"/talk", "You already have permissions to chat in this room"},
        {"/port 100", "box: Invalid port number. Select a port in the range 0 to 99"},
        {"/Port x", "box: Invalid port number. Select a port in the range 0 to 99"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(type(c.line), c.shown) << c.line;
    }
}

TEST_F(ParserFixture, CommandWordIgnoresCaseAndPortOpensThePort)
{
    type("/PORT 7");
    EXPECT_NE(core.lan()->findPort(7), nullptr);
    type("/NiCk zed");
    EXPECT_EQ(core.own().nick, "zed");
    // Checked at bob's end, so the new nick must also have travelled over port 5.
    EXPECT_NE(other.lan()->findPort(5)->findUserByNick("zed"), nullptr);
}

TEST_F(ParserFixture, NothingIsParsedOnAPortThatIsNotActive)
{
    core.presence().openPort(*core.lan(), 30); // waits for the owners' answer at first
    core::Room& room = core.lan()->findPort(30)->mainRoom();
    // Forces the inactive state. The lines go in directly and not through type(), which would run
    // the world and could let the port change its state. A command and plain text must get the
    // same refusal.
    room.port().link()->control(core::LinkEvent::PortInactive);
    frontend.lines.clear();
    core.commands().handleLine(room, "/sysinfo");
    core.commands().handleLine(room, "hello");
    ASSERT_EQ(frontend.lines.size(), 2u);
    EXPECT_EQ(frontend.lines[0].text, "You are not connected!");
    EXPECT_EQ(frontend.lines[1].text, "You are not connected!");
}

TEST_F(ParserFixture, HelpListsEveryCommandOfTheTableAndClearEmptiesTheChat)
{
    // Not entered through type(), which would return only the last of the many lines.
    frontend.lines.clear();
    core.commands().handleLine(main(), "/HELP");
    std::string shown;
    for (const auto& line : frontend.lines) {
        shown += line.text + "\n";
    }
    // Goes through the parser's own table, so a command added there without a line in the help
    // fails here.
    for (const auto& command : CommandParser::slashCommands()) {
        EXPECT_NE(shown.find(std::string(command.usage)), std::string::npos) << command.usage;
    }
    EXPECT_NE(shown.find("/clear"), std::string::npos);

    type("/clear");
    EXPECT_EQ(frontend.cleared, std::vector<std::string>{main().name()});
}

TEST_F(ParserFixture, SysinfoShowsTheAddressesPortsAndCounts)
{
    frontend.lines.clear();
    core.commands().handleLine(main(), "/sysinfo");
    std::vector<std::string> shown;
    for (const auto& line : frontend.lines) {
        shown.push_back(line.text);
    }
    // The whole output is compared, order included. SetUp opens only port 5 by hand; 255 is there
    // as well and is listed first.
    const std::vector<std::string> expected = {
        "<SysInfo> Current IP for LAN : 10.0.0.1",
        "<SysInfo> Broadcast IP for LAN : 10.0.0.255",
        "<SysInfo> LAN open ports : 255,5",
        "<SysInfo> Connected Ovix users : 0",
        "<SysInfo> Delayed messages in this port : 0",
    };
    EXPECT_EQ(shown, expected);
}

TEST_F(ParserFixture, MsgWithoutAUserOpensTheComposeWindowAndWithOneSendsOrDrafts)
{
    // type() clears lines and boxes but not the composers, so their number adds up: one, then two,
    // and still two after the message with text, which goes straight to bob.
    type("/msg");
    ASSERT_EQ(frontend.composers.size(), 1u) << "a bare /msg opens an empty compose window";
    EXPECT_FALSE(frontend.composers[0]->chosenUser().has_value());

    type("/msg bob");
    ASSERT_EQ(frontend.composers.size(), 2u) << "a nick without text opens a window for that user";

    type("/msg bob see you at noon");
    EXPECT_EQ(frontend.composers.size(), 2u);
    ASSERT_EQ(bob.core.messaging().messagesWindow().messages().size(), 1u);
    EXPECT_EQ(bob.core.messaging().messagesWindow().messages()[0].messageText, "see you at noon");
}

TEST_F(ParserFixture, ASharedNickIsRefusedUntilTheComputerPicksOne)
{
    // A second bob, on PC3, arrives on port 5.
    sim::SimHost& thirdHost = addHost("bob", 3);
    // Lives in the test and not in the fixture, so it is destroyed before the world it runs in.
    testing::SimInstance otherBob{thirdHost, core::Settings{}};
    otherBob.start();
    otherBob.open(5);
    world.advance(2000);
    auto received = [](testing::SimInstance& who) {
        std::vector<std::string> texts;
        for (const auto& message : who.core.messaging().messagesWindow().messages()) {
            texts.push_back(message.messageText);
        }
        return texts;
    };

    // The nick is put in front as it was typed, hence "BOB" in the second case. PC9 fits neither
    // bob, so naming it brings the same list.
    const std::string refusal =
        " names 2 users: bob (PC2), bob (PC3). Name one with its computer, as in bob (PC2).";
    EXPECT_EQ(type("/msg bob are you there"), "bob" + refusal);
    EXPECT_EQ(type("/alert BOB wake up"), "BOB" + refusal);
    EXPECT_EQ(type("/msg bob (PC9) hello"), "bob" + refusal);

    type("/msg bob (PC3) hello pc3");
    type("/msg \"bob (pc2)\" hello pc2");
    type("/msg 0A.00.00.03#00 by id");
    EXPECT_EQ(received(bob), (std::vector<std::string>{"hello pc2"}));
    EXPECT_EQ(received(otherBob), (std::vector<std::string>{"hello pc3", "by id"}));
    // A computer that exists does not help when nobody there has the nick.
    EXPECT_EQ(type("/whois nobody (PC3)"), "Unknown user name");
}

TEST_F(ParserFixture, LeaveInTheMainRoomClosesThePortWithTheReason)
{
    type("/leave see you");
    EXPECT_EQ(core.lan()->findPort(5), nullptr);
    bool seen = false;
    // Searches all of bob's lines, as the farewell need not be the last one he got.
    for (const auto& line : otherFrontend.lines) {
        seen = seen || line.text == "ann leaves chat room (see you)";
    }
    EXPECT_TRUE(seen);
}

} // namespace
} // namespace veskar::commands
