/*
 * Checks who may hand out or take the owner and talk rights, set policies and kick, and that all
 * instances agree on the result. Permitted changes go through rooms(); claims without a right are
 * sent as hand-built packets, because rooms() would refuse some of them before anything reached
 * the LAN. After exchange() the tests compare the member records that several instances hold with
 * each one's own owned and myTalk. Port 5 has a main room without an owner, while ports 21 and 30
 * belong to whoever opens them first.
 */
#include "core/presence_bodies.h"
#include "core/room_bodies.h"
#include "room_fixture.h"
#include "support/sim_test.h"

namespace veskar::core::testing {
namespace {

// Builds a claim about a member that need not be the sender: the body names the member by address
// and slot, and the sender is whoever passes the packet to sendRaw. A field given as unchangedByte
// asks for no change, so one right can be tested apart from the others.
Packet memberStatePacket(const Room& room, const UserId& member, std::uint8_t owner, std::uint8_t talk,
                         std::uint8_t away)
{
    Packet state(PacketType::MemberState);
    state.setRoomKey(room.key());
    BodyWriter body(state);
    body.address(memberState::addressOffset, member.address);
    body.u8(memberState::slotOffset, member.slot);
    body.u8(memberState::ownerOffset, owner);
    body.u8(memberState::talkOffset, talk);
    body.u8(memberState::awayOffset, away);
    return state;
}

// On ports 0 to 18 nobody owns the main room: a newcomer whose user record claims the owner right is
// a member like any other, and its MemberState and Kick about others change nothing.
TEST_F(RoomFixture, NobodyOwnsTheMainRoomOfAPortBelow19)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2);
    meetOnPort5();
    Instance& eve = add("eve", 9);
    eve.open(5);
    // Must be set before portsOpen(), so that the record sent while the port opens already carries
    // the claim.
    eve.port(5)->mainRoom().owned = 1; // the user record it sends claims the owner right
    portsOpen();
    for (Instance* who : {&ann, &bob}) {
        ASSERT_NE(who->user("eve"), nullptr);
        EXPECT_EQ(who->user("eve")->mainOwner, 0);
    }

    // The first packet tries to take the talk right from bob, the second to make eve an owner. The
    // fields not under test stay unchanged.
    eve.sendRaw(memberStatePacket(eve.port(5)->mainRoom(), bob.id(), unchangedByte, 0, unchangedByte));
    eve.sendRaw(memberStatePacket(eve.port(5)->mainRoom(), eve.id(), 1, unchangedByte, unchangedByte));
    for (Instance* kicked : {&ann, &bob}) {
        // No room key is set, so this kick is about the port itself. If it were obeyed, port(5)
        // would be gone in the check below.
        Packet kick(PacketType::Kick);
        kick.setTarget(kicked->id().address, kicked->id().slot);
        eve.sendRaw(kick);
    }
    exchange();
    for (Instance* who : {&ann, &bob}) {
        ASSERT_NE(who->port(5), nullptr) << "not kicked out of the port";
        EXPECT_EQ(who->port(5)->mainRoom().myTalk, 1);
        EXPECT_EQ(who->user("eve")->mainOwner, 0);
    }
    EXPECT_EQ(ann.user("bob")->mainTalk, 1);
    EXPECT_TRUE(ann.frontend.boxes.empty());
}

// The pointers are borrowed from the instances the base fixture keeps, and are null until SetUp
// has run.
struct RolesFixture : RoomFixture {
    Instance* ann = nullptr;
    Instance* bob = nullptr;
    Instance* cy = nullptr;

    // ann owns Games; bob and cy are its auditors.
    void SetUp() override
    {
        // ann has to be added first, because roomForAll() lets the first instance create the room
        // and thereby own it.
        ann = &add("ann", 1);
        bob = &add("bob", 2);
        cy = &add("cy", 3);
        meetOnPort5();
        roomForAll("Games");
    }
    Room& games(Instance& who) { return *who.room("Games"); }
    // Gives the record of nick as the instance who sees it, so the same member can be compared
    // across instances. Both the user and the membership must exist, as neither lookup is checked.
    const RoomMember& member(Instance& who, const std::string& nick)
    {
        return *games(who).findMember(*who.user(nick));
    }
};

