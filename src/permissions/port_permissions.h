#pragma once

#include "core/port.h"
#include "core/serial.h"
#include "permissions/pending_request.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace veskar::permissions {

// The passwords that go with a room's two policy bytes (the modes live in the room itself).
struct RoomPasswords {
    std::string access;
    std::string chat;
};

// What a port keeps for requests and consent: its outstanding requests, the passwords of the
// rooms this instance answers for, and the users who may list folders of this machine or open a
// private chat with its user.
struct PortPermissions : core::PortExtension {
    // Private chats granted and not yet opened; one per user, so a grant opens one chat.
    static constexpr std::size_t chatGrantsMax = 64;

    PendingRequests pending;
    // By room serial; the main room's entry is filled when the port gets its slot.
    std::map<core::Serial, RoomPasswords> roomPasswords;
    // By user serial: a user who leaves and comes back is a new record and must ask again.
    std::set<core::Serial> browseGranted;
    std::set<core::Serial> chatGranted;

    // A private-chat request of this user was granted: its PrivateChat will be taken once.
    void grantChat(core::Serial user)
    {
        if (chatGranted.size() < chatGrantsMax) {
            chatGranted.insert(user);
        }
    }
    // Whether a private chat was granted to the user; the grant is used up.
    bool takeChatGrant(core::Serial user) { return chatGranted.erase(user) != 0; }
};

// This port's permissions state.
inline PortPermissions& portPermissions(const core::Port& port)
{
    return port.extension<PortPermissions>(core::PortExtensionKind::Permissions);
}

} // namespace veskar::permissions
