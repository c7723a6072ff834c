/*
 * Runs private chats, away marks, chat notifications and instant messages between simulated
 * instances that share port 5. A test adds its instances, lets their ports open, acts through one
 * side's rooms and then calls exchange() or timeOut(), so that the other side has handled the
 * packets before anything is checked. Raw packets and unasked invitations stand for peers that do
 * not keep to the normal course. Checks read the rooms of both sides as well as the lines, sounds,
 * windows and questions that the simulated frontend and player wrote down.
 */
#include "chat/peer_chat_budget.h"
#include "core/presence.h"
#include "core/presence_bodies.h"
#include "core/room_bodies.h"
#include "messaging/messaging.h"
#include "room_fixture.h"

#include <algorithm>
#include <regex>

namespace veskar::core::testing {
namespace {

// For tests in which the chat should open without a question; an instance with default settings
// asks its user first.
core::Settings acceptingChats()
{
    core::Settings settings;
    settings.chatPrivacy = 0; // allow all users
    return settings;
}

TEST_F(RoomFixture, PrivateChatIsSeenOnlyByItsTwoParties)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2, acceptingChats());
    Instance& cy = add("cy", 3);
    meetOnPort5();

    // The nick is given in capitals on purpose: it is matched without regard to case, while the
    // room is titled with the nick as bob writes it.
    ann.rooms().chatWith(ann.port(5)->mainRoom(), "BOB");
    exchange();
    Room* annSide = ann.room("Chat with bob");
    Room* bobSide = bob.room("Chat with ann");
    ASSERT_NE(annSide, nullptr);
    ASSERT_NE(bobSide, nullptr);
    EXPECT_TRUE(annSide->joined);
    EXPECT_TRUE(bobSide->joined);
    // Both sides hold their own Room object; the shared key is what makes them one chat.
    EXPECT_EQ(annSide->key(), bobSide->key());
    EXPECT_EQ(annSide->privatePeer, ann.user("bob"));
    EXPECT_EQ(annSide->members().size(), 2u);
    EXPECT_EQ(ann.sounds, std::vector<std::string>{"VskChat"});
    EXPECT_EQ(bob.sounds, std::vector<std::string>{"VskChat"});

    ann.rooms().sayText(*annSide, "psst");
    exchange();
    EXPECT_EQ(bob.linesIn("Chat with ann").back(), "|K8<ann> |KE psst");
    EXPECT_TRUE(cy.port(5)->rooms().empty());
    EXPECT_FALSE(cy.saw("|K8<ann> |KE psst"));

    // A third party that learnt the key cannot walk in.
    Packet join(PacketType::RoomJoin);
    // The packet carries the right key and asks for the right to talk, yet both sides must still
    // count two members afterwards.
    join.setRoomKey(annSide->key());
    BodyWriter(join).u8(roomJoin::talkOffset, 1);
    cy.sendRaw(join);
    exchange();
    EXPECT_EQ(annSide->members().size(), 2u);
    EXPECT_EQ(bobSide->members().size(), 2u);

    // Nor is the chat announced to a newcomer.
    Instance& dan = add("dan", 4);
    dan.open(5);
    exchange();
    EXPECT_TRUE(dan.port(5)->rooms().empty());

    // The room follows its peer's nick.
    bob.core.presence().changeNick("rob");
    exchange();
    // Read through the pointer taken before the change: the room stays the same and its name
    // follows the nick.
    EXPECT_EQ(annSide->name(), "Chat with rob");
}

// Counts on port 5 alone, which must be open at this instance because the port is used without a
// test for null.
std::size_t privateChats(const Instance& who)
{
    const auto& rooms = who.port(5)->rooms();
    return static_cast<std::size_t>(
        std::count_if(rooms.begin(), rooms.end(), [](const auto& room) { return room->privateChat; }));
}

