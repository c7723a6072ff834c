#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace veskar::core {

// Position and view state of the main window and of chat windows ("MainWindowOptions",
// "RoomWindowOptions").
struct WindowOptions {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0; // 0: never saved; the window chooses its own size and place
    std::int32_t bottom = 0;
    std::int32_t treeWidth = 130; // member-tree width of the chat panel
    std::uint8_t alwaysOnTop = 0;
    std::uint8_t systemMessagesDocked = 1;
    std::uint8_t dockAnimation = 1;
    std::int32_t dockedPaneHeight = 0; // 0: a third of the view

    bool operator==(const WindowOptions&) const = default;
};

// The User list and Room list windows ("UserListOptions", "RoomListOptions").
struct ListOptions {
    std::int32_t width = 300; // without the caption strip
    std::int32_t height = 250;
    std::uint8_t alwaysOnTop = 0;
    std::uint8_t dropDown = 1; // 1: attached to its button; 0: floating
    std::int32_t floatingX = 0;
    std::int32_t floatingY = 0;

    bool operator==(const ListOptions&) const = default;
};

struct ColorRef {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const ColorRef&) const = default;
};

// Entries 5 to 8 of the chat colour table ("ChatColors").
struct ChatColors {
    ColorRef local{192, 0, 0};    // own lines
    ColorRef external{0, 0, 255}; // "Extern": other users' lines
    ColorRef system{0, 0, 0};
    ColorRef users{0, 0, 255}; // user names, rooms with unread lines

    bool operator==(const ChatColors&) const = default;
};

// The settings in memory, with their defaults. Every room reads them here; the configuration
// store loads and saves them.
struct Settings {
    WindowOptions mainWindowOptions;
    WindowOptions roomWindowOptions;
    ListOptions userListOptions;
    ListOptions roomListOptions;
    ChatColors chatColors;

    // Own identity and user information.
    std::string nickName;
    std::string realName;
    std::string companyName;
    std::string address;
    std::string phoneNumber;
    std::string email;
    std::string webUrl = "http://www.";
    std::string notes;

    // Privacy modes (0 allow all, 1 with password, 2 query me, 3 do not allow) for owned ports,
    // the Ovix port and owned rooms: entering, and the right to talk.
    std::uint8_t portPrivacy = 0;
    std::uint8_t portAuditPrivacy = 0;
    std::uint8_t ovixPrivacy = 0;
    std::uint8_t ovixAuditPrivacy = 0;
    std::uint8_t roomPrivacy = 0;
    std::uint8_t roomAuditPrivacy = 0;
    // Requests that touch this user or machine.
    std::uint8_t chatPrivacy = 2;
    std::uint8_t fileRecvPrivacy = 2;
    std::uint8_t fileSendPrivacy = 2;
    std::uint8_t fileExecPrivacy = 2;
    std::uint8_t fileDirPrivacy = 2;

    // The passwords of those settings, plain in memory only.
    std::string portPassword;
    std::string portAuditPassword;
    std::string ovixPassword;
    std::string ovixAuditPassword;
    std::string roomPassword;
    std::string roomAuditPassword;
    std::string chatPassword;
    std::string fileRecvPassword;
    std::string fileSendPassword;
    std::string fileExecPassword;
    std::string fileDirPassword;

    std::string downloadsDirectory; // the configuration store fills in "$HOME/Veskar files"
    std::string baseDirectory;      // root folder for guests; empty: the whole file system
    bool logChat = false;
    std::string logChatFile; // the configuration store fills in "$HOME/Veskar.log"
    bool showAlerts = true;
    bool showTimeStamp = false;
    std::uint8_t chatBeep = 3; // bit 0: sound on a new chat line; bit 1: only in the background
    bool popupWindow = false;
    std::uint8_t firstExecution = 1;

    // Machine-wide: what this instance offers to others.
    bool acceptOvix = true;
    bool acceptOvixProxy = true;
    bool acceptOvixToLan = true;
    bool delayedMsgServer = false;
    bool internetAccess = false;
    std::string localIp; // empty: detect the LAN address
    // The copy of localIp taken at load: the LAN address in force for this run. A later change of
    // localIp is stored but applies from the next start.
    std::string localIpAtStart;

    // The text encoding each network sends in, by the network's key ("LAN", or an Ovix network's
    // server as it was typed), as iconv names it. A network not named here sends Windows-1252.
    std::map<std::string, std::string> textEncodings;

    bool operator==(const Settings&) const = default;
};

} // namespace veskar::core
