#include "permissions/permission_table.h"

#include "app/settings.h"
#include "core/network.h"
#include "core/port.h"
#include "core/room.h"

#include <string>
#include <utility>

namespace veskar::permissions {

namespace {

// Where each row lives in the configuration object, mode and password.
struct RowFields {
    std::uint8_t app::Settings::*mode;
    std::string app::Settings::*password;
};

constexpr std::array<RowFields, permissionRowCount> rowFields{{
    {&app::Settings::portPrivacy, &app::Settings::portPassword},
    {&app::Settings::portAuditPrivacy, &app::Settings::portAuditPassword},
    {&app::Settings::ovixPrivacy, &app::Settings::ovixPassword},
    {&app::Settings::ovixAuditPrivacy, &app::Settings::ovixAuditPassword},
    {&app::Settings::roomPrivacy, &app::Settings::roomPassword},
    {&app::Settings::roomAuditPrivacy, &app::Settings::roomAuditPassword},
    {&app::Settings::fileSendPrivacy, &app::Settings::fileSendPassword},
    {&app::Settings::fileRecvPrivacy, &app::Settings::fileRecvPassword},
    {&app::Settings::fileExecPrivacy, &app::Settings::fileExecPassword},
    {&app::Settings::chatPrivacy, &app::Settings::chatPassword},
    {&app::Settings::fileDirPrivacy, &app::Settings::fileDirPassword},
}};

PermissionSetting settingOf(const app::Settings& settings, PermissionRow row)
{
    const RowFields& fields = rowFields[rowIndex(row)];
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

PermissionTable readPermissionTable(const app::Settings& settings)
{
    PermissionTable table;
    for (std::size_t i = 0; i < permissionRowCount; ++i) {
        table[i] = settingOf(settings, static_cast<PermissionRow>(i));
    }
    return table;
}

void writePermissionTable(app::Settings& settings, const PermissionTable& table)
{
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
    default:
        return std::nullopt;
    }
}

std::optional<PermissionSetting> permissionFor(std::uint8_t kind, const app::Settings& settings)
{
    if (auto row = rowForRequestKind(kind)) {
        return settingOf(settings, *row);
    }
    return std::nullopt;
}

RoomPolicySettings initialPortPolicy(const core::Port& port, const app::Settings& settings)
{
    if (port.number() < core::firstOwnedPortNumber) {
        return {};
    }
    if (port.number() == core::ovixPortNumber && port.network().isLan()) {
        return {settingOf(settings, PermissionRow::OvixAccess), settingOf(settings, PermissionRow::OvixChat)};
    }
    return {settingOf(settings, PermissionRow::PortAccess), settingOf(settings, PermissionRow::PortChat)};
}

void applyOwnedRoomPolicy(core::Room& room, const app::Settings& settings)
{
    const PermissionSetting access = settingOf(settings, PermissionRow::RoomAccess);
    const PermissionSetting chat = settingOf(settings, PermissionRow::RoomChat);
    room.owned = 1;
    room.accessMode = code(access.mode);
    room.chatMode = code(chat.mode);
    auto& passwords = room.port().permissions.roomPasswords;
    // Rooms come and go; entries of rooms that have gone are dropped here, where new ones start.
    std::erase_if(passwords, [&](const auto& entry) {
        const core::Port& port = room.port();
        return entry.first != room.serial() && !port.findRoomBySerial(entry.first);
    });
    passwords[room.serial()] = RoomPasswords{access.password, chat.password};
}

RoomPasswords& roomPasswords(core::Room& room, const app::Settings& settings)
{
    auto& passwords = room.port().permissions.roomPasswords;
    auto it = passwords.find(room.serial());
    if (it != passwords.end()) {
        return it->second;
    }
    RoomPasswords fresh;
    if (room.isMain()) {
        const RoomPolicySettings policy = initialPortPolicy(room.port(), settings);
        fresh = RoomPasswords{policy.access.password, policy.chat.password};
    }
    return passwords.emplace(room.serial(), std::move(fresh)).first->second;
}

} // namespace veskar::permissions