TEST_F(RoomFixture, APrivateChatOpensOnlyWhereItsUserAgreed)
{
    struct Case {
        const char* what;
        std::uint8_t chatPrivacy;
        std::size_t opened;
    };
    // A private chat packet that comes without a request opens a room at once under value 0; under
    // 1, 2 and 3 it opens none, whether the user would have been asked or not.
    const Case cases[] = {
        {"query me", 2, 0},
        {"allow with password", 1, 0},
        {"do not allow", 3, 0},
        {"allow all users: a request would be granted anyway", 0, 1},
    };
    // Eve stays for all rounds at an address that the bobs, who take 1 to 4, do not reach.
    Instance& eve = add("eve", 9);
    std::uint8_t octet = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::Settings settings;
        settings.chatPrivacy = c.chatPrivacy;
        Instance& bob = add("bob" + std::to_string(octet), octet, settings);
        ++octet;
        bob.open(5);
        eve.open(5);
        portsOpen();
        eve.inviteUnasked(bob, octet);
        exchange();
        EXPECT_EQ(privateChats(bob), c.opened);
        // Each round has a new bob, so his sounds count from zero: one for a chat that opened,
        // none for a refused one.
        EXPECT_EQ(bob.sounds.size(), c.opened);
        const auto& shown = bob.frontend.shown;
        EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                                [](const std::string& room) { return room.starts_with("Chat with"); }),
                  static_cast<std::ptrdiff_t>(c.opened));
        // The old bob leaves before the next round, so that eve shares the port with one bob at a
        // time.
        bob.core.shutdown();
        exchange();
    }
}

TEST_F(RoomFixture, APrivateChatSentWhileTheQuestionIsOpenWaitsForTheAnswer)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2); // asks its user first
    meetOnPort5();
    ann.rooms().chatWith(ann.port(5)->mainRoom(), "bob");
    exchange();
    ASSERT_EQ(bob.frontend.queries.size(), 1u);
    // Bob's question is still unanswered here. A pending request must not count as consent, so the
    // invitation opens nothing.
    ann.inviteUnasked(bob, 200);
    exchange();
    EXPECT_EQ(privateChats(bob), 0u) << "before the owner answers";

    EXPECT_EQ(ann.linesIn("Port 05").back(), "Waiting for user confirmation...");

    // Allowing the request completes the chat on both sides without ann asking again.
    bob.frontend.queries[0]->allow();
    exchange();
    ASSERT_NE(bob.room("Chat with ann"), nullptr);
    EXPECT_TRUE(bob.room("Chat with ann")->joined);
    EXPECT_TRUE(ann.room("Chat with bob")->joined);
    // The answer took the waiting line's place and says who allowed what.
    EXPECT_FALSE(ann.saw("Waiting for user confirmation..."));
    EXPECT_EQ(ann.linesIn("Port 05").back(), "bob allowed you to open a private chat");
    // The grant opened one chat; the same packet once more opens none.
    ann.inviteUnasked(bob, 201);
    exchange();
    // Still one chat: the permission was used up by the chat it opened, and the second invitation
    // finds none left.
    EXPECT_EQ(privateChats(bob), 1u);
}

// A peer's flood of PrivateChats under "Allow all users" opens a few windows, then one line says
// the rest were refused; a closed window makes room again. Many peers together open no more than
// the budget for all.
TEST_F(RoomFixture, ChatWindowsThatPeersOpenAreBudgeted)
{
    // The limits are read from the budget class, so the test follows when they change; it needs
    // the limit for all to be above the one per sender.
    constexpr std::size_t perSender = chat::PeerChatBudget::chatsPerSenderMax;
    constexpr std::size_t overall = chat::PeerChatBudget::chatsMax;
    Instance& bob = add("bob", 1, acceptingChats());
    Instance& eve = add("eve", 2);
    meetOnPort5();
    for (int number = 0; number < 1000; ++number) {
        // The cast wraps after 255, so the 1000 invitations use 256 different values, each coming
        // round about four times.
        eve.inviteUnasked(bob, static_cast<std::uint8_t>(number));
        // Delivers the flood in batches: after numbers 0, 50 and so on up to 950. The last 49 go
        // out with the exchange after the loop.
        if (number % 50 == 0) {
            exchange();
        }
    }
    exchange();
    const std::string refused = "Private chat with eve refused: too many chat windows are open";
    EXPECT_EQ(bob.core.rooms().peerChats().openChats(), perSender);
    // Hundreds of invitations are refused, but the line appears once, so a flood of packets does
    // not become a flood of lines.
    EXPECT_EQ(bob.count(refused), 1u);
    EXPECT_EQ(bob.linesIn("Port 05").back(), refused) << "in the port's system pane";

    // The rooms of bob's port are all private chats here, so the first one will do. Leaving it
    // frees one of eve's places and her next invitation takes it, which brings the count back to
    // the limit.
    bob.rooms().leaveRoom(*bob.port(5)->rooms().front());
    eve.inviteUnasked(bob, 42);
    exchange();
    EXPECT_EQ(bob.core.rooms().peerChats().openChats(), perSender);

    // Everybody else on the port, each opening its few.
    for (std::uint8_t octet = 10; bob.core.rooms().peerChats().openChats() < overall; ++octet) {
        Instance& peer = add("peer" + std::to_string(octet), octet);
        peer.open(5);
        portsOpen();
        for (std::uint8_t number = 0; number < perSender + 1; ++number) {
            peer.inviteUnasked(bob, number);
        }
        exchange();
    }
    Instance& late = add("late", 99);
    late.open(5);
    portsOpen();
    // This sender has no chat open yet, so it is the limit for all, not its own, that refuses it.
    late.inviteUnasked(bob, 0);
    exchange();
    EXPECT_EQ(bob.core.rooms().peerChats().openChats(), overall);
    EXPECT_EQ(bob.count("Private chat with late refused: too many chat windows are open"), 1u);
}

