#pragma once

#include <cstdint>

namespace veskar::ui {

// The main window's command numbers: its buttons, menus, accelerators, the notification-area
// menus and the modeless dialogs all send these. A command may arrive with the accelerator flag
// in its high half; both forms act alike.
enum class Command : std::uint16_t {
    About = 16,
    ViewChat = 103,
    Exit = 104,
    ClearChat = 108,
    Configuration = 115,
    CloseMessagesWindow = 135,
    SaveWindowPosition = 145,
    MinimizeChat = 146,
    AlwaysOnTop = 148,
    FirstRun = 156,
    Users = 173,
    Rooms = 174,
    NewMessage = 206,
    Mail = 210,
    PortMenu = 215,
    Ovix = 218,
    OpenPortPrompt = 229,
    PasswordPromptModel = 232,
    RoomRights = 234,
    ConsentAnswer = 241,
    DeleteAllMessages = 247,
    CreateRoomPrompt = 257,
    SelectNetwork = 520,
    Help = 57670,
};

constexpr Command commandOf(std::uint32_t message)
{
    return static_cast<Command>(message & 0xFFFFu);
}

} // namespace veskar::ui
