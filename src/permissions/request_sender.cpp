#include "permissions/request_sender.h"

#include "core/chat_feed.h"
#include "core/network.h"
#include "core/own_identity.h"
#include "core/port.h"
#include "core/request_envelope.h"
#include "core/room.h"
#include "permissions/port_permissions.h"
#include "platform/text_format.h"

#include <cstdio>

namespace veskar::permissions {

namespace {

using Envelope = core::RequestEnvelope<const core::Packet>;

bool carriesPath(std::uint8_t kind)
{
    // Chooses only the wording of the notice: oversized extra data of kind 12 is reported as a
    // path that is too long, that of kind 32 as too much data.
    return kind == 11 || kind == 12 || kind == 13 || kind == 33;
}

// The room a request concerns, for telling the user about it: the inner packet's room, else the
// port's main room.
core::Room& roomOf(core::Port& port, const core::Packet& inner)
{
    core::Room* room = port.findRoom(inner.roomKey());
    return room ? *room : port.mainRoom();
}

} // namespace

std::uint32_t RequestSender::send(core::Port& port, PendingRequest record, std::string_view password,
                                  std::uint32_t timeoutMs, bool rearmOnly)
{
    core::PortLink* link = port.link();
    if (!link) {
        return 0;
    }
    PendingRequests& pending = permissions::portPermissions(port).pending;
    if (rearmOnly) {
        if (!pending.find(record.token)) {
            return 0;
        }
        link->control(core::LinkEvent::StartRequestTimer, record.token, timeoutMs);
        return record.token;
    }
    if (record.extra.size() > Envelope::extraBytesMax) {
        m_feed.systemNotice(roomOf(port, record.inner),
                            carriesPath(record.kind) ? pathTooLongText : extraTooLongText, true);
        return 0;
    }
    const core::Packet inner = record.inner;
    const core::UserId target = record.target;
    const std::uint8_t kind = record.kind;
    const std::vector<std::uint8_t> extra = record.extra;
    const std::uint32_t token = pending.add(std::move(record));
    if (token == 0) {
        m_feed.systemNotice(roomOf(port, inner), tooManyRequestsText, true);
        return 0;
    }
    const core::OwnIdentity& own = m_own;
    const platform::TextEncoding& encoding = port.network().encoding();
    auto envelope = core::makeRequestEnvelope(inner, target.address, target.slot, kind, token, password,
                                              own.wireNick(encoding), own.wireComputerName(encoding), extra);
    if (!envelope) {
        pending.take(token);
        return 0;
    }
    // Sending never delivers at once (even a packet to ourselves is posted), so the record is
    // still pending when its timer starts.
    link->send(*envelope);
    link->control(core::LinkEvent::StartRequestTimer, token, timeoutMs);
    return token;
}

std::uint32_t RequestSender::send(core::Port& port, const core::Packet& inner, core::UserId target,
                                  std::uint8_t kind, std::uint32_t timeoutMs, bool proceedOnTimeout,
                                  std::string_view password, std::span<const std::uint8_t> extra)
{
    PendingRequest record;
    record.kind = kind;
    record.inner = inner;
    record.target = target;
    record.proceedOnTimeout = proceedOnTimeout;
    record.extra.assign(extra.begin(), extra.end());
    return send(port, std::move(record), password, timeoutMs);
}

std::string querySizeText(std::uint64_t bytes)
{
    return platform::byteSizeText(bytes);
}

} // namespace veskar::permissions
