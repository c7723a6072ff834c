#pragma once

#include "core/packet.h"
#include "core/user_id.h"
#include "permissions/pending_request.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace veskar::core {
class ChatFeed;
struct OwnIdentity;
class Port;
class Room;
} // namespace veskar::core

namespace veskar::permissions {

// How long a request waits for its answer.
constexpr std::uint32_t requestTimeoutMs = 5000;
constexpr std::uint32_t serverQueryTimeoutMs = 2000; // kind 32, while a port closes
// How long a request waits once its owner was asked to confirm.
constexpr std::uint32_t confirmationTimeoutMs = 300000;
// Shown while a request's owner is being asked; the request's outcome takes its place.
constexpr std::string_view waitingText = "Waiting for user confirmation...";

// Notices for requests that never leave this machine.
constexpr std::string_view pathTooLongText = "Request not sent: the path is too long";
constexpr std::string_view extraTooLongText = "Request not sent: too much data for one request";
constexpr std::string_view tooManyRequestsText = "Request not sent: too many requests are waiting";

// Sends requests for the program: one per consent the user or a room's owner must give.
class RequestSender {
public:
    RequestSender(const core::OwnIdentity& own, core::ChatFeed& feed) : m_own(own), m_feed(feed) {}

    // Sends a request for the record: builds the envelope with the password and this instance's nick
    // and computer name, puts the record into the port's pending list under a fresh token, sends the
    // envelope and has the port's link start the request timer. Returns the token, or 0 when the
    // request was refused here (no link, extra data too long for the envelope, too many pending); the
    // user is told why in the room concerned.
    // With rearmOnly the record's token names a pending request whose timer only restarts.
    std::uint32_t send(core::Port& port, PendingRequest record, std::string_view password,
                       std::uint32_t timeoutMs, bool rearmOnly = false);

    // The same from its parts: the inner packet, the user asked (all zero: every user of the port),
    // the kind, the time-out, whether a time-out sends the inner packet anyway, the password and the
    // kind's extra data.
    std::uint32_t send(core::Port& port, const core::Packet& inner, core::UserId target, std::uint8_t kind,
                       std::uint32_t timeoutMs, bool proceedOnTimeout, std::string_view password,
                       std::span<const std::uint8_t> extra = {});

private:
    const core::OwnIdentity& m_own;
    core::ChatFeed& m_feed;
};

// A size as query texts show it: "512 bytes", "1.5 kB", "2.86 MB".
std::string querySizeText(std::uint64_t bytes);

} // namespace veskar::permissions
