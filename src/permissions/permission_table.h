#pragma once

#include "permissions/port_permissions.h"
#include "permissions/privacy_mode.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace veskar::core {
class Port;
class Room;
} // namespace veskar::core

namespace veskar::core {
struct Settings;
}

namespace veskar::permissions {

// The rows of the permission table, in the order the Permissions page lists them.
enum class PermissionRow : std::uint8_t {
    PortAccess = 0,
    PortChat = 1,
    OvixAccess = 2,
    OvixChat = 3,
    RoomAccess = 4,
    RoomChat = 5,
    FileDemand = 6,
    FileReceive = 7,
    FileExecute = 8,
    PrivateChat = 9,
    FileBrowse = 10,
};

constexpr std::size_t permissionRowCount = 11;
using PermissionTable = std::array<PermissionSetting, permissionRowCount>;

constexpr std::size_t rowIndex(PermissionRow row)
{
    return static_cast<std::size_t>(row);
}

// The label of a row on the Permissions page.
std::string_view permissionLabel(PermissionRow row);
// Access rows have no "Do not allow !": a port or room nobody may enter would serve no one.
constexpr bool denyOffered(PermissionRow row)
{
    return row != PermissionRow::PortAccess && row != PermissionRow::OvixAccess &&
           row != PermissionRow::RoomAccess;
}

// The eleven settings as the configuration holds them, and back.
PermissionTable readPermissionTable(const core::Settings& settings);
void writePermissionTable(core::Settings& settings, const PermissionTable& table);

// The row that decides a request of this kind on this machine (kinds 11, 12, 13, 23 and 33);
// nothing for the kinds that a room's own settings or the messaging-server flag decide.
std::optional<PermissionRow> rowForRequestKind(std::uint8_t kind);
std::optional<PermissionSetting> permissionFor(std::uint8_t kind, const core::Settings& settings);

// The two settings a room starts with, access then chat.
struct RoomPolicySettings {
    PermissionSetting access;
    PermissionSetting chat;
};

// What a port's main room starts with when this instance opens the port: nothing restricted on
// ports 0 to 18, rows 2 and 3 on the LAN's port 255, rows 0 and 1 on every other port.
RoomPolicySettings initialPortPolicy(const core::Port& port, const core::Settings& settings);

// Makes a room this instance has just created its own: owned, with the modes and passwords of
// rows 4 and 5. The rooms code calls this when it creates a room.
void applyOwnedRoomPolicy(core::Room& room, const core::Settings& settings);

// The passwords of a room this instance answers for. A main room whose passwords were not taken
// yet takes them from the table now; any other room without an entry has empty ones.
RoomPasswords& roomPasswords(core::Room& room, const core::Settings& settings);

} // namespace veskar::permissions
