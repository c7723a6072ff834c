#include "chat/rooms.h"
#include "commands/command_parser.h"
#include "core/chat_feed.h"
#include "core/chat_views.h"
#include "core/lan_transport.h"
#include "core/lan_transports.h"
#include "core/networks.h"
#include "core/own_identity.h"
#include "core/presence.h"
#include "core/wire_text.h"
#include "files/file_services.h"
#include "files/local_names.h"
#include "messaging/messaging.h"
#include "relay/ovix_argument.h"
#include "relay/relay_service.h"

#include <charconv>

namespace veskar::commands {

const std::vector<CommandParser::SlashCommand>& CommandParser::slashCommands()
{
    static const std::vector<SlashCommand> table = {
        {"create", "/create [NAME]", "create a room (asks for the name when none is given)",
         &CommandParser::cmdCreate},
        {"join", "/join NAME", "join a room, or create it when the port has none of that name",
         &CommandParser::cmdJoin},
        {"leave", "/leave [REASON]", "leave the room; in a main room, close the port",
         &CommandParser::cmdLeave},
        {"degrade", "/degrade", "give up your rights in the room", &CommandParser::cmdDegrade},
        {"talk", "/talk [PASSWORD]", "ask for the right to talk in the room", &CommandParser::cmdTalk},
        {"away", "/away", "switch the away state", &CommandParser::cmdAway},
        {"me", "/me TEXT", "an action line", &CommandParser::cmdMe},
        {"nick", "/nick NICK", "change your nick (kept for the next start)", &CommandParser::cmdNick},
        {"whois", "/whois NICK", "ask a user for its information", &CommandParser::cmdWhois},
        {"chat", "/chat NICK [PASSWORD]", "open a private chat", &CommandParser::cmdChat},
        {"msg", "/msg [NICK [TEXT]]", "send an instant message (without a text: a new draft)",
         &CommandParser::cmdMsg},
        {"alert", "/alert NICK [TEXT]", "send an alert", &CommandParser::cmdAlert},
        {"kick", "/kick NICK [REASON]", "remove a user from the room", &CommandParser::cmdKick},
        {"send", "/send NICK [PATH [PASSWORD]]", "offer a file (asks for the path when none is given)",
         &CommandParser::cmdSend},
        {"get", "/get NICK [PATH [PASSWORD]]", "fetch a file (asks for the path when none is given)",
         &CommandParser::cmdGet},
        {"exec", "/exec NICK FILE [PARAMETERS]", "ask the user's machine to run a file",
         &CommandParser::cmdExec},
        {"dir", "/dir NICK [FOLDER]", "list a folder of the user", &CommandParser::cmdDir},
        {"port", "/port [N]", "open port N of the room's network (asks when no number is given)",
         &CommandParser::cmdPort},
        {"ovix", "/ovix [SERVER[#PROXY][:PORTS]]", "join an Ovix network (asks when no server is given)",
         &CommandParser::cmdOvix},
        {"clear", "/clear", "empty the room's chat text", &CommandParser::cmdClear},
        {"sysinfo", "/sysinfo", "addresses, open ports, Ovix users and stored messages",
         &CommandParser::cmdSysinfo},
        {"help", "/help", "this list", &CommandParser::cmdHelp},
    };
    return table;
}

void CommandParser::createOrJoin(core::Port& port, const std::string& name, bool create)
{
    core::Room& main = port.mainRoom();
    if (create) {
        if (name.size() > createNameCharsMax) {
            notice(main, "Room name is too long");
            return;
        }
        if (port.findRoomByName(name)) {
            notice(main, "There is another room with this name. Use JOIN command");
            return;
        }
        m_uses.rooms.createRoom(port, &main, name);
        return;
    }
    m_uses.rooms.joinRoomByName(port, &main,
                                std::string(port.network().encoding().cut(name, roomNameCharsMax)));
}

void CommandParser::openPort(core::Room& room, std::string_view text)
{
    int number = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || end != text.data() + text.size() ||
        !core::Network::isUserPortNumber(number)) {
        m_uses.view.messageBox(core::Network::invalidPortText);
        return;
    }
    m_uses.presence.openPort(room.port().network(), number);
}

