#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace veskar::permissions {

// How a request of one kind is decided; also the two policy bytes of a room.
enum class PrivacyMode : std::uint8_t {
    AllowAll = 0,
    AllowWithPassword = 1,
    QueryMe = 2,
    DoNotAllow = 3,
};

constexpr std::uint8_t code(PrivacyMode mode)
{
    return static_cast<std::uint8_t>(mode);
}

// A mode byte from the configuration or from a peer. A value we do not know fails closed: it
// refuses rather than admits.
constexpr PrivacyMode privacyModeFrom(std::uint8_t value)
{
    return value <= code(PrivacyMode::DoNotAllow) ? static_cast<PrivacyMode>(value) : PrivacyMode::DoNotAllow;
}

// The radio-button caption of each mode, also shown in the Permissions page's list.
constexpr std::string_view privacyModeCaption(PrivacyMode mode)
{
    constexpr std::array<std::string_view, 4> captions{"Allow all users", "Allow with password", "Query me",
                                                       "Do not allow !"};
    return captions[code(mode)];
}

// One privacy setting: a mode and the password that goes with it.
struct PermissionSetting {
    // A request carries its password in a 16-byte field, so no more than this ever matches.
    static constexpr std::size_t passwordCharsMax = 15;

    PrivacyMode mode = PrivacyMode::AllowAll;
    std::string password;

    // The whole byte string, case-sensitive, untrimmed.
    bool matches(std::string_view offered) const { return password == offered; }

    friend bool operator==(const PermissionSetting&, const PermissionSetting&) = default;
};

} // namespace veskar::permissions