// Looks for the text anywhere within a line, so markup or a name around it does not matter.
std::size_t linesWith(const Instance& who, const std::string& room, std::string_view text)
{
    const auto lines = who.linesIn(room);
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    }));
}

// Ann opens a private chat with bob, who takes every chat; then bob leaves the port. Ann's side
// of the chat, or none when it did not open.
Room* chatWithBobWhoLeaves(RoomFixture& world, Instance& ann, Instance& bob)
{
    // Opens the port on the instances added so far, so both must have been added before this call,
    // and bob with settings that accept chats.
    world.meetOnPort5();
    ann.rooms().chatWith(ann.port(5)->mainRoom(), "bob");
    world.exchange();
    Room* annSide = ann.room("Chat with bob");
    bob.core.presence().closePort(*bob.port(5), false);
    world.exchange();
    // The pointer stays usable after bob has gone because ann's side of the chat is kept; callers
    // still check it for null.
    return annSide;
}

// A private chat whose partner left the port says so and sends nothing until they are back; then
// it asks them, as any private chat is asked for, and goes on in the same room.
TEST_F(RoomFixture, APrivateChatWaitsForItsPartnerToComeBack)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2, acceptingChats());
    Room* annSide = chatWithBobWhoLeaves(*this, ann, bob);
    ASSERT_NE(annSide, nullptr);
    // Copied, because the room bob gets on his return has to carry this same key.
    const RoomKey key = annSide->key();
    EXPECT_EQ(linesWith(ann, "Chat with bob", chat::Rooms::partnerAwayText), 1u) << "said when they left";
    ann.rooms().sayText(*annSide, "still there?");
    ann.rooms().sayAction(*annSide, "waves");
    // One line from bob's leaving and one for each of the two attempts to write. They are ann's
    // own lines, so no exchange is needed before counting.
    EXPECT_EQ(linesWith(ann, "Chat with bob", chat::Rooms::partnerAwayText), 3u) << "and to each line typed";

    bob.open(5);
    // A plain exchange would be too short: bob's port has to open before the two can meet again.
    timeOut();
    EXPECT_EQ(ann.room("Chat with bob"), annSide) << "no second chat";
    EXPECT_TRUE(ann.saw("bob is back: asking them to go on with this chat"));
    Room* bobSide = bob.room("Chat with ann");
    ASSERT_NE(bobSide, nullptr);
    EXPECT_EQ(bobSide->key(), key);
    EXPECT_TRUE(bobSide->joined);
    EXPECT_EQ(ann.linesIn("Chat with bob").back(), "bob joins chat room");
    ann.rooms().sayText(*annSide, "welcome back");
    exchange();
    EXPECT_EQ(bob.linesIn("Chat with ann").back(), "|K8<ann> |KE welcome back");
    // The count has not moved, so the last text was sent to bob instead of being answered with the
    // notice.
    EXPECT_EQ(linesWith(ann, "Chat with bob", chat::Rooms::partnerAwayText), 3u);

    // Closing the chat is for good: coming back later asks nothing.
    bob.rooms().leaveRoom(*bobSide);
    exchange();
    EXPECT_EQ(linesWith(ann, "Chat with bob", chat::Rooms::partnerGoneText), 1u);
    bob.core.presence().closePort(*bob.port(5), false);
    exchange();
    bob.open(5);
    timeOut();
    EXPECT_EQ(bob.room("Chat with ann"), nullptr);
    // The one line is from the first return; the second return adds none.
    EXPECT_EQ(linesWith(ann, "Chat with bob", "is back"), 1u);
    ann.rooms().sayText(*annSide, "hello?");
    // One line from the moment bob left the chat and one in answer to the text just typed.
    EXPECT_EQ(linesWith(ann, "Chat with bob", chat::Rooms::partnerGoneText), 2u);
}

