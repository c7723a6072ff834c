#pragma once

#include "app/setting_values.h"
#include "core/settings.h"
#include "permissions/permissions_page_model.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veskar::app {

class ConfigStore;
class Program;

// "Veskar setup" without its widgets: four pages of working copies taken when the sheet opens.
// "O&k" applies every page that was shown, in page order, then saves all settings; "&Cancel"
// applies nothing; "&Save ports for next startup" writes the open ports at once.
class SetupSheetModel {
public:
    static constexpr std::string_view caption = "Veskar setup";
    static constexpr std::string_view okCaption = "O&k";
    static constexpr std::string_view cancelCaption = "&Cancel";
    static constexpr std::string_view helpCaption = "&Help";

    enum class Page : std::size_t { General = 0, Permissions = 1, UserInfo = 2, Advanced = 3 };
    static constexpr std::size_t pageCount = 4;
    static constexpr std::array<std::string_view, pageCount> pageCaptions = {
        "General setup", permissions::PermissionsPageModel::caption, "User information", "Advanced"};

    // The edits' limits, in bytes: what travels as the LAN sends it, a path in UTF-8.
    static constexpr std::size_t nickCharsMax = SettingValues::nickCharsMax;
    static constexpr std::size_t userTextCharsMax = SettingValues::userTextCharsMax;
    static constexpr std::size_t longUserTextCharsMax = SettingValues::longUserTextCharsMax;
    static constexpr std::size_t pathCharsMax = SettingValues::pathCharsMax;
    static constexpr std::size_t addressCharsMax = 15; // a dotted IPv4 address

    // The argument the program takes to start with its window hidden (the log-on start).
    static constexpr std::string_view startHiddenArgument = "/HIDE";

    // "General setup".
    struct General {
        core::ChatColors colors;
        bool showTimeStamp = false;
        bool popupWindow = false;
        bool soundOnLine = false;      // "ChatBeep" bit 0
        bool onlyInBackground = false; // "ChatBeep" bit 1, kept while bit 0 is off
        bool showAlerts = false;
        bool logChat = false;
        std::string logChatFile;
    };
    // "User information", as the user typed it (UTF-8).
    struct UserInfo {
        std::string nick;
        std::string realName;
        std::string company;
        std::string webUrl;
        std::string email;
        std::string phone;
        std::string address;
        std::string notes;
    };
    // "Advanced".
    struct Advanced {
        bool startAtLogOn = false;
        bool acceptOvix = false;
        bool acceptOvixToLan = false;
        bool acceptOvixProxy = false;
        bool internetAccess = false;
        bool delayedMsgServer = false;
        std::string downloadsDirectory;
        std::string baseDirectory;
        std::string localIp;
        // The LAN's text encoding (an Ovix network's is in its own menu).
        std::string lanEncoding;
    };

    // Whether this machine serves Ovix (listens on its TCP port for other networks) with these
    // settings, said in a sentence for the sheet and the console's start-up lines.
    static bool servesOvix(bool acceptOvix, bool acceptOvixProxy) { return acceptOvix || acceptOvixProxy; }
    static std::string ovixServiceText(bool acceptOvix, bool acceptOvixProxy, bool acceptOvixToLan,
                                       std::uint16_t tcpPort);

    struct Uses {
        Program& program;
        ConfigStore& store;
        // The running program's own file: the log-on start runs it as it is.
        std::string programPath;
        // The chat colours changed: every window paints again with them.
        std::function<void()> colorsChanged;
    };

    SetupSheetModel(Uses uses, Page start);

    Page page() const { return m_page; }
    void showPage(Page page);
    bool visited(Page page) const { return m_visited[static_cast<std::size_t>(page)]; }

    General& general() { return m_general; }
    permissions::PermissionsPageModel& permissions() { return m_permissions; }
    UserInfo& user() { return m_user; }
    Advanced& advanced() { return m_advanced; }
    // "Only if room is in background" can be changed only while the sound is on.
    bool onlyInBackgroundEnabled() const { return m_general.soundOnLine; }

    // "&Save ports for next startup": the networks and ports open now, written at once. Returns
    // what was saved, for the sheet to show ("Saved for next startup: LAN ports 00, 05.").
    std::string saveOpenPorts();
    // "O&k": every shown page applies and the settings are saved. A value that cannot be kept
    // applies nothing: its page is shown and the refusal says why, for a message box.
    struct Outcome {
        bool applied = false;
        std::string refusal;
    };
    Outcome confirm();

    // The log-on command: the program as it is, then the start-hidden argument.
    std::string startCommand() const;

private:
    // Checks the shown pages' texts into next; the page and message of the first refusal.
    struct Refusal {
        Page page;
        std::string message;
    };
    std::optional<Refusal> collect(core::Settings& next) const;

    Uses m_uses;
    Page m_page;
    std::array<bool, pageCount> m_visited{};
    General m_general;
    permissions::PermissionsPageModel m_permissions;
    UserInfo m_user;
    Advanced m_advanced;
    bool m_startFound = false;
};

} // namespace veskar::app
