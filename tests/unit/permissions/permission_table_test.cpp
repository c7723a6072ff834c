/*
 * Checks how the configured permissions decide what others may do. readPermissionTable turns
 * Settings into rows of mode and password, writePermissionTable puts them back, and permissionFor
 * looks a row up by request kind. Ports and rooms take their rows as modes on the room and
 * passwords read with roomPasswords. The last tests cover the size text of a query and the tokens
 * under which PendingRequests keeps its records.
 */
#include "core/model_listener.h"
#include "core/network.h"
#include "core/port.h"
#include "core/settings.h"
#include "permissions/pending_request.h"
#include "permissions/permission_table.h"
#include "permissions/request_sender.h"

#include <gtest/gtest.h>

namespace veskar::permissions {
namespace {

using M = PrivacyMode;

TEST(PermissionTable, FreshConfigurationAsksAboutTheMachineAndAdmitsToPortsAndRooms)
{
    const PermissionTable table = readPermissionTable(core::Settings{});
    for (std::size_t row = 0; row < permissionRowCount; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(table[row].mode, row >= rowIndex(PermissionRow::FileDemand) ? M::QueryMe : M::AllowAll);
        EXPECT_TRUE(table[row].password.empty());
    }
    // Which row decides which kind: only the machine's own rows have a kind.
    const std::pair<std::uint8_t, std::optional<PermissionRow>> kinds[] = {
        {11, PermissionRow::FileDemand},
        {12, PermissionRow::FileReceive},
        {13, PermissionRow::FileExecute},
        {23, PermissionRow::PrivateChat},
        {33, PermissionRow::FileBrowse},
        {0, std::nullopt},
        {9, std::nullopt},
        {22, std::nullopt},
        {30, std::nullopt},
    };
    for (const auto& [kind, row] : kinds) {
        EXPECT_EQ(rowForRequestKind(kind), row) << int(kind);
    }
}

TEST(PermissionTable, RowsGoBackToTheirOwnSettingsAndUnknownModesRefuse)
{
    core::Settings settings;
    PermissionTable table = readPermissionTable(settings);
    for (std::size_t row = 0; row < permissionRowCount; ++row) {
        // Each row gets its own password and a mode from 0 to 3, so two rows that share a setting
        // would not compare equal after the trip.
        table[row] = PermissionSetting{static_cast<M>(row % 4), "pw" + std::to_string(row)};
    }
    writePermissionTable(settings, table);
    EXPECT_EQ(readPermissionTable(settings), table);
    // The round trip alone would also pass if reading and writing swapped two rows in the same
    // way, so some settings are checked by name.
    EXPECT_EQ(settings.chatPassword, "pw9");
    EXPECT_EQ(settings.fileSendPassword, "pw6");
    EXPECT_EQ(settings.fileRecvPrivacy, 7 % 4);

    settings.fileExecPrivacy = 9; // a damaged configuration
    // Kind 13 is decided by the FileExecute row. A mode outside the known ones refuses instead of
    // asking or admitting.
    EXPECT_EQ(permissionFor(13, settings)->mode, M::DoNotAllow);
}

// The port and room rows use the same mode but different passwords, so the password found on a
// room tells which row it came from.
struct PortPolicyTest : ::testing::Test {
    core::ModelListener listener;
    core::Settings settings;

