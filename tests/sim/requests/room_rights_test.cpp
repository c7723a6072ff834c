/*
 * ann, the owner of port 30, changes a room's access or conference mode through a picker, and the
 * tests check when the other members are told. Confirming with ok only posts a command, so the
 * change happens during the following exchange. The fixture replaces sendRoomPolicy with a
 * recorder, and the number of entries in policies shows how many announcements were made.
 */
#include "request_fixture.h"

namespace veskar::permissions::testing {
namespace {

struct Policy {
    std::uint8_t access;
    std::uint8_t chat;
};

struct RoomRightsFixture : RequestFixture {
    Instance& ann = add("ann", 1);
    Instance& bob = add("bob", 2);
    std::vector<Policy> policies;

    void SetUp() override
    {
        ann.requests.actions.sendRoomPolicy = [this](Port&, core::Room&, std::uint8_t access,
                                                     std::uint8_t chat) {
            policies.push_back({access, chat});
        };
        ann.open(30);
        admissionRunsOut();
        bob.open(30);
        exchange();
        ASSERT_TRUE(bob.active(30));
    }

    // Opens the picker, chooses, confirms, and lets the posted command run.
    void pick(core::Room& room, RoomRightsKind kind, PrivacyMode mode, const std::string& password)
    {
        // Yields null when the rights are not offered, as for a user who does not own the room.
        RoomRightsModel* picker = ann.requests.openRoomRights(room, kind);
        ASSERT_NE(picker, nullptr);
        picker->chooseMode(mode);
        picker->setPassword(password);
        picker->ok();
        exchange();
    }
};

TEST_F(RoomRightsFixture, OnlyOpeningUpOrRestrictingTellsTheMembers)
{
    core::Room& main = ann.port(30)->mainRoom();
    RoomRightsModel* picker = ann.requests.openRoomRights(main, RoomRightsKind::Conference);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->prompt(), "Select conference rights for Port 30 @ LAN");
    EXPECT_EQ(picker->mode(), PrivacyMode::AllowAll);
    // The conference picker does not take DoNotAllow and keeps the mode it had.
    picker->chooseMode(PrivacyMode::DoNotAllow);
    EXPECT_EQ(picker->mode(), PrivacyMode::AllowAll);
    picker->cancel();
    exchange();
    EXPECT_TRUE(policies.empty());
    EXPECT_TRUE(ann.frontend.pickers.empty());

    // Allow all -> query me: one policy, the access byte unchanged.
    pick(main, RoomRightsKind::Conference, PrivacyMode::QueryMe, "");
    ASSERT_EQ(policies.size(), 1u);
    EXPECT_EQ(policies[0].access, 112);
    EXPECT_EQ(policies[0].chat, code(PrivacyMode::QueryMe));

    // Between two restricting modes only the room here changes, and the password at once.
    main.chatMode = code(PrivacyMode::AllowWithPassword);
    pick(main, RoomRightsKind::Conference, PrivacyMode::QueryMe, "hush");
    EXPECT_EQ(policies.size(), 1u);
    EXPECT_EQ(main.chatMode, code(PrivacyMode::QueryMe));
    EXPECT_EQ(roomPasswords(main, ann.core.settings()).chat, "hush");

    pick(main, RoomRightsKind::Access, PrivacyMode::AllowWithPassword, "door");
    ASSERT_EQ(policies.size(), 2u);
    EXPECT_EQ(policies[1].access, code(PrivacyMode::AllowWithPassword));
    // The chat mode is QueryMe by now, but the policy carries 112 for it: a change of access
    // leaves the chat byte marked as unchanged.
    EXPECT_EQ(policies[1].chat, 112);
    EXPECT_EQ(roomPasswords(main, ann.core.settings()).access, "door");
}

TEST_F(RoomRightsFixture, OfferedOnlyToTheOwnerAndDroppedWhenThePortHasGone)
{
    EXPECT_EQ(bob.requests.openRoomRights(bob.port(30)->mainRoom(), RoomRightsKind::Access), nullptr);

    RoomRightsModel* picker = ann.requests.openRoomRights(ann.port(30)->mainRoom(), RoomRightsKind::Access);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->prompt(), "Select desired access for Port 30 @ LAN");
    picker->chooseMode(PrivacyMode::QueryMe);
    // The port closes between opening the picker and confirming. The posted command must then find
    // no port and drop the change, without touching the room.
    ann.core.presence().closePort(*ann.port(30), true);
    picker->ok();
    exchange();
    EXPECT_TRUE(policies.empty());
}

} // namespace
} // namespace veskar::permissions::testing
