#pragma once

#include "core/chat_views.h"
#include "core/large_packet.h"
#include "core/packet.h"
#include "core/user_id.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veskar::permissions {

// The requester's record of one request that waits for its answer.
struct PendingRequest {
    std::uint8_t kind = 0; // the request kind (the inner packet's type; 22 for the right to talk)
    core::Packet inner;    // what is sent once the request is granted
    core::UserId target;   // the user asked; all zero: every user of the port
    bool proceedOnTimeout = false;
    std::vector<std::uint8_t> extra;        // kind-specific data for the envelope's extra area
    std::optional<core::LargePacket> large; // kind 30: the delayed message sent in place of inner
    bool closeForced = false;               // kind 32: how the port was being closed
    std::string closeReason;
    std::uint32_t token = 0; // set when the record enters the pending list
    // The "Waiting for user confirmation..." line shown for it, which its outcome replaces.
    core::LineTag waitingLine = 0;

    bool targetsOneUser() const { return !target.address.isZero() || target.slot != 0; }
};

// A port's outstanding requests. Tokens are unique among them and never 0; a token names its record
// exactly as long as the record is in the list.
class PendingRequests {
public:
    // More outstanding requests than this on one port is a runaway caller, not a user.
    static constexpr std::size_t pendingRequestsMax = 1024;

    PendingRequests();

    // Takes the record in under a fresh token and returns the token; 0 when the list is full.
    std::uint32_t add(PendingRequest record);
    PendingRequest* find(std::uint32_t token);
    // Removes the record and hands it back; nothing when no record has the token.
    std::optional<PendingRequest> take(std::uint32_t token);

    std::size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }

private:
    std::uint32_t freshToken();

    std::vector<std::unique_ptr<PendingRequest>> m_records;
    std::uint32_t m_nextToken;
};

} // namespace veskar::permissions