// The key of a chat is its inviter's: a chat the partner who left had opened goes on under their key.
TEST_F(RoomFixture, AChatOpenedByThePartnerWhoLeftGoesOnToo)
{
    Instance& ann = add("ann", 1, acceptingChats());
    Instance& bob = add("bob", 2, acceptingChats());
    meetOnPort5();
    bob.rooms().chatWith(bob.port(5)->mainRoom(), "ann");
    exchange();
    Room* annSide = ann.room("Chat with bob");
    ASSERT_NE(annSide, nullptr);
    // Bob did the inviting, so the key holds his address even in ann's room.
    EXPECT_EQ(annSide->key().ownerAddress, bob.id().address);
    // Kept as a copy, since bob's own room does not outlast the closing of his port; ann's side
    // has to bring the key back to him.
    const RoomKey key = annSide->key();

    bob.core.presence().closePort(*bob.port(5), false);
    exchange();
    bob.open(5);
    timeOut();
    ASSERT_NE(bob.room("Chat with ann"), nullptr);
    EXPECT_EQ(bob.room("Chat with ann")->key(), key);
    bob.rooms().sayText(*bob.room("Chat with ann"), "back again");
    exchange();
    EXPECT_EQ(ann.linesIn("Chat with bob").back(), "|K8<bob> |KE back again");
}

// The LAN between them fails for minutes: each side keeps the chat and loses the other, and when
// they meet again the chat goes on on both sides.
TEST_F(RoomFixture, AChatBothSidesKeptThroughALostNetworkGoesOn)
{
    Instance& ann = add("ann", 1, acceptingChats());
    Instance& bob = add("bob", 2, acceptingChats());
    meetOnPort5();
    ann.rooms().chatWith(ann.port(5)->mainRoom(), "bob");
    exchange();
    ASSERT_NE(bob.room("Chat with ann"), nullptr);
    sim::SegmentFaults cut;
    // A probability of 1 loses every packet on the segment, while both programs go on running.
    cut.lossProbability = 1.0;
    world.setSegmentFaults(lan, cut);
    // Six keep-alive intervals without a packet are enough for each side to drop the other from
    // its users. The two checks below make sure of that, since otherwise the test would show
    // nothing about meeting again.
    world.advance(6 * core::Presence::keepAliveIntervalMs);
    ASSERT_EQ(ann.user("bob"), nullptr);
    ASSERT_EQ(bob.user("ann"), nullptr);
    // Default faults put the segment back in order; two further intervals give both sides time to
    // hear each other.
    world.setSegmentFaults(lan, {});
    world.advance(2 * core::Presence::keepAliveIntervalMs);
    Room* annSide = ann.room("Chat with bob");
    Room* bobSide = bob.room("Chat with ann");
    ASSERT_NE(annSide, nullptr);
    ASSERT_NE(bobSide, nullptr);
    // Two members on each side show that the partner was put back into the kept room, not merely
    // into the port's list of users.
    EXPECT_EQ(annSide->members().size(), 2u);
    EXPECT_EQ(bobSide->members().size(), 2u);
    ann.rooms().sayText(*annSide, "there you are");
    bob.rooms().sayText(*bobSide, "the network was down");
    exchange();
    EXPECT_EQ(bob.linesIn("Chat with ann").back(), "|K8<ann> |KE there you are");
    EXPECT_EQ(ann.linesIn("Chat with bob").back(), "|K8<bob> |KE the network was down");
}

// A partner who comes back but asks their user first: the answer says how it ended in the chat.
TEST_F(RoomFixture, APartnerWhoComesBackMayDeclineToGoOn)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2, acceptingChats());
    Room* annSide = chatWithBobWhoLeaves(*this, ann, bob);
    ASSERT_NE(annSide, nullptr);
    // Changed after the first chat had opened without a question, so the single query found below
    // can only come from bob's return.
    bob.core.settings().chatPrivacy = 2; // from now on bob is asked
    bob.open(5);
    timeOut();
    ASSERT_EQ(bob.frontend.queries.size(), 1u);
    EXPECT_EQ(ann.linesIn("Chat with bob").back(), "Waiting for user confirmation...");
    ann.rooms().sayText(*annSide, "please");
    // Bob is on the port again but has not agreed, so a typed line gets a different notice from
    // the one for an absent partner.
    EXPECT_EQ(ann.linesIn("Chat with bob").back(), chat::Rooms::partnerAskedText);

    bob.frontend.queries[0]->deny();
    exchange();
    EXPECT_FALSE(ann.saw("Waiting for user confirmation..."));
    EXPECT_TRUE(ann.saw("Permission denied: bob does not let you go on with this private chat"));
    EXPECT_EQ(bob.room("Chat with ann"), nullptr);
    // Ann's room outlives the refusal, with herself as its one member.
    EXPECT_EQ(annSide->members().size(), 1u);
}

