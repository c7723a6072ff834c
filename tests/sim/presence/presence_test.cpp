/*
 * Simulated instances open ports, find each other and leave again, and the tests compare what each
 * one believes about the others with what really happened. A test adds instances, opens ports and
 * calls settle(), after which everybody should know everybody; from then on the clock, blocked
 * sending and hand-made packets produce silence, loss or false news. The user count of a port
 * includes the instance itself, so two users on a port means one other. Results are read from that
 * count, the chat lines and the boxes.
 */
#include "app/program.h"
#include "core/packet.h"
#include "core/packet_body.h"
#include "core/presence_bodies.h"
#include "core/room_bodies.h"
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_world.h"
#include "support/recording_frontend.h"
#include "support/sim_instance.h"
#include "support/world_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace veskar::core {
namespace {

using platform::Ipv4Address;
using sim::SimHost;
using sim::SimWorld;

// One simulated instance as the program wires it, started.
struct Instance : testing::SimInstance {
    explicit Instance(SimHost& host, core::Settings settings = {}) : SimInstance(host, std::move(settings))
    {
        start();
    }
    // A port that is not open counts as inactive, so this can be asked at any time; users() gives
    // 0 in the same way.
    bool active(int number) const { return port(number) && port(number)->link()->active(); }
    std::size_t users(int number) const { return port(number) ? port(number)->users().size() : 0; }
};

struct PresenceFixture : ::veskar::testing::WorldFixture<> {
    // The instances belong to this class and the world to its base, so they are destroyed before
    // the world they run in.
    std::vector<std::unique_ptr<Instance>> instances;

