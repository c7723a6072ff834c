#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "commands/command_line.h"

namespace veskar::app {
class AppCore;
}

namespace veskar::core {
class Port;
class Room;
struct PeerUser;
}  // namespace veskar::core

namespace veskar::commands {

// The operations commands drive that belong to other rooms of the program; each room fills in
// its own. A command whose operation is not installed tells the user so.
struct CommandActions {
    // Rooms and chat.
    std::function<void(core::Port&, const std::string& name)> createRoom;
    std::function<void(core::Port&, const std::string& name)> joinRoom;  // joins, or creates
    std::function<void(core::Room&, const std::string& reason)> leaveRoom;
    std::function<void(core::Room&)> degrade;
    std::function<void(core::Room&, const std::string& password)> talk;
    std::function<void(core::Room&, std::string_view text)> sayText;
    std::function<void(core::Room&, std::string_view text)> action;
    std::function<void(core::Port&, core::PeerUser&, const std::string& password)> privateChat;
    std::function<void(core::Room&, core::PeerUser&, const std::string& reason)> kick;
    // Messages and alerts; a null user opens the compose window.
    std::function<void(core::Room&, core::PeerUser*, std::string_view text)> message;
    std::function<void(core::Room&, core::PeerUser&, std::string_view text)> alert;
    // Files.
    std::function<void(core::Room&, core::PeerUser&, const std::string& path, const std::string& password)> sendFile;
    std::function<void(core::Room&, core::PeerUser&, const std::string& path, const std::string& password)> getFile;
    std::function<void(core::Room&, core::PeerUser&, const std::string& file, const std::string& parameters)> execute;
    std::function<void(core::Room&, core::PeerUser&, const std::string& folder)> listFolder;
    // Ovix: connect with an argument, or open the connection dialog.
    std::function<void(const OvixArgument&)> ovixConnect;
    std::function<void()> ovixDialog;
    // The room's chat view.
    std::function<void(core::Room&)> clearView;
    // Counts shown by "sysinfo".
    std::function<std::size_t()> relayConnections;
    std::function<std::size_t(core::Port&)> storedMessages;
};

// Every line typed into a room: chat text, or a "/" command.
class CommandParser {
public:
    static constexpr std::size_t nickCharsMax = 14;
    static constexpr std::size_t createNameCharsMax = 14;
    static constexpr std::size_t roomNameCharsMax = 15;

    explicit CommandParser(app::AppCore& app) : m_app(app) {}

    CommandActions actions;

    // The typed line (wire text) and the room it was typed in.
    void handleLine(core::Room& room, std::string_view line);

private:
    void runCommand(core::Room& room, const CommandLine& line);
    void notice(core::Room& room, std::string_view text);
    void notAvailable(core::Room& room);
    core::PeerUser* userByNick(core::Room& room, const std::string& nick);
    void createOrJoin(core::Port& port, const std::string& name, bool create);
    void openPort(core::Room& room, std::string_view number);
    void sysinfo(core::Room& room);

    app::AppCore& m_app;
};

}  // namespace veskar::commands