TEST_F(RolesFixture, MemberStateAppliesOnlyFromThoseEntitledToIt)
{
    constexpr std::uint8_t same = unchangedByte;
    struct Case {
        const char* what;
        // A pointer to member names the sender in the table and is resolved against the running
        // fixture when the packet is sent.
        Instance* RolesFixture::*sender;
        std::uint8_t owner, talk, away;
        std::uint8_t bobOwner, bobTalk, bobAway;
    };
    // The rows run in one room without a reset, so their order matters. The away flag bob sets in
    // the fifth row is still 1 in the sixth, where the owner takes his talk right. Even an owner
    // cannot set the away flag of someone else, as the fourth row shows.
    const Case cases[] = {
        {"all unchanged from the owner", &RolesFixture::ann, same, same, same, 0, 1, 0},
        {"bob raising its own owner right", &RolesFixture::bob, 1, same, same, 0, 1, 0},
        {"cy, no owner, silencing bob", &RolesFixture::cy, same, 0, same, 0, 1, 0},
        {"the owner setting bob's away flag", &RolesFixture::ann, same, same, 1, 0, 1, 0},
        {"bob setting its own away flag", &RolesFixture::bob, same, same, 1, 0, 1, 1},
        {"the owner silencing bob", &RolesFixture::ann, same, 0, same, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t bobLines = bob->frontend.lines.size();
        (this->*c.sender)->sendRaw(memberStatePacket(games(*bob), bob->id(), c.owner, c.talk, c.away));
        exchange();
        // These are the two onlookers. What bob holds about himself is checked after the loop.
        for (Instance* who : {ann, cy}) {
            const RoomMember& seen = member(*who, "bob");
            EXPECT_EQ(seen.owner, c.bobOwner);
            EXPECT_EQ(seen.talk, c.bobTalk);
            EXPECT_EQ(who->user("bob")->away, c.bobAway);
        }
        // True for the first four rows, whose packets must be dropped without a trace; the last
        // two do change something and may print lines.
        if (c.bobTalk == 1 && c.bobAway == 0) {
            EXPECT_EQ(bob->frontend.lines.size(), bobLines) << "nothing changed, nothing is shown";
        }
    }
    EXPECT_EQ(games(*bob).myTalk, 0);
    EXPECT_TRUE(bob->saw("ann changes your permissions"));
}

TEST_F(RolesFixture, MakeOwnerHandsTheRightOverInOneStep)
{
    ann->rooms().makeOwner(games(*ann), *ann->user("bob"));
    exchange();
    // Both halves of the handover are checked everywhere: if one were lost, the room would show
    // two owners or none.
    for (Instance* who : {ann, bob, cy}) {
        EXPECT_EQ(member(*who, "bob").owner, 1) << who->host.computerName();
        EXPECT_EQ(member(*who, "ann").owner, 0) << who->host.computerName();
    }
    EXPECT_EQ(games(*ann).owned, 0);
    EXPECT_EQ(games(*bob).owned, 1);

    // No longer an owner, ann sends nothing more.
    ann->rooms().makeOwner(games(*ann), *ann->user("cy"));
    exchange();
    EXPECT_EQ(member(*cy, "cy").owner, 0);
}

TEST_F(RolesFixture, OnlyTheFirstOwnerKicks)
{
    Packet kick(PacketType::Kick);
    // With the room key the kick concerns Games rather than the port.
    kick.setRoomKey(games(*ann).key());
    kick.setTarget(cy->id().address, cy->id().slot);
    bob->sendRaw(kick);
    exchange();
    EXPECT_TRUE(games(*cy).joined);
    EXPECT_TRUE(cy->frontend.boxes.empty());

    // The same attempt through rooms() is stopped on the side of bob with a box, so no exchange is
    // needed.
    bob->rooms().kick(games(*bob), *bob->user("cy"), "go");
    EXPECT_EQ(bob->frontend.boxes, std::vector<std::string>{"Games (Port 05 @ LAN): Permission denied"});

    ann->rooms().kick(games(*ann), *ann->user("cy"), "bye");
    exchange();
    EXPECT_EQ(cy->frontend.boxes,
              std::vector<std::string>{"User ann kicked you from room Games (Port 05 @ LAN) (bye)"});
    EXPECT_EQ(cy->sounds, std::vector<std::string>{"VskKick"});
    // The room itself stays known to cy after the kick; what ends is his membership, and his
    // window closes.
    EXPECT_FALSE(games(*cy).joined);
    EXPECT_EQ(cy->frontend.closed, std::vector<std::string>{"Games"});
    EXPECT_TRUE(ann->saw("cy leaves chat room (Kicked by ann: bye)"));
    EXPECT_EQ(games(*ann).members().size(), 2u);
}

TEST_F(RolesFixture, TalkIsGrantedByTheOwnerOrTakenWhenThereIsNone)
{
    bob->rooms().requestTalk(games(*bob));
    EXPECT_EQ(bob->frontend.lines.back().text, "You already have permissions to chat in this room");

    ann->rooms().makeReader(games(*ann), *ann->user("bob"));
    ann->rooms().makeReader(games(*ann), *ann->user("cy"));
    exchange();
    ASSERT_EQ(games(*bob).myTalk, 0);
    // With an owner present the request goes to ann, whose default settings grant it without a
    // query. cy must learn of it too, or he would still hold bob for a reader.
    bob->rooms().requestTalk(games(*bob));
    exchange();
    EXPECT_EQ(games(*bob).myTalk, 1);
    EXPECT_EQ(member(*cy, "bob").talk, 1);

    // Leaving with an auditor present hands the room over; with only a reader left... bob is an
    // auditor now, so make it a reader again first.
    ann->rooms().makeReader(games(*ann), *ann->user("bob"));
    exchange();
    ann->rooms().leaveRoom(games(*ann));
    exchange();
    ASSERT_EQ(games(*cy).owner(), nullptr) << "nobody was there to take the room over";
    // Nobody is left who could grant the right, so cy takes it himself, and bob, a reader, accepts
    // the change.
    cy->rooms().requestTalk(games(*cy));
    exchange();
    EXPECT_EQ(games(*cy).myTalk, 1);
    EXPECT_EQ(member(*bob, "cy").talk, 1);
}

TEST_F(RolesFixture, DegradeMakesAReader)
{
    // Giving up one's own talk right needs no consent from the owner.
    bob->rooms().degrade(games(*bob));
    exchange();
    EXPECT_EQ(member(*ann, "bob").talk, 0);
    EXPECT_EQ(games(*bob).myTalk, 0);
}

TEST_F(RolesFixture, PoliciesComeFromOwnersOnly)
{
    // The 2 is the new access mode, and unchangedByte leaves the chat mode alone, which is why
    // chatMode is still 0 below.
    ann->rooms().sendRoomPolicy(*ann->port(5), games(*ann), 2, unchangedByte);
    exchange();
    EXPECT_EQ(games(*bob).accessMode, 2);
    EXPECT_EQ(games(*bob).chatMode, 0);
    EXPECT_TRUE(bob->saw("ann changes room policies"));

    Packet policy(PacketType::RoomPolicy);
    policy.setRoomKey(games(*ann).key());
    BodyWriter(policy).u8(roomPolicy::accessModeOffset, 0);
    // bob is no owner, so his attempt to set the mode back to 0 must fail with ann as well as with
    // cy.
    bob->sendRaw(policy);
    exchange();
    EXPECT_EQ(games(*ann).accessMode, 2);
    EXPECT_EQ(games(*cy).accessMode, 2);
}

TEST_F(RoomFixture, FirstOwnerOfAPortClearsAnArrivingOwnersRight)
{
    Instance& ann = add("ann", 1);
    ann.open(30);
    world.advance(6000); // nobody answers the admission request: ann opens the port as its owner
    Port& port = *ann.port(30);
    ASSERT_TRUE(port.link()->active());
    ASSERT_EQ(port.mainRoom().owned, 1);

    // A user record from someone who also claims to own the port.
    Packet record(PacketType::UserInfo);
    // No instance has this address. The record is made up and handed straight to the port instead
    // of crossing the LAN.
    record.setSenderAddress(Ipv4Address::fromOctets(10, 0, 0, 9));
    BodyWriter body(record);
    body.u8(userRecord::ownerOffset, 1);
    body.u8(userRecord::talkOffset, 1);
    body.textField(userRecord::nickOffset, "eve");
    port.linkDeliver(record);
    exchange();
    const PeerUser* eve = port.findUserByNick("eve");
    ASSERT_NE(eve, nullptr);
    EXPECT_EQ(eve->mainOwner, 0);
    // The claim to own the port is dropped but the talk right stays: the newcomer is corrected,
    // not shut out.
    EXPECT_EQ(eve->mainTalk, 1);
    EXPECT_EQ(port.mainRoom().owner()->user, port.me);
}

TEST_F(RoomFixture, AKnownUserClaimingRightsItWasNotGivenIsToldWhatItHolds)
{
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2);
    ann.open(30);
    world.advance(6000); // ann owns port 30
    bob.open(30);
    exchange(); // ann admits bob
    Room& annMain = ann.port(30)->mainRoom();
    ann.rooms().makeReader(annMain, *ann.user("bob", 30));
    exchange();
    Room& bobMain = bob.port(30)->mainRoom();
    ASSERT_EQ(bobMain.owned, 0);
    ASSERT_EQ(bobMain.myTalk, 0);

    // bob's program claims both rights in its user record and in a room's membership record.
    ann.rooms().joinRoomByName(*ann.port(30), &annMain, "Games");
    exchange();
    bob.rooms().joinRoom(*bob.room("Games", 30));
    exchange();
    ann.rooms().makeReader(*ann.room("Games", 30), *ann.user("bob", 30));
    exchange();
    Room& bobGames = *bob.room("Games", 30);
    // Changing his own state makes the regular sending code carry the false claims, so the records
    // are otherwise well formed.
    for (Room* claimed : {&bobMain, &bobGames}) {
        claimed->owned = 1;
        claimed->myTalk = 1;
    }
    bob.core.presence().sendOwnRecord(*bob.port(30), std::nullopt);
    bob.core.presence().sendMembershipRecord(*bob.port(30), bobGames, std::nullopt);
    exchange();

    for (Room* claimed : {&bobMain, &bobGames}) {
        SCOPED_TRACE(claimed->name());
        // Ignoring the claim would leave bob believing it. The answer from ann has to put his own
        // state back to 0 as well.
        EXPECT_EQ(claimed->owned, 0);
        EXPECT_EQ(claimed->myTalk, 0);
        // Picks the counterpart of the claimed room on the side of ann, whose records must not
        // have taken over the claim.
        const RoomMember* seen =
            (claimed == &bobMain ? annMain : *ann.room("Games", 30)).findMember(*ann.user("bob", 30));
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->owner, 0);
        EXPECT_EQ(seen->talk, 0);
    }
}