TEST_F(RoomFixture, PrivateChatRequestsThatGoNowhere)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2); // asks its user first
    meetOnPort5();
    Room& main = ann.port(5)->mainRoom();

    // The two mistakes are reported differently: chatting with oneself in a message box, an
    // unknown nick as a line. Both are found locally, before any exchange.
    ann.rooms().chatWith(main, "ann");
    EXPECT_EQ(ann.frontend.boxes,
              std::vector<std::string>{"Port 05 @ LAN: Impossible to chat with yourself"});
    ann.rooms().chatWith(main, "nobody");
    EXPECT_EQ(ann.frontend.lines.back().text, "Unknown user name");

    ann.rooms().chatWith(main, "bob");
    exchange();
    EXPECT_EQ(bob.frontend.queries.size(), 1u);
    EXPECT_TRUE(ann.saw("Waiting for user confirmation..."));
    // Asking creates no room at ann's side; that waits for bob's answer.
    EXPECT_TRUE(ann.port(5)->rooms().empty());
}

TEST_F(RoomFixture, AwayToggledTwiceIsShownWhereverTheUserIs)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2);
    // Port 7 is open at ann alone, so it shows whether her own lines reach places she does not
    // share with bob.
    ann.open(7);
    meetOnPort5();
    roomForAll("Games");

    ann.rooms().toggleAway();
    exchange();
    // The port is named because ann has two open. Bob's mark must stay 0: the toggle changes the
    // user who made it and nobody else.
    EXPECT_EQ(ann.user("bob", 5)->away, 0);
    EXPECT_EQ(bob.user("ann")->away, 1);
    ann.rooms().toggleAway();
    exchange();

    const std::vector<std::string> both{"ann is marked as AWAY", "ann is no longer AWAY"};
    auto awayLines = [](const Instance& who, const std::string& room) {
        std::vector<std::string> lines;
        for (const std::string& line : who.linesIn(room)) {
            if (line.find("AWAY") != std::string::npos) {
                lines.push_back(line);
            }
        }
        return lines;
    };
    // Ann reads both lines in each of her three rooms; bob, checked below, reads them in the two
    // he shares with her.
    for (const char* room : {"Port 05", "Port 07", "Games"}) {
        EXPECT_EQ(awayLines(ann, room), both) << room;
    }
    EXPECT_EQ(awayLines(bob, "Port 05"), both);
    EXPECT_EQ(awayLines(bob, "Games"), both);
    EXPECT_FALSE(ann.core.own().away);
    EXPECT_EQ(bob.user("ann")->away, 0);
}

TEST_F(RoomFixture, ChatLineSoundAndUnreadCountFollowTheForegroundWindow)
{
    struct Case {
        std::uint8_t chatBeep;
        bool inFront;
        bool sounds;
        int unread;
    };
    // Value 3 sounds when the window is behind, value 1 even when it is in front, and value 0
    // stays silent. The unread count ignores the setting and grows just when the window is behind.
    const Case cases[] = {
        {3, true, false, 0},
        {3, false, true, 1},
        {1, true, true, 0},
        {0, false, false, 1},
    };
    std::uint8_t octet = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "ChatBeep " << int(c.chatBeep) << (c.inFront ? " in front" : " behind"));
        core::Settings settings;
        settings.chatBeep = c.chatBeep;
        Instance& ann = add("ann", octet++);
        Instance& bob = add("bob", octet++, settings);
        ann.open(5);
        bob.open(5);
        exchange();
        Room& main = bob.port(5)->mainRoom();
        if (c.inFront) {
            bob.frontend.inFront.insert(main.name());
        }
        ann.rooms().sayText(ann.port(5)->mainRoom(), "hi");
        exchange();
        // Bob is new in each round, so a sounding case must have written exactly this one entry.
        EXPECT_EQ(bob.sounds == std::vector<std::string>{"VskText"}, c.sounds);
        EXPECT_EQ(main.unreadCount, c.unread);
        EXPECT_EQ(main.displayName(), c.unread ? "Port 05 (1)" : "Port 05");
        // The line is logged in all four cases, whatever the sound and the window.
        EXPECT_TRUE(bob.logged("Port 05 @ LAN: <ann> hi"));
        bob.core.feed().markRead(main);
        EXPECT_EQ(main.unreadCount, 0);
        ann.core.shutdown();
        bob.core.shutdown();
        exchange();
    }
}