    PortPolicyTest()
    {
        settings.portPrivacy = code(M::AllowWithPassword);
        settings.portPassword = "door";
        settings.portAuditPrivacy = code(M::QueryMe);
        settings.ovixPrivacy = code(M::QueryMe);
        settings.ovixAuditPassword = "ovix";
        settings.roomPrivacy = code(M::AllowWithPassword);
        settings.roomPassword = "room";
        settings.roomAuditPrivacy = code(M::DoNotAllow);
    }
};

TEST_F(PortPolicyTest, PortsAndRoomsTakeTheirRowsWhenThisInstanceCreatesThem)
{
    core::Network lan(core::NetworkKind::Lan, settings, listener);
    core::Network ovix(core::NetworkKind::Ovix, settings, listener);
    core::Port* port = nullptr;
    // addPort points port at the port just added, so each check concerns the latest one. Port 18
    // is not owned and gets mode 0 and no password in spite of the configured port row.
    lan.addPort(18, port);
    EXPECT_EQ(port->mainRoom().owned, 0);
    EXPECT_EQ(port->mainRoom().accessMode, 0);
    EXPECT_EQ(roomPasswords(port->mainRoom(), settings).access, "");
    lan.addPort(19, port);
    EXPECT_EQ(port->mainRoom().accessMode, code(M::AllowWithPassword));
    EXPECT_EQ(roomPasswords(port->mainRoom(), settings).access, "door");
    // Port 255 on the LAN takes the Ovix rows, here QueryMe and the chat password, while port 255
    // on the Ovix network takes the ordinary port row.
    lan.addPort(255, port);
    EXPECT_EQ(initialPortPolicy(*port, settings).access.mode, M::QueryMe);
    EXPECT_EQ(roomPasswords(port->mainRoom(), settings).chat, "ovix");
    ovix.addPort(255, port);
    EXPECT_EQ(roomPasswords(port->mainRoom(), settings).access, "door");

    // The passwords stay those the port opened with, whatever the table says later.
    settings.portPassword = "changed";
    EXPECT_EQ(roomPasswords(lan.findPort(19)->mainRoom(), settings).access, "door");

    core::Room& room =
        port->createRoom(core::RoomKey{platform::Ipv4Address::fromOctets(10, 0, 0, 1), 0, 4}, "Lobby");
    applyOwnedRoomPolicy(room, settings);
    EXPECT_EQ(room.owned, 1);
    EXPECT_EQ(room.accessMode, code(M::AllowWithPassword));
    EXPECT_EQ(room.chatMode, code(M::DoNotAllow));
    EXPECT_EQ(roomPasswords(room, settings).access, "room");
    EXPECT_EQ(roomDescription(room), "Lobby (Ovix Port @ " + ovix.name + ")");
    EXPECT_EQ(roomDescription(lan.findPort(19)->mainRoom()), "Port 19 @ LAN");
}

// Units step by 1000, and the unit depends on the rounded value: 999949 gives 999.9 kB, but 999950
// would round to 1000.0 kB and so becomes 1.00 MB. Likewise 999995000 would be 1000.00 MB and
// becomes 1.00 GB.
TEST(QuerySizeText, FourUnits)
{
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 bytes"},         {999, "999 bytes"},       {1000, "1.0 kB"},     {1536, "1.5 kB"},
        {999949, "999.9 kB"},   {999950, "1.00 MB"},      {5250000, "5.25 MB"}, {999994999, "999.99 MB"},
        {999995000, "1.00 GB"}, {0xFFFFFFFFu, "4.29 GB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(querySizeText(bytes), text) << bytes;
    }
}

TEST(PendingRequests, TokensAreUniqueNonZeroAndLiveAsLongAsTheirRecord)
{
    PendingRequests pending;
    std::set<std::uint32_t> tokens;
    for (int i = 0; i < 100; ++i) {
        PendingRequest record;
        record.kind = static_cast<std::uint8_t>(i);
        const std::uint32_t token = pending.add(record);
        EXPECT_NE(token, 0u);
        EXPECT_TRUE(tokens.insert(token).second);
    }
    const std::uint32_t first = *tokens.begin();
    ASSERT_TRUE(pending.take(first));
    EXPECT_EQ(pending.find(first), nullptr);
    EXPECT_FALSE(pending.take(first));
    EXPECT_EQ(pending.find(0), nullptr);

    // The 100 adds above are all expected to succeed, so the limit must be at least 100. Once the
    // store is full, add returns 0, which is why 0 cannot be a valid token.
    while (pending.size() < PendingRequests::pendingRequestsMax) {
        pending.add(PendingRequest{});
    }
    EXPECT_EQ(pending.add(PendingRequest{}), 0u);
}

} // namespace
} // namespace veskar::permissions
