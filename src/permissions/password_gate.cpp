/*
 * Keeps one record of wrong passwords per pair of port and user and works out from it how long
 * that user must wait. A caller asks mayTry before comparing a password, then reports the outcome
 * with failed or succeeded; asking changes nothing. Times are passed in by the caller and must
 * come from one clock that does not run backwards, as the differences are unsigned.
 */
#include "permissions/password_gate.h"

#include <algorithm>

namespace veskar::permissions {

PasswordGate::Record* PasswordGate::find(core::Serial port, const core::UserId& user)
{
    auto it = std::find_if(m_records.begin(), m_records.end(),
                           [&](const Record& r) { return r.port == port && r.user == user; });
    return it == m_records.end() ? nullptr : &*it;
}

const PasswordGate::Record* PasswordGate::find(core::Serial port, const core::UserId& user) const
{
    return const_cast<PasswordGate*>(this)->find(port, user);
}

void PasswordGate::forgetQuiet(std::uint64_t nowMs)
{
    std::erase_if(m_records, [&](const Record& r) { return nowMs - r.lastFailureMs >= forgetAfterMs; });
}

std::uint64_t PasswordGate::waitMs(core::Serial port, const core::UserId& user, std::uint64_t nowMs) const
{
    const Record* record = find(port, user);
    // A record past its quiet hour may still be in the list, since it is removed only in failed,
    // so it is treated here as absent.
    if (!record || nowMs - record->lastFailureMs >= forgetAfterMs || nowMs >= record->heardAgainMs) {
        return 0;
    }
    return record->heardAgainMs - nowMs;
}

bool PasswordGate::mayTry(core::Serial port, const core::UserId& user, std::uint64_t nowMs)
{
    return waitMs(port, user, nowMs) == 0;
}

void PasswordGate::failed(core::Serial port, const core::UserId& user, std::uint64_t nowMs)
{
    // Old records go first: the user's own then starts again from one failure, and erasing later
    // would invalidate the pointer from find.
    forgetQuiet(nowMs);
    Record* record = find(port, user);
    if (!record) {
        if (m_records.size() >= usersMax) {
            m_records.erase(
                std::min_element(m_records.begin(), m_records.end(), [](const Record& a, const Record& b) {
                    return a.lastFailureMs < b.lastFailureMs;
                }));
        }
        m_records.push_back(Record{port, user, 0, nowMs, nowMs});
        record = &m_records.back();
    }
    ++record->failures;
    record->lastFailureMs = nowMs;
    std::uint64_t delay = firstDelayMs;
    // Failures 1, 2 and 3 give 1000, 2000 and 4000 ms. The ninth gives 256000, and the tenth
    // reaches 512000, which is cut to 300000. Stopping at the limit also keeps the doubling from
    // overflowing after a long run of failures.
    for (std::uint32_t i = 1; i < record->failures && delay < delayMsMax; ++i) {
        delay *= 2;
    }
    record->heardAgainMs = nowMs + std::min(delay, delayMsMax);
}

void PasswordGate::succeeded(core::Serial port, const core::UserId& user)
{
    std::erase_if(m_records, [&](const Record& r) { return r.port == port && r.user == user; });
}

} // namespace veskar::permissions
