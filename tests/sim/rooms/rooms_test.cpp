/*
 * Exercises public rooms on port 5: creating, naming and joining them, passing on ownership, and
 * who may talk. Simulated instances act through their room commands, and after an exchange the
 * tests compare each side's own Room objects and shown lines, since every instance keeps its own
 * picture of a room. Where a rule must hold at the receiver too, a raw packet goes around the
 * sender's checks.
 */
#include "core/room_bodies.h"
#include "room_fixture.h"

namespace veskar::core::testing {
namespace {

TEST_F(RoomFixture, CreatedRoomIsNamedInCaseAndASecondOfThatNameIsRefused)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2);
    meetOnPort5();
    Room& main = ann.port(5)->mainRoom();

    ann.rooms().createRoom(*ann.port(5), &main, "games");
    exchange();
    Room* games = ann.room("Games");
    ASSERT_NE(games, nullptr);
    EXPECT_EQ(games->name(), "Games");
    EXPECT_TRUE(games->joined);
    EXPECT_EQ(games->owned, 1);
    // The complete list in its order: the room announces itself, then ann joins, then the
    // connection stands.
    EXPECT_EQ(ann.linesIn("Games"),
              (std::vector<std::string>{"Establishing connections for Games", "ann joins chat room",
                                        "Connection established"}));
    ASSERT_NE(bob.room("games"), nullptr) << "every instance of the port learns the room";
    EXPECT_FALSE(bob.room("games")->joined);
    EXPECT_TRUE(bob.linesIn("Games").empty()) << "a room without a window here shows nothing";

    ann.rooms().createRoom(*ann.port(5), &main, "GAMES");
    exchange();
    // Names are compared without regard to case, so "GAMES" meets the existing "Games" and no
    // second room is made.
    EXPECT_TRUE(ann.saw("There is another room with this name. Use JOIN command"));
    EXPECT_EQ(ann.port(5)->rooms().size(), 1u);
}

TEST_F(RoomFixture, NameLengthRules)
{
    Instance& ann = add("ann", 1);
    meetOnPort5();
    Port& port = *ann.port(5);
    struct Case {
        bool create; // the create command, else join
        std::string name;
        bool made;
    };
    // The limits differ by command: create takes 14 characters and refuses 15, while join takes 15
    // and refuses 16.
    const Case cases[] = {
        {true, "fourteen-chars", true},
        {true, "fifteen-chars-x", false},
        {false, "fifteen-chars-y", true},
        {false, "sixteen-chars-xy", false},
    };
    for (const Case& c : cases) {
        // Clears the refusal of an earlier case, which would otherwise be found again and counted
        // against a name that was accepted.
        ann.frontend.lines.clear();
        if (c.create) {
            ann.rooms().createRoom(port, &port.mainRoom(), c.name);
        } else {
            ann.rooms().joinRoomByName(port, &port.mainRoom(), c.name);
        }
        exchange();
        EXPECT_EQ(port.findRoomByName(c.name) != nullptr, c.made) << c.name;
        EXPECT_EQ(ann.saw("Room name is too long"), !c.made) << c.name;
    }
}

TEST_F(RoomFixture, TheTwoHundredFiftySeventhRoomIsTooMany)
{
    Instance& ann = add("ann", 1);
    meetOnPort5();
    Port& port = *ann.port(5);
    // Makes room0 to room255. The main room is not in the port's list, so exactly 256 are counted.
    for (int i = 0; i < 256; ++i) {
        ann.rooms().joinRoomByName(port, &port.mainRoom(), "room" + std::to_string(i));
    }
    exchange();
    ASSERT_EQ(port.rooms().size(), 256u);

    ann.frontend.lines.clear();
    ann.rooms().joinRoomByName(port, &port.mainRoom(), "one more");
    exchange();
    EXPECT_EQ(port.rooms().size(), 256u);
    EXPECT_EQ(ann.linesIn("Port 05"), std::vector<std::string>{"Too many rooms"});
}