    Instance& add(const std::string& computer, const std::string& login, std::uint8_t lastOctet)
    {
        SimHost& host = world.addHost({computer, login, {Ipv4Address::fromOctets(10, 0, 0, lastOctet)}});
        instances.push_back(std::make_unique<Instance>(host));
        return *instances.back();
    }
    // Owned ports (19 and up, 255) wait up to 5 s for their owners' admission before they announce.
    void settle()
    {
        // First the packets already under way, then 6 seconds to get past the wait of 5, then the
        // announcements which that wait had held back.
        world.runUntilIdle(60000);
        world.advance(6000);
        world.runUntilIdle(60000);
    }
};

TEST_F(PresenceFixture, PortWithoutOwnerRightBecomesActiveAtOnceAndSeesItself)
{
    Instance& ann = add("PC1", "ann", 1);
    ann.open(5);
    settle();
    EXPECT_TRUE(ann.active(5));
    ASSERT_NE(ann.port(5)->me, nullptr);
    EXPECT_EQ(ann.port(5)->me->nick, "ann");
    EXPECT_TRUE(ann.port(5)->mainRoom().joined);
    EXPECT_TRUE(ann.saw("Establishing connections for Port 05"));
    EXPECT_TRUE(ann.saw("Connection established"));
    EXPECT_TRUE(ann.active(255)) << "the LAN's own port 255 is open from the start";
}

// cy comes after the other two have met, so the test covers both a newcomer learning about those
// present and those present learning about a newcomer.
TEST_F(PresenceFixture, ThreeInstancesEachSeeThreeUsers)
{
    Instance& ann = add("PC1", "ann", 1);
    Instance& bob = add("PC2", "bob", 2);
    Instance& cy = add("PC3", "cy", 3);
    ann.open(5);
    bob.open(5);
    settle();
    cy.open(5);
    settle();
    for (Instance* who : {&ann, &bob, &cy}) {
        EXPECT_EQ(who->users(5), 3u) << who->host.computerName();
    }
    EXPECT_TRUE(ann.saw("cy joins chat room"));
}

// The limits are tested from both sides: after 179 seconds of silence bob is still listed, and at
// 240 seconds he must be gone.
TEST_F(PresenceFixture, SilentInstanceIsDroppedAfterThreeToFourMinutes)
{
    Instance& ann = add("PC1", "ann", 1);
    Instance& bob = add("PC2", "bob", 2);
    ann.open(5);
    bob.open(5);
    settle();
    ASSERT_EQ(ann.users(5), 2u);

    world.setUdpSendBlocked(bob.host, true); // bob's machine goes quiet without leaving
    world.advance(3 * 60000 - 1000);
    EXPECT_EQ(ann.users(5), 2u);
    world.advance(60000 + 1000);
    EXPECT_EQ(ann.users(5), 1u);
    EXPECT_TRUE(ann.saw("bob leaves chat room (Ping timeout!)"));
}

// On a lossy LAN a few keep-alives in a row go missing now and then while the user's other packets
// still arrive; those show that it is there just as well.
TEST_F(PresenceFixture, UserWhoseKeepAlivesAreLostStaysKnownWhileItsOtherPacketsArrive)
{
    Instance& ann = add("PC1", "ann", 1);
    Instance& bob = add("PC2", "bob", 2);
    ann.open(5);
    bob.open(5);
    settle();
    ASSERT_EQ(ann.users(5), 2u);
    // A copy of the address and slot by which ann recognises bob; the packets below are made to
    // carry it.
    const UserId bobId = bob.port(5)->me->id;

    world.setUdpSendBlocked(bob.host, true); // bob's keep-alives never reach ann again...
    // Six minutes are well past the four after which a silent user is gone, so only the chat lines
    // can be keeping bob in the list.
    for (int minute = 0; minute < 6; ++minute) {
        // ...but one chat line a minute does
        Packet line(PacketType::RoomText);
        line.setSenderAddress(bobId.address);
        line.setSenderSlot(bobId.slot);
        BodyWriter(line).text(roomText::textOffset, "still here", roomText::fieldBytes);
        // Handed to ann's link directly, which gets around the blocked sending of bob's host.
        ann.port(5)->link()->deliver(line);
        world.advance(60000);
    }
    EXPECT_EQ(ann.users(5), 2u);
    EXPECT_FALSE(ann.saw("bob leaves chat room (Ping timeout!)"));

    // Now the lines stop as well, and four minutes later the usual limit has passed.
    world.advance(4 * 60000);
    EXPECT_EQ(ann.users(5), 1u) << "silence still drops the user";
}

// A Bye in another user's name removes that user only until it speaks again: whatever it sends
// next gets it asked who it is (once, not once per packet), and its answer brings it back.
TEST_F(PresenceFixture, AForgedByeCostsAMomentNotTheUser)
{
    Instance& ann = add("PC1", "ann", 1);
    Instance& bob = add("PC2", "bob", 2);
    ann.open(5);
    bob.open(5);
    settle();
    const UserId annId = ann.port(5)->me->id;
    const UserId bobId = bob.port(5)->me->id;
    // Counts the announcements from ann that reach bob, which is how her question to an unknown
    // sender arrives.
    int asked = 0;
    bob.core.dispatcher().watch([&](Port&, const Packet& packet) {
        asked += packet.type() == PacketType::Announce && senderOf(packet) == annId ? 1 : 0;
    });
    auto forgeBye = [&] {
        Packet bye(PacketType::Bye);
        bye.setSenderAddress(bobId.address);
        bye.setSenderSlot(bobId.slot);
        ann.port(5)->link()->deliver(bye);
        // Inside a lambda a failed ASSERT leaves only the lambda, not the test.
        ASSERT_EQ(ann.users(5), 1u);
    };

    forgeBye();
    EXPECT_TRUE(ann.saw("bob leaves chat room (Connection failed)"));
    // Five packets from a user ann no longer knows come in quick succession; they must lead to one
    // question, not five.
    for (int line = 0; line < 5; ++line) {
        bob.rooms().sayText(bob.port(5)->mainRoom(), "lost " + std::to_string(line));
    }
    world.advance(1000);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(ann.users(5), 2u);
    // One line is from the first meeting and one from the return.
    EXPECT_EQ(ann.count("bob joins chat room"), 2u);
    bob.rooms().sayText(bob.port(5)->mainRoom(), "back again");
    world.advance(1000);
    EXPECT_TRUE(ann.saw("|K8<bob> |KE back again"));

    // A user that says nothing is brought back by its keep-alive.
    world.advance(Presence::reaskIntervalMs);
    // The interval between two questions to the same user has passed by now, so ann may ask again.
    // This time bob says nothing, and his next keep-alive is what makes her ask.
    forgeBye();
    world.advance(Presence::keepAliveIntervalMs);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ann.users(5), 2u);
}

TEST_F(PresenceFixture, LeavingThePortIsSeenByOthers)
{
    Instance& ann = add("PC1", "ann", 1);
    Instance& bob = add("PC2", "bob", 2);
    ann.open(5);
    bob.open(5);
    settle();
    // The last argument is the parting text, which the others see in parentheses after the leave
    // notice.
    EXPECT_TRUE(bob.core.presence().closePort(*bob.port(5), false, "bye all"));
    settle();
    EXPECT_EQ(bob.port(5), nullptr);
    EXPECT_EQ(ann.users(5), 1u);
    EXPECT_TRUE(ann.saw("bob leaves chat room (bye all)"));
}

