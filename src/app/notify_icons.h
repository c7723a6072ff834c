#pragma once

#include <cstdint>
#include <string_view>

namespace veskar::app {

// The program's notification-area icon: its image follows whether chats have unread lines. The
// values are the image resource numbers the front ends key their pictures on.
enum class ProgramIcon : std::uint16_t {
    Normal = 149,
    Unread = 298,
};

// The received-files icon (notification-area identifier 263): absent, partial files only, or
// received files in the downloads folder.
enum class FilesIcon : std::uint16_t {
    None = 0,
    PartialOnly = 265,
    Received = 266,
};

inline constexpr std::uint16_t programIconId = 149;
inline constexpr std::uint16_t filesIconId = 263;
inline constexpr std::string_view filesIconTip = "Veskar files";
// The messages icon, shown while the messages window holds messages.
inline constexpr std::uint16_t messagesIconId = 199;
inline constexpr std::string_view messagesIconTip = "Veskar messages";

constexpr std::string_view programIconTip(ProgramIcon icon)
{
    return icon == ProgramIcon::Unread ? "Veskar (you have unread messages)" : "Veskar";
}

} // namespace veskar::app
