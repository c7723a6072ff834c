#pragma once

#include "core/packet.h"
#include "core/user_id.h"
#include "permissions/pending_request.h"

#include <cstdint>
#include <functional>
#include <string>

namespace veskar::core {
class Port;
class Room;
struct PeerUser;
} // namespace veskar::core

namespace veskar::permissions {

// A file of this machine that a grant of kind 11 hands to its requester.
struct GrantedFile {
    std::string relative;  // below the root folder for guests, as stored on disk, "/"-separated
    std::string localPath; // the whole local path
    std::string folder;    // local folder, and the name as stored on disk (UTF-8)
    std::string name;
    std::uint32_t sizeBytes = 0;
};

// The operations that requests lead to and that belong to other rooms of the program (transfers,
// private chat, delayed messages, running files, room policy). Each room fills in its own
// members; one left empty makes the request fail in the safe way named beside it.
struct RequestActions {
    // --- on this machine, when a request is granted ---
    // Kind 11: starts sending the file to the requester; the transfer's handle, 0 if none started
    // (then the requester is told "No such file").
    std::function<std::uint32_t(core::Port&, core::PeerUser& requester, const GrantedFile&)>
        sendRequestedFile;
    // Kind 12: starts receiving the offered file (wire texts); the handle, 0 if none started (then
    // the request is refused).
    std::function<std::uint32_t(core::Port&, core::PeerUser& requester, const std::string& folder,
                                const std::string& name, std::uint32_t sizeBytes)>
        receiveOfferedFile;
    // Kind 13: runs a file beneath the root folder for guests with the received parameters (wire
    // text); false when it could not be started (the requester is told "No such file").
    std::function<bool(const std::string& localPath, const std::string& parameters)> runFile;

    // --- on the requesting side, when an answer grants ---
    // Kind 23: the PrivateChat with its room key filled in; creates the private room here and
    // sends the packet. Without it the packet is only sent.
    std::function<void(core::Port&, core::Packet& privateChat)> openPrivateChat;
    // Kind 11: starts receiving the granted file (wire texts) from the granter's handle.
    std::function<void(core::Port&, core::PeerUser& granter, const std::string& folder,
                       const std::string& name, std::uint32_t sizeBytes, std::uint32_t peerHandle)>
        receiveGrantedFile;
    // Kind 12: starts sending the offered file of the record to the granter's handle.
    std::function<void(core::Port&, core::PeerUser& granter, const PendingRequest&, std::uint32_t peerHandle)>
        sendOfferedFile;
    // Kind 32 granted: hands every stored delayed message to the server and finishes closing the
    // port as the record says. The port may be gone afterwards.
    std::function<void(core::Port&, const core::UserId& server, const PendingRequest&)> handOverMessages;
    // Kind 32 timed out: keeps the stored messages in the store file and finishes closing the
    // port. The port may be gone afterwards.
    std::function<void(core::Port&, const PendingRequest&)> storeMessagesAndClose;

    // --- the room rights picker ---
    // Sends a RoomPolicy for the room with these two bytes (112: unchanged). Without it the new
    // mode is only stored here.
    std::function<void(core::Port&, core::Room&, std::uint8_t accessMode, std::uint8_t chatMode)>
        sendRoomPolicy;
};

} // namespace veskar::permissions
