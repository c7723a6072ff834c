#pragma once

#include "core/serial.h"
#include "core/user_id.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veskar::permissions {

// Slows down whoever guesses passwords. After a wrong password, the next one the same user offers
// on the port is heard only once a delay has passed, and the delay doubles with every wrong one in
// a row; a password offered sooner is refused unheard, as a wrong one would be. A right password
// clears the user's record, and so does a quiet hour.
class PasswordGate {
public:
    static constexpr std::uint64_t firstDelayMs = 1000;
    static constexpr std::uint64_t delayMsMax = 300000;
    static constexpr std::uint64_t forgetAfterMs = 3600000;
    // Users with wrong passwords remembered at once; the one quiet longest gives way.
    static constexpr std::size_t usersMax = 256;

    // Whether a password from this user may be compared now.
    bool mayTry(core::Serial port, const core::UserId& user, std::uint64_t nowMs);
    void failed(core::Serial port, const core::UserId& user, std::uint64_t nowMs);
    void succeeded(core::Serial port, const core::UserId& user);

    // How long the user still waits (0: its next password is heard).
    std::uint64_t waitMs(core::Serial port, const core::UserId& user, std::uint64_t nowMs) const;

private:
    struct Record {
        core::Serial port = 0;
        core::UserId user;
        std::uint32_t failures = 0;
        std::uint64_t lastFailureMs = 0;
        std::uint64_t heardAgainMs = 0;
    };
    Record* find(core::Serial port, const core::UserId& user);
    const Record* find(core::Serial port, const core::UserId& user) const;
    void forgetQuiet(std::uint64_t nowMs);

    std::vector<Record> m_records;
};

} // namespace veskar::permissions