TEST_F(RoomFixture, TimeStampsAndPopUps)
{
    core::Settings settings;
    settings.showTimeStamp = true;
    settings.popupWindow = true;
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2, settings);
    meetOnPort5();
    Room& main = bob.port(5)->mainRoom();
    // Opening the port may already have shown windows; they are cleared so that the check at the
    // end sees the chat line's effect alone.
    bob.frontend.shown.clear();
    ann.rooms().sayText(ann.port(5)->mainRoom(), "hi");
    exchange();

    // The whole line has to match, stamp first, as in "[09:41] |K8<ann> |KE hi". The digits stay
    // open because the time varies.
    const std::regex stamped(R"(\[\d\d:\d\d\] \|K8<ann> \|KE hi)");
    EXPECT_TRUE(std::regex_match(bob.frontend.lines.back().text, stamped)) << bob.frontend.lines.back().text;
    EXPECT_EQ(bob.frontend.lines.back().room, main.name());
    EXPECT_TRUE(bob.frontend.shown.empty()) << "this program's own window was in front";
}

TEST_F(RoomFixture, InstantMessagesAndReceipts)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2);
    meetOnPort5();
    Room& main = ann.port(5)->mainRoom();

    ann.rooms().sendInstantMessage(main, *ann.user("bob"), "see you at noon");
    ann.rooms().sendInstantMessage(main, *ann.user("bob"),
                                   std::string(600, 'y')); // travels as a large packet
    exchange();
    // They arrive in bob's messages window.
    const auto& arrived = bob.core.messaging().messagesWindow().messages();
    ASSERT_EQ(arrived.size(), 2u);
    EXPECT_EQ(arrived[0].senderNick, "ann");
    EXPECT_EQ(arrived[0].messageText, "see you at noon");
    EXPECT_EQ(arrived[1].messageText, std::string(600, 'y'));
    EXPECT_EQ(bob.sounds, (std::vector<std::string>{"VskMessage", "VskMessage"}));
    // Each message is confirmed by its own receipt, the long one included.
    EXPECT_EQ(ann.count("bob receives your message"), 2u);

    ann.type("/msg nobody hello");
    EXPECT_EQ(ann.frontend.lines.back().text, "Unknown user name");
    // Without a text the compose window opens: to bob, then to nobody yet.
    ann.rooms().sendInstantMessage(main, *ann.user("bob"), "");
    ann.type("/msg");
    ASSERT_EQ(ann.frontend.composers.size(), 2u);
    // The choice is an optional index into the window's rows, so it is turned into the user's
    // serial; 0 stands for no choice.
    const auto chosen = [](const messaging::ComposeModel& window) -> core::Serial {
        return window.chosenUser() ? window.userRows()[*window.chosenUser()].user : 0;
    };
    EXPECT_EQ(chosen(*ann.frontend.composers[0]), ann.user("bob")->serial);
    EXPECT_EQ(chosen(*ann.frontend.composers[1]), 0u);

    // Alert receipts, and notice kinds nobody shows.
    const std::pair<std::uint8_t, std::uint8_t> notices[] = {{29, 0}, {29, 1}, {99, 1}}; // kind, flag
    for (const auto& [kind, flag] : notices) {
        Packet receipt(PacketType::Notice);
        receipt.setTarget(ann.id().address, ann.id().slot);
        BodyWriter body(receipt);
        body.u8(noticeBody::kindOffset, kind);
        body.u8(noticeBody::flagOffset, flag);
        bob.sendRaw(receipt);
    }
    exchange();
    EXPECT_EQ(ann.count("bob disabled alert messages"), 1u);
    EXPECT_EQ(ann.count("bob receives your alert message"), 1u);
    // The last line still belongs to the second notice, so the third one added nothing after it.
    EXPECT_EQ(ann.frontend.lines.back().text, "bob receives your alert message");
}

} // namespace
} // namespace veskar::core::testing
