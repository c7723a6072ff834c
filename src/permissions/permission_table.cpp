/*
 * Translates between the configuration object's separate privacy and password fields and a table
 * indexed by permission row, and applies those settings to requests, ports and rooms. Nearly
 * everything goes through settingOf, which finds a row's two fields in rowFields. Modes of owned
 * rooms are copied onto the room itself, while passwords are kept per port in a map keyed by room
 * serial. applyOwnedRoomPolicy fills that map for an owned room, and roomPasswords creates an
 * entry on first use.
 */
#include "permissions/permission_table.h"

#include "core/network.h"
#include "core/port.h"
#include "core/room.h"
#include "core/settings.h"

#include <string>
#include <utility>

namespace veskar::permissions {

namespace {

// Where each row lives in the configuration object, mode and password.
struct RowFields {
    std::uint8_t core::Settings::*mode;
    std::string core::Settings::*password;
};

// The position in this array is the row's index, so its order must follow PermissionRow and the
// labels in permissionLabel. Index 6, for example, pairs fileSendPrivacy with the label "File
// demand from your machine". A row moved in one place alone would show one permission and change
// another.
constexpr std::array<RowFields, permissionRowCount> rowFields{{
    {&core::Settings::portPrivacy, &core::Settings::portPassword},
    {&core::Settings::portAuditPrivacy, &core::Settings::portAuditPassword},
    {&core::Settings::ovixPrivacy, &core::Settings::ovixPassword},
    {&core::Settings::ovixAuditPrivacy, &core::Settings::ovixAuditPassword},
    {&core::Settings::roomPrivacy, &core::Settings::roomPassword},
    {&core::Settings::roomAuditPrivacy, &core::Settings::roomAuditPassword},
    {&core::Settings::fileSendPrivacy, &core::Settings::fileSendPassword},
    {&core::Settings::fileRecvPrivacy, &core::Settings::fileRecvPassword},
    {&core::Settings::fileExecPrivacy, &core::Settings::fileExecPassword},
    {&core::Settings::chatPrivacy, &core::Settings::chatPassword},
    {&core::Settings::fileDirPrivacy, &core::Settings::fileDirPassword},
}};

PermissionSetting settingOf(const core::Settings& settings, PermissionRow row)
{
    const RowFields& fields = rowFields[rowIndex(row)];
    // The stored byte passes through privacyModeFrom, while writePermissionTable uses code() for
    // the way back.
    return PermissionSetting{privacyModeFrom(settings.*fields.mode), settings.*fields.password};
}

} // namespace

std::string_view permissionLabel(PermissionRow row)
{
    constexpr std::array<std::string_view, permissionRowCount> labels{
        "Access to owned port (default)", "Chat permission in owned port (default)",
        "Access to Ovix port (default)",  "Chat permission in Ovix port (default)",
        "Access to owned room (default)", "Chat permission in owned room (default)",
        "File demand from your machine",  "File send to your machine",
        "Remote file execution",          "Private chat request",
        "Remote file browsing",
    };
    return labels[rowIndex(row)];
}

PermissionTable readPermissionTable(const core::Settings& settings)
{
    PermissionTable table;
    // The loop casts each index to a PermissionRow, which requires the enum's values to run from 0
    // without gaps.
    for (std::size_t i = 0; i < permissionRowCount; ++i) {
        table[i] = settingOf(settings, static_cast<PermissionRow>(i));
    }
    return table;
}

void writePermissionTable(core::Settings& settings, const PermissionTable& table)
{
    // Both fields of all rows are overwritten, so a caller changing one row should start from
    // readPermissionTable.
    for (std::size_t i = 0; i < permissionRowCount; ++i) {
        settings.*rowFields[i].mode = code(table[i].mode);
        settings.*rowFields[i].password = table[i].password;
    }
}

std::optional<PermissionRow> rowForRequestKind(std::uint8_t kind)
{
    switch (kind) {
    case 11:
        return PermissionRow::FileDemand;
    case 12:
        return PermissionRow::FileReceive;
    case 13:
        return PermissionRow::FileExecute;
    case 23:
        return PermissionRow::PrivateChat;
    case 33:
        return PermissionRow::FileBrowse;
    // A kind without a row has no setting of its own. permissionFor passes this on as nullopt,
    // which is neither a grant nor a refusal; the caller has to decide.
    default:
        return std::nullopt;
    }
}

std::optional<PermissionSetting> permissionFor(std::uint8_t kind, const core::Settings& settings)
{
    if (auto row = rowForRequestKind(kind)) {
        return settingOf(settings, *row);
    }
    return std::nullopt;
}

RoomPolicySettings initialPortPolicy(const core::Port& port, const core::Settings& settings)
{
    // Ports below the first owned number get the default policy, whatever the user has configured.
    if (port.number() < core::firstOwnedPortNumber) {
        return {};
    }
    // The Ovix rows apply only when the number matches and the network is a LAN. The same number
    // on another network falls through to the ordinary port rows.
    if (port.number() == core::ovixPortNumber && port.network().isLan()) {
        return {settingOf(settings, PermissionRow::OvixAccess), settingOf(settings, PermissionRow::OvixChat)};
    }
    return {settingOf(settings, PermissionRow::PortAccess), settingOf(settings, PermissionRow::PortChat)};
}

void applyOwnedRoomPolicy(core::Room& room, const core::Settings& settings)
{
    const PermissionSetting access = settingOf(settings, PermissionRow::RoomAccess);
    const PermissionSetting chat = settingOf(settings, PermissionRow::RoomChat);
    // The room receives copies of the modes, so a later change in the settings does not reach it
    // until this function runs again.
    room.owned = 1;
    room.accessMode = code(access.mode);
    room.chatMode = code(chat.mode);
    auto& passwords = permissions::portPermissions(room.port()).roomPasswords;
    // Rooms come and go; entries of rooms that have gone are dropped here, where new ones start.
    std::erase_if(passwords, [&](const auto& entry) {
        const core::Port& port = room.port();
        // The room's own serial is spared explicitly, so its entry survives even if the port does
        // not list the room yet.
        return entry.first != room.serial() && !port.findRoomBySerial(entry.first);
    });
    // Assignment replaces an entry that is already there, so passwords set earlier for this room
    // are lost when the policy is applied again.
    passwords[room.serial()] = RoomPasswords{access.password, chat.password};
}

RoomPasswords& roomPasswords(core::Room& room, const core::Settings& settings)
{
    auto& passwords = permissions::portPermissions(room.port()).roomPasswords;
    auto it = passwords.find(room.serial());
    // An existing entry wins over the settings, which matter only the first time a room is asked
    // about.
    if (it != passwords.end()) {
        return it->second;
    }
    RoomPasswords fresh;
    // A main room starts with its port's passwords; another room without an entry starts with the
    // defaults of RoomPasswords.
    if (room.isMain()) {
        const RoomPolicySettings policy = initialPortPolicy(room.port(), settings);
        fresh = RoomPasswords{policy.access.password, policy.chat.password};
    }
    // The returned reference is to the entry in the map, so a caller's change is kept. It must not
    // be held after the room has gone, as applyOwnedRoomPolicy may then erase the entry.
    return passwords.emplace(room.serial(), std::move(fresh)).first->second;
}

} // namespace veskar::permissions