TEST_F(RoomFixture, JoinByUnknownNameCreatesAndByKnownNameJoins)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2);
    meetOnPort5();
    ann.rooms().joinRoomByName(*ann.port(5), nullptr, "lobby");
    exchange();
    // The other spelling must find ann's room. Had bob created one instead, he would own it and
    // ann's room would keep a single member.
    bob.rooms().joinRoomByName(*bob.port(5), nullptr, "LOBBY");
    exchange();
    Room* lobby = bob.room("Lobby");
    ASSERT_NE(lobby, nullptr);
    EXPECT_TRUE(lobby->joined);
    EXPECT_EQ(lobby->myTalk, 1);
    EXPECT_EQ(lobby->owned, 0);
    EXPECT_EQ(ann.room("Lobby")->members().size(), 2u);
    EXPECT_TRUE(ann.saw("bob joins chat room"));
}

TEST_F(RoomFixture, OwnerLeavingHandsTheRoomToItsAuditorFirst)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2);
    Instance& cy = add("cy", 3);
    meetOnPort5();
    roomForAll("Games");

    // Bob joined before cy in roomForAll(), and he is the one who must become owner.
    ann.rooms().leaveRoom(*ann.room("Games"), "off to lunch");
    exchange();
    ASSERT_NE(ann.room("Games"), nullptr) << "the room stays while ann knows members in it";
    EXPECT_FALSE(ann.room("Games")->joined);
    for (Instance* who : {&bob, &cy}) {
        Room* games = who->room("Games");
        ASSERT_NE(games, nullptr);
        ASSERT_NE(games->owner(), nullptr) << who->host.computerName();
        // Each instance has its own user objects, so the new owner is compared with bob as this
        // instance knows him.
        EXPECT_EQ(games->owner()->user, who->user("bob")) << who->host.computerName();
        EXPECT_EQ(games->members().size(), 2u);
        EXPECT_TRUE(who->saw("ann leaves chat room (off to lunch)"));
    }
    EXPECT_EQ(bob.room("Games")->owned, 1);
    EXPECT_EQ(ann.frontend.closed, std::vector<std::string>{"Games"});
    EXPECT_TRUE(ann.logged("Games (Port 05 @ LAN): Connection closed"));
}

TEST_F(RoomFixture, LastMemberLeavingRemovesTheRoomEverywhere)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2);
    meetOnPort5();
    ann.rooms().joinRoomByName(*ann.port(5), nullptr, "solo");
    exchange();
    ASSERT_NE(bob.room("Solo"), nullptr);
    // Nobody else is in the room, so unlike a room with members left it vanishes at once, also at
    // bob, who knew it without having joined.
    ann.rooms().leaveRoom(*ann.room("Solo"));
    exchange();
    EXPECT_EQ(ann.room("Solo"), nullptr);
    EXPECT_EQ(bob.room("Solo"), nullptr);
}

TEST_F(RoomFixture, ChatTextRulesAndTheLineEachSideShows)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2);
    meetOnPort5();
    Room& games = roomForAll("Games");
    Room& bobsGames = *bob.room("Games");

    ann.rooms().sayText(games, "hello");
    exchange();
    EXPECT_EQ(ann.frontend.lines.back().text, "<ann> hello");
    EXPECT_EQ(ann.frontend.lines.back().kind, core::LineKind::Own);
    EXPECT_EQ(bob.frontend.lines.back().text, "|K8<ann> |KE hello");
    EXPECT_EQ(bob.frontend.lines.back().kind, core::LineKind::Others);

    // A reader is told and sends nothing.
    ann.rooms().makeReader(games, *ann.user("bob"));
    exchange();
    ASSERT_EQ(bobsGames.myTalk, 0);
    EXPECT_TRUE(bob.saw("ann changes your permissions"));
    // Ann's line count is noted before the attempt, so that an equal count afterwards shows that
    // nothing reached her.
    const std::size_t annLines = ann.frontend.lines.size();
    bob.rooms().sayText(bobsGames, "may I?");
    exchange();
    EXPECT_EQ(bob.frontend.lines.back().text,
              "You don't have permissions to chat in this room. Use TALK command");
    EXPECT_EQ(ann.frontend.lines.size(), annLines);

    // Nor is a reader's text heard when it is sent anyway.
    Packet forced(PacketType::RoomText);
    // Sent raw, the text passes bob's own check, so it is ann's side that has to drop it because
    // of his missing right.
    forced.setRoomKey(games.key());
    BodyWriter(forced).text(roomText::textOffset, "heard?", roomText::fieldBytes);
    bob.sendRaw(forced);
    exchange();
    EXPECT_FALSE(ann.saw("|K8<bob> |KE heard?"));
}