void CommandParser::askPathToGet(core::Port& port, const core::PeerUser& user)
{
    // The user may leave while the question waits: it is found again by its nick.
    const core::Serial network = port.network().serial();
    const core::Serial portSerial = port.serial();
    const std::string nick = user.nick;
    m_uses.view.promptText(port.network().encoding().toUtf8("Enter the path of the file to get from " + nick),
                           [this, network, portSerial, nick](std::string typed) {
                               core::Port* still = m_uses.networks.findPort(network, portSerial);
                               core::PeerUser* user = still ? still->findUserByNick(nick) : nullptr;
                               if (user && !typed.empty()) {
                                   if (auto path = wireFromTyped(still->mainRoom(), typed)) {
                                       m_uses.files.requestFile(*user, *path, {});
                                   }
                               }
                           });
}

void CommandParser::cmdCreate(core::Room& room, const CommandLine& line, const std::string*)
{
    const std::string& name = line.word(1);
    core::Port& port = room.port();
    if (name.empty()) {
        const core::Serial network = port.network().serial();
        const core::Serial portSerial = port.serial();
        m_uses.view.promptText(port.network().encoding().toUtf8("Enter room name to create in " +
                                                                core::roomDescription(port.mainRoom())),
                               [this, network, portSerial](std::string typed) {
                                   core::Port* still = m_uses.networks.findPort(network, portSerial);
                                   if (!still || typed.empty()) {
                                       return;
                                   }
                                   if (auto name = wireFromTyped(still->mainRoom(), typed)) {
                                       createOrJoin(*still, *name, false);
                                   }
                               });
        return;
    }
    if (name.size() > createNameCharsMax) {
        notice(room, "Room name is too long");
        return;
    }
    createOrJoin(port, name, true);
}

void CommandParser::cmdJoin(core::Room& room, const CommandLine& line, const std::string*)
{
    if (line.word(1).empty()) {
        notice(room, "Parameter required");
        return;
    }
    createOrJoin(room.port(), line.word(1), false);
}

void CommandParser::cmdLeave(core::Room& room, const CommandLine& line, const std::string*)
{
    const std::string reason = line.restFrom(1);
    if (room.isMain()) {
        m_uses.presence.closePort(room.port(), false, reason);
    } else {
        m_uses.rooms.leaveRoom(room, reason);
    }
}

void CommandParser::cmdDegrade(core::Room& room, const CommandLine&, const std::string*)
{
    m_uses.rooms.degrade(room);
}

void CommandParser::cmdTalk(core::Room& room, const CommandLine& line, const std::string*)
{
    if (room.myTalk) {
        notice(room, "You already have permissions to chat in this room");
        return;
    }
    m_uses.rooms.requestTalk(room, line.word(1));
}

void CommandParser::cmdAway(core::Room&, const CommandLine&, const std::string*)
{
    m_uses.presence.toggleAway();
}

void CommandParser::cmdMe(core::Room& room, const CommandLine& line, const std::string*)
{
    const std::string text = line.restFrom(1);
    if (text.empty()) {
        notice(room, "Parameter required");
        return;
    }
    m_uses.rooms.sayAction(room, text);
}

void CommandParser::cmdNick(core::Room& room, const CommandLine& line, const std::string*)
{
    const std::string& nick = line.word(1);
    if (nick.empty()) {
        notice(room, "Parameter required");
    } else if (nick.size() > nickCharsMax) {
        notice(room, "Nick name is too long");
    } else {
        m_uses.presence.changeNick(room.port().network().encoding().toUtf8(nick));
    }
}

void CommandParser::cmdWhois(core::Room& room, const CommandLine& line, const std::string*)
{
    if (auto [user, next] = userArgument(room, line); user) {
        m_uses.presence.requestWhois(room.port(), *user);
    }
}

void CommandParser::cmdChat(core::Room& room, const CommandLine& line, const std::string*)
{
    if (line.word(1).empty()) {
        notice(room, "Parameter required");
        return;
    }
    auto [user, next] = userArgument(room, line);
    if (!user) {
        return;
    }
    if (user == room.port().me) {
        notice(room, "Impossible to chat with yourself");
        return;
    }
    m_uses.rooms.openPrivateChat(room.port(), *user, line.word(next));
}

void CommandParser::cmdMsg(core::Room& room, const CommandLine& line, const std::string*)
{
    if (line.word(1).empty()) {
        m_uses.messaging.composeTo(&room.port(), nullptr);
        return;
    }
    if (auto [user, next] = userArgument(room, line); user) {
        m_uses.rooms.sendInstantMessage(room, *user, line.restFrom(next));
    }
}