// The refusal shows in three places: the returned false, the port that is still there and the box.
TEST_F(PresenceFixture, LanPort255CannotBeClosed)
{
    Instance& ann = add("PC1", "ann", 1);
    settle();
    EXPECT_FALSE(ann.core.presence().closePort(*ann.port(255), false));
    EXPECT_NE(ann.port(255), nullptr);
    EXPECT_EQ(ann.frontend.boxes, std::vector<std::string>{"You can't close this port!"});
}

// bob takes a nick that is already in use. From then on both users are shown with their
// workstation, so ann's own display name changes too although she did nothing.
TEST_F(PresenceFixture, NickChangeIsAnnouncedToOthers)
{
    Instance& ann = add("PC1", "ann", 1);
    Instance& bob = add("PC2", "bob", 2);
    ann.open(5);
    bob.open(5);
    settle();
    bob.core.presence().changeNick("ann");
    settle();
    EXPECT_TRUE(ann.saw("ann is known as ann (PC1)"));
    EXPECT_TRUE(ann.saw("bob is known as ann (PC2)"));
    EXPECT_EQ(bob.port(5)->me->displayName, "ann (PC2)");
}

TEST_F(PresenceFixture, WhoisIsAnsweredEvenWhileInactive)
{
    core::Settings settings;
    settings.realName = "Ann Example";
    settings.notes = "at the front desk";
    SimHost& annHost = addHost("ann", 1);
    // Built by hand because add() takes no settings.
    instances.push_back(std::make_unique<Instance>(annHost, settings));
    Instance& ann = *instances.back();
    Instance& bob = add("PC2", "bob", 2);
    ann.open(5);
    bob.open(5);
    settle();
    // ann's own link is told that the port went inactive; she must still answer questions about
    // herself.
    ann.port(5)->link()->control(LinkEvent::PortInactive);

    const PeerUser* target = bob.port(5)->findUserByNick("ann");
    ASSERT_NE(target, nullptr);
    bob.core.presence().requestWhois(*bob.port(5), *target);
    settle();
    // The answer comes in two parts, each recorded as an entry of its own: first the personal
    // data, then the notes. Fields left unset are empty, apart from the web address, which has a
    // beginning filled in.
    ASSERT_EQ(bob.frontend.whois.size(), 2u);
    EXPECT_EQ(bob.frontend.whois[0],
              (std::vector<std::string>{"ann", "PC1", "Ann Example", "", "", "http://www.", ""}));
    EXPECT_EQ(bob.frontend.whois[1], (std::vector<std::string>{"", "at the front desk"}));
}

// A user-information answer opens a window at the asker's: one that nobody here asked for, a
// part that comes twice, or one that comes long after the question opens nothing.
TEST_F(PresenceFixture, WhoisAnswersAreTakenOnlyForQuestionsAsked)
{
    Instance& ann = add("PC1", "ann", 1);
    Instance& bob = add("PC2", "bob", 2);
    ann.open(5);
    bob.open(5);
    settle();
    // Sends bob one part of an answer from ann's address, whether or not he has asked for it.
    auto answer = [&](std::uint8_t part) {
        Packet reply(PacketType::WhoisReply);
        reply.setTarget(bob.id().address, bob.id().slot);
        BodyWriter body(reply);
        body.u8(whoisReply::partOffset, part);
        body.writerAt(whoisReply::stringsOffset).cStringCut("mallory", 8);
        ann.sendRaw(reply);
        settle();
    };

    answer(0);
    answer(1);
    EXPECT_TRUE(bob.frontend.whois.empty()) << "nobody asked";

    // A real question, which ann's program answers with both parts. That uses the question up, so
    // the part sent by hand afterwards opens nothing.
    bob.core.presence().requestWhois(*bob.port(5), *bob.user("ann"));
    settle();
    ASSERT_EQ(bob.frontend.whois.size(), 2u);
    answer(0);
    EXPECT_EQ(bob.frontend.whois.size(), 2u) << "both parts were taken: the question is answered";

    world.setUdpSendBlocked(ann.host, true); // the answer to the next question is lost
    bob.core.presence().requestWhois(*bob.port(5), ann.id());
    settle();
    // One second longer than an answer is waited for.
    world.advance(Presence::whoisReplyWaitMs + 1000);
    // Sending must work again before the late answer goes out; otherwise it would never arrive and
    // the check would prove nothing.
    world.setUdpSendBlocked(ann.host, false);
    answer(0);
    EXPECT_EQ(bob.frontend.whois.size(), 2u) << "too late";
}

