#pragma once

#include "core/settings.h"
#include "platform/text_encoding.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::app {

// The settings the setup sheet edits, by the names they are stored under, as text: what a front
// end without the sheet lists and changes. The checks are the sheet's own: its edits' lengths, a
// privacy mode from the permission table, the guest root a full path.
class SettingValues {
public:
    // The sheet's edits: the nick, the other user information, the two texts of several lines.
    static constexpr std::size_t nickCharsMax = 15;
    static constexpr std::size_t userTextCharsMax = 50;
    static constexpr std::size_t longUserTextCharsMax = 100;
    static constexpr std::size_t passwordCharsMax = 15;
    // Folders and the log file: what the configuration store reads back.
    static constexpr std::size_t pathCharsMax = 499;
    static constexpr std::uint8_t chatBeepMax = 3;
    static constexpr std::uint8_t privacyModeMax = 3;
    // What the guests' root folder takes.
    static constexpr std::string_view guestRootRule = "a full path, such as /home/ann/Shared, or nothing";

    // What a change needs besides being stored.
    enum class Effect {
        None,
        NickChanged,      // derive the nick in force and announce it everywhere
        LogChanged,       // close the chat log and open it again
        DownloadsChanged, // look at the received-files folder again
        NextStart,        // acts from the next start only: the sheet's restart notice
    };

    struct Entry {
        std::string name;
        std::string value; // passwords show as "set" or "unset" only
    };

    struct Change {
        bool ok = false;
        std::string error; // why the value was refused
        Effect effect = Effect::None;
        std::string name; // the setting's stored name, as the table spells it
        // Taken, but the settings could not be written: why (empty when saved).
        std::string notSaved;
    };

    // Every setting in the order of the configuration store's tables.
    static std::vector<Entry> list(const core::Settings& settings);
    // Checks the text (UTF-8, as typed) and, when it passes, stores it into settings. A setting
    // name is found without regard to case. What travels to peers (the user information, the
    // passwords) is measured as encoding sends it; paths are measured in their own bytes.
    static Change set(core::Settings& settings, std::string_view name, std::string_view text,
                      const platform::TextEncoding& encoding = platform::TextEncoding::windows1252());
    // The values read from the hives that the sheet would refuse (a privacy mode or sound setting
    // out of range, a relative guest root, an address that is none) are put back: to the default,
    // and an unknown privacy mode to "Do not allow !" as it was taken anyway. One sentence each
    // says what was refused and what is in force.
    static std::vector<std::string> refuseStored(core::Settings& settings, const core::Settings& defaults);
};

} // namespace veskar::app
