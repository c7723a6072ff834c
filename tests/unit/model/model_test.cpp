/*
 * Builds networks, ports, rooms and users, then changes them and checks the names, rights and
 * lines that result. A port has a main room besides the rooms created in it, and leaving the main
 * room means leaving the port. Display names depend on the other users of the port, so one
 * arrival, rename or departure can alter somebody else's. Events reach a listener, whose recorded
 * lines are cleared first where a test looks at a single change.
 */
#include "core/model_listener.h"
#include "core/network.h"
#include "core/own_identity.h"
#include "core/settings.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace veskar::core {
namespace {

using platform::Ipv4Address;

// Lines are copied as text when they arrive, so wording and order can be checked after the users
// or rooms concerned are gone.
struct LineRecorder final : ModelListener {
    std::vector<std::string> lines; // "<room name>: <text>"
    int roomsRemoved = 0;
    void userLine(Room& room, const PeerUser*, std::string_view text) override
    {
        lines.push_back(room.name() + ": " + std::string(text));
    }
    void roomRemoved(Room&) override { ++roomsRemoved; }
};

// The last octet goes into 10.0.0.x, so 3 gives 10.0.0.3. Address and slot together form the id,
// so users on one port need different pairs.
PeerUser record(std::uint8_t lastOctet, std::uint8_t slot, std::string nick, std::string computer)
{
    PeerUser user;
    user.id = UserId{Ipv4Address::fromOctets(10, 0, 0, lastOctet), slot};
    user.nick = std::move(nick);
    user.computerName = std::move(computer);
    return user;
}

// lan is built from settings and listener, so it is declared after them: members are initialised
// in that order and destroyed in reverse.
struct ModelFixture : ::testing::Test {
    core::Settings settings;
    LineRecorder listener;
    Network lan{NetworkKind::Lan, settings, listener};