// Two instances that open one owned port within the same admission wait: neither hears the other's
// request (a port that is not active answers nothing), both time out and come on as owners. The
// seed draws the second one's start and the LAN's jitter so that its own record comes back before
// the first one's answer to its announce.
struct OwnerRace : sim::testing::SimTest {
    // Fixed because the order of arrival hangs on it: with another seed the first answer may come
    // back earlier, and the test would pass through a different path.
    static constexpr std::uint64_t raceSeed = 4;
    OwnerRace() : SimTest(raceSeed) {}

    std::unique_ptr<Instance> add(const std::string& login, std::uint8_t lastOctet)
    {
        sim::SimHost& host = world().addHost(
            {"PC" + std::to_string(lastOctet), login, {Ipv4Address::fromOctets(10, 0, 0, lastOctet)}});
        return std::make_unique<Instance>(host, core::Settings{});
    }
};

TEST_F(OwnerRace, TheInstanceThatCameFirstKeepsThePortWhenBothWaitedOutTheirAdmission)
{
    world().addSegment(Ipv4Address::fromOctets(10, 0, 0, 0), 24,
                       sim::SegmentFaults{.latencyMsMin = 1, .latencyMsMax = 40});
    auto ann = add("ann", 1);
    auto bob = add("bob", 2);
    ann->open(21);
    // The delay is at least 1 ms and shorter than the admission timeout, so bob asks while ann is
    // still waiting and cannot answer him.
    world().advance(world().random().between(1, permissions::requestTimeoutMs - 1));
    bob->open(21);
    // Covers the full wait of bob plus 5 seconds in which the two owners can exchange records and
    // settle.
    world().advance(permissions::requestTimeoutMs + 5000);

    ASSERT_TRUE(bob->port(21)->link()->active());
    for (Instance* who : {ann.get(), bob.get()}) {
        SCOPED_TRACE(who->host.computerName());
        Room& main = who->port(21)->mainRoom();
        ASSERT_NE(main.owner(), nullptr);
        // Both sides must name the same owner. If each merely kept its own claim, the port would
        // stay split.
        EXPECT_EQ(main.owner()->user->nick, "ann");
        EXPECT_EQ(who->user("bob", 21)->mainOwner, 0);
    }
    EXPECT_EQ(ann->port(21)->mainRoom().owned, 1);
    EXPECT_EQ(bob->port(21)->mainRoom().owned, 0);
    EXPECT_FALSE(ann->saw("bob changes your permissions"));
}

} // namespace
} // namespace veskar::core::testing