TEST_F(RoomFixture, LongLinesAreCutToWhatThePacketHolds)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2);
    meetOnPort5();
    Room& games = roomForAll("Games");
    ann.rooms().sayText(games, std::string(500, 'x'));
    exchange();
    // The cut applies to the typed text alone; the name in front is added by the side that shows
    // the line.
    EXPECT_EQ(bob.frontend.lines.back().text, "|K8<ann> |KE " + std::string(roomText::textCharsMax, 'x'));
}

TEST_F(RoomFixture, ActionLinesShowTheNameAndTheText)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2);
    meetOnPort5();
    Room& games = roomForAll("Games");
    ann.rooms().sayAction(games, "waves");
    exchange();
    EXPECT_EQ(bob.frontend.lines.back().text, "ann waves");
    EXPECT_EQ(bob.frontend.lines.back().kind, core::LineKind::Others);
    EXPECT_EQ(ann.frontend.lines.back().text, "ann waves");
}

TEST_F(RoomFixture, JoiningAnOwnedRoomFollowsItsAccessMode)
{
    struct Case {
        std::uint8_t access;
        std::string bobSees;
        std::size_t queriesAtAnn;
    };
    // Mode 2 leaves bob waiting and puts one question to ann; mode 3 refuses him at once and asks
    // her nothing. In neither case does he enter.
    const Case cases[] = {
        {2, "Waiting for user confirmation...", 1},                                      // query me
        {3, "Permission denied: ann does not let you enter Private (Port 05 @ LAN)", 0}, // do not allow
    };
    std::uint8_t octet = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.access));
        core::Settings restrictive;
        restrictive.roomPrivacy = c.access;
        Instance& ann = add("ann", octet++, restrictive);
        Instance& bob = add("bob", octet++);
        ann.open(5);
        bob.open(5);
        exchange();
        ann.rooms().joinRoomByName(*ann.port(5), nullptr, "private");
        exchange();
        bob.rooms().joinRoom(*bob.room("Private"));
        exchange();
        EXPECT_TRUE(bob.saw(c.bobSees));
        EXPECT_FALSE(bob.room("Private")->joined);
        // Ann remains the sole member, so an unanswered or refused request does not count bob in.
        EXPECT_EQ(ann.room("Private")->members().size(), 1u);
        EXPECT_EQ(ann.frontend.queries.size(), c.queriesAtAnn);
        // The next round uses the same nicks at new addresses, so the old pair has to be gone from
        // the port first.
        ann.core.shutdown();
        bob.core.shutdown();
        exchange();
    }
}

TEST_F(RoomFixture, RoomCreateForAKnownKeyTakesNothingOver)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2);
    meetOnPort5();
    Room& games = roomForAll("Games");
    // Bob must hold neither right beforehand; otherwise a claim that was wrongly accepted would
    // leave no trace in his talk right.
    ann.rooms().makeReader(games, *ann.user("bob"));
    exchange();

    // bob re-creates ann's room under its key, claiming both rights.
    Packet takeover(PacketType::RoomCreate);
    // The key is that of the existing room, so the packet has to be ignored as a whole: name,
    // ownership and right to talk.
    takeover.setRoomKey(games.key());
    BodyWriter body(takeover);
    body.u8(roomCreate::ownerOffset, 1);
    body.u8(roomCreate::talkOffset, 1);
    body.textField(roomCreate::nameOffset, "Mine");
    bob.sendRaw(takeover);
    // ... and joins once more as owner.
    Packet join(PacketType::RoomJoin);
    join.setRoomKey(games.key());
    // The second way to claim ownership: a join from someone who is already a member, with the
    // owner mark set.
    BodyWriter(join).u8(roomJoin::ownerOffset, 1);
    bob.sendRaw(join);
    exchange();
    EXPECT_EQ(games.name(), "Games");
    // Looked up in ann's room, whose record of bob both packets tried to change. He is still a
    // member, with both rights at 0 as before.
    const RoomMember* bobInGames = games.findMember(*ann.user("bob"));
    ASSERT_NE(bobInGames, nullptr);
    EXPECT_EQ(bobInGames->owner, 0);
    EXPECT_EQ(bobInGames->talk, 0);
}

} // namespace
} // namespace veskar::core::testing