void CommandParser::cmdAlert(core::Room& room, const CommandLine& line, const std::string*)
{
    if (line.word(1).empty()) {
        notice(room, "Parameter required");
        return;
    }
    if (auto [user, next] = userArgument(room, line); user) {
        m_uses.messaging.sendAlert(room.port(), *user, room, line.restFrom(next));
    }
}

void CommandParser::cmdKick(core::Room& room, const CommandLine& line, const std::string*)
{
    if (auto [user, next] = userArgument(room, line); user) {
        m_uses.rooms.kick(room, *user, line.restFrom(next));
    }
}

void CommandParser::cmdSend(core::Room& room, const CommandLine& line, const std::string* localPath)
{
    if (auto [user, next] = userArgument(room, line); user) {
        const std::string& path = line.word(next);
        std::optional<std::string> local;
        if (localPath) {
            local = *localPath;
        } else if (!path.empty()) {
            local = files::toLocal(room.port().network().encoding(), path);
        }
        m_uses.files.offerFile(*user, std::move(local), line.word(next + 1), &room);
    }
}

void CommandParser::cmdGet(core::Room& room, const CommandLine& line, const std::string*)
{
    if (auto [user, next] = userArgument(room, line); user && line.word(next).empty()) {
        askPathToGet(room.port(), *user);
    } else if (user) {
        m_uses.files.requestFile(*user, line.word(next), line.word(next + 1));
    }
}

void CommandParser::cmdExec(core::Room& room, const CommandLine& line, const std::string*)
{
    if (auto [user, next] = userArgument(room, line); user && !line.word(next).empty()) {
        m_uses.files.executeRemote(*user, line.word(next), line.restFrom(next + 1), {});
    }
}

void CommandParser::cmdDir(core::Room& room, const CommandLine& line, const std::string*)
{
    if (auto [user, next] = userArgument(room, line); user) {
        // The first listing asks the owner; while its window is open, the grant holds.
        m_uses.files.browseFolder(*user, line.word(next), !m_uses.files.remoteFolderOf(*user));
    }
}

void CommandParser::cmdPort(core::Room& room, const CommandLine& line, const std::string*)
{
    if (!line.word(1).empty()) {
        openPort(room, line.word(1));
        return;
    }
    const core::Serial roomSerial = room.serial();
    const core::Serial portSerial = room.port().serial();
    const core::Serial network = room.port().network().serial();
    m_uses.view.promptText(
        "Enter port number to open", [this, network, portSerial, roomSerial](std::string text) {
            if (core::Room* still = m_uses.networks.findRoom(network, portSerial, roomSerial)) {
                openPort(*still, text);
            }
        });
}

void CommandParser::cmdOvix(core::Room&, const CommandLine& line, const std::string*)
{
    const relay::OvixArgument argument = relay::parseOvixArgument(line.word(1));
    if (argument.server.empty()) {
        m_uses.relay.openDialog();
    } else {
        m_uses.relay.connect(argument.server, argument.proxy, argument.ports);
    }
}

void CommandParser::cmdClear(core::Room& room, const CommandLine&, const std::string*)
{
    m_uses.view.clearLines(room);
}

void CommandParser::cmdSysinfo(core::Room& room, const CommandLine&, const std::string*)
{
    const core::OwnIdentity& own = m_uses.own;
    notice(room, "<SysInfo> Current IP for LAN : " + own.currentLanAddress);
    notice(room, "<SysInfo> Broadcast IP for LAN : " + own.broadcastAddress);
    std::string ports;
    for (const auto& transport : m_uses.transports.openTransports()) {
        ports += (ports.empty() ? "" : ",") + std::to_string(transport->number());
    }
    notice(room, "<SysInfo> LAN open ports : " + ports);
    const std::size_t relay = m_uses.relay.connectionCount();
    notice(room, "<SysInfo> Connected Ovix users : " + std::to_string(relay));
    const std::size_t stored = m_uses.messaging.storedCount(room.port());
    notice(room, "<SysInfo> Delayed messages in this port : " + std::to_string(stored));
}

void CommandParser::cmdHelp(core::Room& room, const CommandLine&, const std::string*)
{
    // Each line of the list as a line of the room, where the user typed the question.
    const std::string text = helpText();
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        notice(room, std::string_view(text).substr(start, end - start));
        start = end + 1;
    }
}

} // namespace veskar::commands