    Port& open(int number)
    {
        Port* port = nullptr;
        EXPECT_EQ(lan.addPort(number, port), OpenPortResult::Opened);
        return *port;
    }
};

TEST(UserIdText, PrintsOctetsAndSlotInUpperCaseHex)
{
    // Two hex digits for each number, with a leading zero: 10 gives 0A and slot 200 gives C8.
    const struct {
        Ipv4Address address;
        std::uint8_t slot;
        const char* text;
    } cases[] = {
        {Ipv4Address::fromOctets(10, 0, 0, 255), 200, "0A.00.00.FF#C8"},
        {Ipv4Address::fromOctets(192, 168, 1, 5), 3, "C0.A8.01.05#03"},
        {Ipv4Address::allOnes(), 0, "FF.FF.FF.FF#00"},
    };
    for (const auto& c : cases) {
        // The extra parentheses keep the macro from splitting its argument at the comma inside the
        // braces.
        EXPECT_EQ((UserId{c.address, c.slot}.toString()), c.text);
    }
}

TEST_F(ModelFixture, SharedNickShowsComputerNameUntilOneLeaves)
{
    Port& port = open(5);
    PeerUser& ann1 = port.addUser(record(1, 0, "Ann", "PC1"), 0, 1);
    EXPECT_EQ(ann1.displayName, "Ann");
    // Nicks are compared without regard to case, so "ann" clashes with "Ann"; each keeps its own
    // spelling and gains its computer name.
    PeerUser& ann2 = port.addUser(record(2, 0, "ann", "PC2"), 0, 1);
    EXPECT_EQ(ann1.displayName, "Ann (PC1)");
    EXPECT_EQ(ann2.displayName, "ann (PC2)");

    listener.lines.clear();
    // The leave line still says "ann (PC2)", so it is made before the names are worked out again.
    // ann2 must not be used after this call.
    port.removeMember(port.mainRoom(), ann2);
    EXPECT_EQ(ann1.displayName, "Ann");
    // Departures recompute silently: only the leave line is shown.
    EXPECT_EQ(listener.lines, std::vector<std::string>{"Port 05: ann (PC2) leaves chat room"});
}

TEST_F(ModelFixture, NickChangeAnnouncesEveryChangedDisplayName)
{
    Port& port = open(5);
    PeerUser& ann = port.addUser(record(1, 0, "Ann", "PC1"), 0, 1);
    PeerUser& bob = port.addUser(record(3, 0, "Bob", "PC3"), 0, 1);
    Room& room = port.createRoom(RoomKey{bob.id.address, 0, 1}, "games");
    port.addMember(room, bob, 1, 1);

    listener.lines.clear();
    port.renameUser(bob, "Ann");
    EXPECT_EQ(bob.displayName, "Ann (PC3)");
    EXPECT_EQ(ann.displayName, "Ann (PC1)");
    // Ann is in the main room alone, so her new name is told once. Bob is in two rooms and is
    // announced in both, under the name he had before.
    const std::vector<std::string> expected = {
        "Port 05: Ann is known as Ann (PC1)",
        "Port 05: Bob is known as Ann (PC3)",
        "games: Bob is known as Ann (PC3)",
    };
    EXPECT_EQ(listener.lines, expected);
}

TEST_F(ModelFixture, UsersStayListedInArrivalOrderAndInPlaceWhileOthersComeAndGo)
{
    Port& port = open(5);
    std::vector<PeerUser*> arrived;
    for (std::uint8_t n = 1; n <= 20; ++n) {
        arrived.push_back(
            &port.addUser(record(n, 0, "user" + std::to_string(n), "PC" + std::to_string(n)), 0, 1));
    }
    // Three leave from the middle; three newcomers take their places in memory, not in the list.
    for (int gone : {3, 7, 8}) {
        port.removeMember(port.mainRoom(), *arrived[static_cast<std::size_t>(gone)]);
    }
    std::vector<PeerUser*> expected;
    for (std::size_t i = 0; i < arrived.size(); ++i) {
        if (i != 3 && i != 7 && i != 8) {
            expected.push_back(arrived[i]);
        }
    }
    for (std::uint8_t n = 21; n <= 23; ++n) {
        expected.push_back(
            &port.addUser(record(n, 0, "user" + std::to_string(n), "PC" + std::to_string(n)), 0, 1));
    }

    std::vector<PeerUser*> listed;
    for (const auto& user : port.users()) {
        listed.push_back(user.get());
    }
    // This compares addresses: a pointer taken before the departures must still lead to the same
    // user.
    EXPECT_EQ(listed, expected);
    for (PeerUser* user : listed) {
        // Each record was built from one number that is also its last octet, so a mix-up between
        // reused and surviving records shows as a mismatch.
        const std::string number = std::to_string(user->id.address.octet(3));
        EXPECT_EQ(user->nick, "user" + number);
        EXPECT_EQ(user->computerName, "PC" + number);
        EXPECT_EQ(user->displayName, "user" + number);
        EXPECT_EQ(port.findUserBySerial(user->serial), user);
    }
    EXPECT_EQ(port.users().size(), 20u);
}

TEST_F(ModelFixture, PoliciesAndOwnRightsFollowThePortNumber)
{
    // The pairs 2, 1 and 3, 2 differ, so a room's access and chat values show which settings it
    // took.
    settings.portPrivacy = 2;
    settings.portAuditPrivacy = 1;
    settings.ovixPrivacy = 3;
    settings.ovixAuditPrivacy = 2;
    Network ovix(NetworkKind::Ovix, settings, listener);
    Port* ovixPort = nullptr;
    ASSERT_EQ(ovix.addPort(255, ovixPort), OpenPortResult::Opened);

    // Filling the table opens the LAN ports, so the settings must be in place before it. Ports 5
    // and 18 stay at zero whatever the settings say, while 19 follows them.
    struct Case {
        Port& port;
        const char* name;
        std::uint8_t access, chat, owned;
    } cases[] = {
        {open(5), "Port 05", 0, 0, 0},     {open(18), "Port 18", 0, 0, 0}, {open(19), "Port 19", 2, 1, 1},
        {open(255), "Ovix Port", 3, 2, 1}, // LAN port 255: the Ovix settings
        {*ovixPort, "Ovix Port", 2, 1, 1}, // Ovix network's port 255: the port settings
    };
    for (const auto& c : cases) {
        const Room& main = c.port.mainRoom();
        EXPECT_EQ(main.name(), c.name);
        EXPECT_EQ(main.accessMode, c.access) << c.name;
        EXPECT_EQ(main.chatMode, c.chat) << c.name;
        EXPECT_EQ(main.owned, c.owned) << c.name;
        EXPECT_EQ(main.myTalk, 1) << c.name;
    }
    EXPECT_EQ(ovixPort->portFlags, 0u);
    EXPECT_EQ(lan.findPort(5)->portFlags,
              PortFlag::acceptOvix | PortFlag::acceptOvixToLan | PortFlag::acceptOvixProxy);
}

TEST_F(ModelFixture, PortNumbersOutsideTheRangeAreRefusedAndReopeningFindsTheOpenPort)
{
    // A refused number leaves this pointer null, while opening a port twice sets it to the one
    // already there. 254 and 256 are refused although 255 between them is valid.
    Port* port = nullptr;
    for (int number : {-1, 100, 254, 256}) {
        EXPECT_EQ(lan.addPort(number, port), OpenPortResult::InvalidNumber) << number;
        EXPECT_EQ(port, nullptr);
    }
    Port& seven = open(7);
    EXPECT_EQ(lan.addPort(7, port), OpenPortResult::AlreadyOpen);
    EXPECT_EQ(port, &seven);
}

TEST_F(ModelFixture, LeavingThePortLeavesEveryRoomAndEmptyRoomsGo)
{
    Port& port = open(5);
    PeerUser& ann = port.addUser(record(1, 0, "Ann", "PC1"), 0, 1);
    PeerUser& bob = port.addUser(record(2, 0, "Bob", "PC2"), 0, 1);
    Room& solo = port.createRoom(RoomKey{ann.id.address, 0, 0}, "solo");
    Room& shared = port.createRoom(RoomKey{ann.id.address, 0, 1}, "shared");
    port.addMember(solo, ann, 1, 1);
    port.addMember(shared, ann, 1, 1);
    port.addMember(shared, bob, 0, 1);
    // Ann was added with 1, 1 and Bob with 0, 1, which makes her the owner and him the auditor.
    EXPECT_EQ(shared.owner()->user, &ann);
    EXPECT_EQ(shared.auditor()->user, &bob);

    port.removeMember(port.mainRoom(), ann, "Ping timeout!");
    // The id is built anew because the reference ann must not be used once she has left.
    EXPECT_EQ(port.findUser(UserId{Ipv4Address::fromOctets(10, 0, 0, 1), 0}), nullptr);
    // solo lost its one member and went, while shared keeps Bob. The main room is not counted in
    // rooms().
    EXPECT_EQ(port.rooms().size(), 1u);
    EXPECT_EQ(port.findRoomByName("SHARED")->members().size(), 1u);
    EXPECT_EQ(listener.roomsRemoved, 1);
    EXPECT_EQ(listener.lines.back(), "Port 05: Ann leaves chat room (Ping timeout!)");
}

TEST_F(ModelFixture, OwnRecordSetsTheRoomsOwnRights)
{
    Port& port = open(30);
    PeerUser own = record(9, 0, "Me", "MYPC");
    PeerUser& me = port.addUser(own, 0, 1);
    // This is set before addMember, so the new member is known as the own user and the room gets
    // its joined and owned marks.
    port.me = &me;
    Room& room = port.createRoom(RoomKey{me.id.address, 0, 0}, "mine");
    port.addMember(room, me, 1, 1);
    EXPECT_TRUE(room.joined);
    EXPECT_EQ(room.owned, 1);
    EXPECT_EQ(port.findUser(me.id, &room), &me);
    // An empty computer name matches whatever the user has; a given one must agree.
    EXPECT_EQ(port.findUserByNickAndComputer("me", ""), &me);
    EXPECT_EQ(port.findUserByNickAndComputer("me", "other"), nullptr);
}

TEST(OwnIdentityDerivation, NickFallsBackToLoginThenComputerName)
{
    core::Settings settings;
    // A source counts only when those before it are empty, and NONAME stands in when nothing is
    // left. A long login is cut to 15 characters: "averyveryverylonglogin" becomes
    // "averyveryverylo". The computer name has the same limit.
    const struct {
        const char* nickSetting;
        const char* login;
        const char* computer;
        const char* nick;
        const char* computerName;
    } cases[] = {
        {"Zed", "ann", "PC1", "Zed", "PC1"},
        {"", "ann", "PC1", "ann", "PC1"},
        {"", "averyveryverylonglogin", "PC1", "averyveryverylo", "PC1"},
        {"", "", "PC1", "PC1", "PC1"},
        {"", "", "", "NONAME", "NONAME"},
        {"", "bob", "a-very-long-computer-name", "bob", "a-very-long-com"},
    };
    for (const auto& c : cases) {
        settings.nickName = c.nickSetting;
        const OwnIdentity own = OwnIdentity::derive(settings, c.login, c.computer);
        EXPECT_EQ(own.nick, c.nick) << c.login;
        EXPECT_EQ(own.computerName, c.computerName) << c.computer;
    }
}

} // namespace
} // namespace veskar::core
