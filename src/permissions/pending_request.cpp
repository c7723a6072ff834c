#include "permissions/pending_request.h"

#include "core/serial.h"

#include <algorithm>

namespace veskar::permissions {

// Each port's tokens start somewhere of their own, so that an answer meant for a request of an
// earlier life of the port is unlikely to meet a record of this one.
PendingRequests::PendingRequests() : m_nextToken(static_cast<std::uint32_t>(core::nextSerial() * 2246822519u))
{
}

std::uint32_t PendingRequests::freshToken()
{
    for (;;) {
        const std::uint32_t token = m_nextToken++;
        if (token != 0 && !find(token)) {
            return token;
        }
    }
}

std::uint32_t PendingRequests::add(PendingRequest record)
{
    if (m_records.size() >= pendingRequestsMax) {
        return 0;
    }
    record.token = freshToken();
    m_records.push_back(std::make_unique<PendingRequest>(std::move(record)));
    return m_records.back()->token;
}

PendingRequest* PendingRequests::find(std::uint32_t token)
{
    if (token == 0) {
        return nullptr;
    }
    auto it =
        std::find_if(m_records.begin(), m_records.end(), [&](const auto& r) { return r->token == token; });
    return it == m_records.end() ? nullptr : it->get();
}

std::optional<PendingRequest> PendingRequests::take(std::uint32_t token)
{
    auto it =
        std::find_if(m_records.begin(), m_records.end(), [&](const auto& r) { return r->token == token; });
    if (token == 0 || it == m_records.end()) {
        return std::nullopt;
    }
    PendingRequest record = std::move(**it);
    m_records.erase(it);
    return record;
}

} // namespace veskar::permissions
