#pragma once

#include "commands/command_line.h"
#include "commands/user_lookup.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::core {
class ChatFeed;
class ChatViews;
class LanTransports;
class Networks;
class Port;
class Presence;
class Room;
struct OwnIdentity;
struct PeerUser;
} // namespace veskar::core

namespace veskar::chat {
class Rooms;
}
namespace veskar::files {
class FileServices;
}
namespace veskar::messaging {
class Messaging;
}
namespace veskar::relay {
class RelayService;
}

namespace veskar::commands {

// Every line typed into a room: chat text, or a "/" command.
class CommandParser {
public:
    // One command of the input line: its word (any case), how it is typed, what it does, and the
    // member that carries it out. The one table both help texts and the parser read.
    struct SlashCommand {
        std::string_view name;
        std::string_view usage;
        std::string_view help;
        void (CommandParser::*run)(core::Room& room, const CommandLine& line, const std::string* localPath);
    };
    static const std::vector<SlashCommand>& slashCommands();
    // Every command with its usage and help, one line each, under a heading.
    static std::string helpText();

    static constexpr std::size_t nickCharsMax = 14;
    static constexpr std::size_t createNameCharsMax = 14;
    static constexpr std::size_t roomNameCharsMax = 15;

    // The rooms of the program the commands drive.
    struct Uses {
        const core::OwnIdentity& own;
        core::Networks& networks;
        core::LanTransports& transports;
        core::ChatFeed& feed;
        core::ChatViews& view;
        core::Presence& presence;
        chat::Rooms& rooms;
        files::FileServices& files;
        messaging::Messaging& messaging;
        relay::RelayService& relay;
    };
    explicit CommandParser(Uses uses) : m_uses(uses) {}

    // The typed line (wire text) and the room it was typed in.
    void handleLine(core::Room& room, std::string_view line);
    // The line as the user typed it (UTF-8). A line with characters the network text cannot
    // carry is not sent, and neither is a file whose name it cannot carry: the answer says why,
    // in UTF-8, for the front end to show. A local path is used as typed.
    std::optional<std::string> handleTypedLine(core::Room& room, std::string_view typed);

private:
    // localPath: the file of "send" as typed, when the line came from the user.
    void handleWireLine(core::Room& room, std::string_view line, const std::string* localPath);
    // A text typed into a prompt as the room's network sends it; nothing, with a notice in the
    // room, when the network cannot carry it.
    std::optional<std::string> wireFromTyped(core::Room& room, std::string_view typed);
    void runCommand(core::Room& room, const CommandLine& line, const std::string* localPath);
    // The commands, each with the room the line was typed in, its words and, for "send", the local
    // path as typed.
    void cmdCreate(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdJoin(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdLeave(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdDegrade(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdTalk(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdAway(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdMe(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdNick(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdWhois(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdChat(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdMsg(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdAlert(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdKick(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdSend(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdGet(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdExec(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdDir(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdPort(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdOvix(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdClear(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdSysinfo(core::Room& room, const CommandLine& line, const std::string* localPath);
    void cmdHelp(core::Room& room, const CommandLine& line, const std::string* localPath);
    void notice(core::Room& room, std::string_view text);
    // The user that word 1 names (and where its arguments start), or nullptr after telling why.
    struct UserArgument {
        core::PeerUser* user = nullptr;
        std::size_t next = 2;
    };
    UserArgument userArgument(core::Room& room, const CommandLine& line);
    // The same without telling anything.
    struct UserPick {
        UserLookup found;
        std::size_t next = 2;
    };
    static UserPick pickUser(const core::Port& port, const CommandLine& line);
    void createOrJoin(core::Port& port, const std::string& name, bool create);
    void openPort(core::Room& room, std::string_view number);
    // "/get NICK" without a path: the path is asked for, as the file dialog would for "/send".
    void askPathToGet(core::Port& port, const core::PeerUser& user);

    Uses m_uses;
};

} // namespace veskar::commands