// 100 is the first number past the range. The one port counted at the end is the LAN's own 255,
// which is open from the start.
TEST_F(PresenceFixture, InvalidPortNumberIsToldAndOpensNothing)
{
    Instance& ann = add("PC1", "ann", 1);
    EXPECT_EQ(ann.core.presence().openPort(*ann.core.lan(), 100), OpenPortResult::InvalidNumber);
    EXPECT_EQ(ann.frontend.boxes,
              std::vector<std::string>{"Invalid port number. Select a port in the range 0 to 99"});
    EXPECT_EQ(ann.core.lan()->ports().size(), 1u);
}

TEST_F(PresenceFixture, ShutdownLeavesEveryPortAndOthersSeeIt)
{
    Instance& ann = add("PC1", "ann", 1);
    Instance& bob = add("PC2", "bob", 2);
    ann.open(5);
    bob.open(5);
    settle();
    // The networks are gone as soon as this returns, while ann needs the settle() after it to
    // receive the notice of leaving.
    bob.core.shutdown();
    settle();
    EXPECT_TRUE(bob.core.networks().empty());
    EXPECT_EQ(ann.users(5), 1u);
    EXPECT_TRUE(ann.saw("bob leaves chat room"));
}

} // namespace
} // namespace veskar::core

namespace veskar::core {
namespace {

// The UDP port is 950 plus the port number: port 5 needs 955, which this host may not bind, and
// port 80 needs 1030, which it may. The same host thus shows both the failure and a success.
TEST_F(PresenceFixture, PortThatCannotBindNamesTheCauseAfterTheNotice)
{
    // The final false takes away the right to bind UDP ports below 1024.
    SimHost& plain = world.addHost({"PC9", "dee", {Ipv4Address::fromOctets(10, 0, 0, 9)}, false});
    instances.push_back(std::make_unique<Instance>(plain));
    Instance& dee = *instances.back();
    dee.open(5);
    settle();
    EXPECT_TRUE(dee.saw("Connection aborted: LAN is unreacheable !"));
    const auto& lines = dee.frontend.lines;
    const auto notice = std::find_if(lines.begin(), lines.end(), [](const auto& line) {
        return line.text == "Connection aborted: LAN is unreacheable !";
    });
    ASSERT_NE(notice, lines.end());
    // The cause is expected in the line straight after the notice, so that line has to exist
    // before it is read.
    ASSERT_NE(notice + 1, lines.end());
    EXPECT_NE((notice + 1)->text.find("UDP port 955 is below 1024"), std::string::npos) << (notice + 1)->text;
    dee.open(80); // UDP 1030 needs no privilege
    settle();
    EXPECT_TRUE(dee.active(80));
}

} // namespace
} // namespace veskar::core

namespace veskar::core {
namespace {

TEST_F(PresenceFixture, ClosingAndReopeningAPortAtOnceWorks)
{
    Instance& ann = add("PC1", "ann", 1);
    Instance& bob = add("PC2", "bob", 2);
    ann.open(5);
    bob.open(5);
    settle();
    // No settle() between closing and opening: the two overlap on purpose. ann must end up with
    // two users, neither losing bob nor counting him twice.
    ASSERT_TRUE(bob.core.presence().closePort(*bob.port(5), false));
    bob.open(5); // the old socket is still closing: the new one opens after it
    settle();
    EXPECT_TRUE(bob.active(5));
    EXPECT_EQ(ann.users(5), 2u);
    EXPECT_EQ(bob.users(5), 2u);
}

TEST_F(PresenceFixture, APortOpenedAgainLaterBecomesActive)
{
    Instance& ann = add("PC1", "ann", 1);
    Instance& bob = add("PC2", "bob", 2);
    ann.open(5);
    bob.open(5);
    settle();
    // Here the close is allowed to finish first, unlike in the test before.
    ASSERT_TRUE(bob.core.presence().closePort(*bob.port(5), false));
    settle();
    // The address is known by now, so the new socket names the slot at once.
    bob.open(5);
    settle();
    EXPECT_TRUE(bob.active(5));
    EXPECT_EQ(ann.users(5), 2u);
    EXPECT_EQ(bob.users(5), 2u);
}

// 30 is one of the owned ports, and here nobody else is present to answer the request. The port
// becomes active by itself once the wait is over.
TEST_F(PresenceFixture, OwnedPortWaitsForItsOwnersThenAnnouncesItself)
{
    Instance& ann = add("PC1", "ann", 1);
    ann.open(30);
    // Delivers what is pending without running out the 5 second wait, so the port must still be
    // inactive. The 5100 milliseconds that follow go just past it.
    world.runUntilIdle(60000);
    EXPECT_FALSE(ann.active(30)) << "the admission request waits for an answer first";
    world.advance(5100);
    world.runUntilIdle(60000);
    EXPECT_TRUE(ann.active(30));
    EXPECT_EQ(ann.users(30), 1u);
}

} // namespace
} // namespace veskar::core
