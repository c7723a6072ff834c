#include "commands/command_parser.h"

#include <charconv>

#include "app/app_core.h"
#include "core/lan_transport.h"
#include "core/wire_text.h"
#include "permissions/request_sender.h"

namespace veskar::commands {

namespace {

bool sameWord(std::string_view a, std::string_view b)
{
    return core::sameName(a, b);
}

}  // namespace

void CommandParser::notice(core::Room& room, std::string_view text)
{
    m_app.notice(room, text);
}

void CommandParser::notAvailable(core::Room& room)
{
    notice(room, "This command is not available in this version");
}

core::PeerUser* CommandParser::userByNick(core::Room& room, const std::string& nick)
{
    core::PeerUser* user = nick.empty() ? nullptr : room.port().findUserByNick(nick);
    if (!user) {
        notice(room, "Unknown user name");
    }
    return user;
}

void CommandParser::handleLine(core::Room& room, std::string_view line)
{
    core::Port& port = room.port();
    if (!port.link() || !port.link()->active()) {
        notice(room, "You are not connected!");
        return;
    }
    if (line.empty() || line.front() != '/') {
        if (actions.sayText) {
            actions.sayText(room, line);
        } else {
            notAvailable(room);
        }
        return;
    }
    const CommandLine words(line.substr(1));
    if (words.word(0).empty()) {
        notice(room, "Unrecognized command");
        return;
    }
    runCommand(room, words);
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
        if (actions.createRoom) {
            actions.createRoom(port, name);
        } else {
            notAvailable(main);
        }
        return;
    }
    if (actions.joinRoom) {
        actions.joinRoom(port, name.substr(0, roomNameCharsMax));
    } else {
        notAvailable(main);
    }
}

void CommandParser::openPort(core::Room& room, std::string_view text)
{
    int number = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc{} || end != text.data() + text.size() || !core::Network::isUserPortNumber(number)) {
        m_app.frontend().messageBox(core::Network::invalidPortText);
        return;
    }
    m_app.presence().openPort(room.port().network(), number);
}

void CommandParser::sysinfo(core::Room& room)
{
    const core::OwnIdentity& own = m_app.own();
    notice(room, "<SysInfo> Current IP for LAN : " + own.currentLanAddress);
    notice(room, "<SysInfo> Broadcast IP for LAN : " + own.broadcastAddress);
    std::string ports;
    for (const auto& transport : m_app.transports().openTransports()) {
        ports += (ports.empty() ? "" : ",") + std::to_string(transport->number());
    }
    notice(room, "<SysInfo> LAN open ports : " + ports);
    const std::size_t relay = actions.relayConnections ? actions.relayConnections() : 0;
    notice(room, "<SysInfo> Connected Ovix users : " + std::to_string(relay));
    const std::size_t stored = actions.storedMessages ? actions.storedMessages(room.port()) : 0;
    notice(room, "<SysInfo> Delayed messages in this port : " + std::to_string(stored));
}

void CommandParser::runCommand(core::Room& room, const CommandLine& line)
{
    const std::string& command = line.word(0);
    const std::string& first = line.word(1);
    core::Port& port = room.port();
    // Each guarded call: the operation is installed, or the user is told it is missing.
    auto run = [&](const auto& action, auto&&... args) {
        if (action) {
            action(std::forward<decltype(args)>(args)...);
        } else {
            notAvailable(room);
        }
    };

    if (sameWord(command, "create")) {
        if (first.empty()) {
            const core::Serial network = port.network().serial();
            const core::Serial portSerial = port.serial();
            m_app.frontend().promptText(
                "Enter room name to create in " + permissions::roomDescription(port.mainRoom()),
                [this, network, portSerial](std::string name) {
                    if (core::Port* still = m_app.findPort(network, portSerial); still && !name.empty()) {
                        createOrJoin(*still, name, false);
                    }
                });
            return;
        }
        if (first.size() > createNameCharsMax) {
            notice(room, "Room name is too long");
            return;
        }
        createOrJoin(port, first, true);
    } else if (sameWord(command, "join")) {
        if (first.empty()) {
            notice(room, "Parameter required");
            return;
        }
        createOrJoin(port, first, false);
    } else if (sameWord(command, "leave")) {
        const std::string reason = line.restFrom(1);
        if (room.isMain()) {
            m_app.presence().closePort(port, false, reason);
        } else {
            run(actions.leaveRoom, room, reason);
        }
    } else if (sameWord(command, "degrade")) {
        run(actions.degrade, room);
    } else if (sameWord(command, "talk")) {
        if (room.myTalk) {
            notice(room, "You already have permissions to chat in this room");
            return;
        }
        run(actions.talk, room, first);
    } else if (sameWord(command, "away")) {
        m_app.presence().toggleAway();
    } else if (sameWord(command, "me")) {
        const std::string text = line.restFrom(1);
        if (text.empty()) {
            notice(room, "Parameter required");
            return;
        }
        run(actions.action, room, text);
    } else if (sameWord(command, "nick")) {
        if (first.empty()) {
            notice(room, "Parameter required");
        } else if (first.size() > nickCharsMax) {
            notice(room, "Nick name is too long");
        } else {
            m_app.presence().changeNick(first);
        }
    } else if (sameWord(command, "whois")) {
        if (core::PeerUser* user = userByNick(room, first)) {
            m_app.presence().requestWhois(port, *user);
        }
    } else if (sameWord(command, "chat")) {
        if (first.empty()) {
            notice(room, "Parameter required");
            return;
        }
        core::PeerUser* user = userByNick(room, first);
        if (!user) {
            return;
        }
        if (user == port.me) {
            notice(room, "Impossible to chat with yourself");
            return;
        }
        run(actions.privateChat, port, *user, line.word(2));
    } else if (sameWord(command, "msg")) {
        if (first.empty()) {
            run(actions.message, room, nullptr, std::string_view{});
            return;
        }
        if (core::PeerUser* user = userByNick(room, first)) {
            const std::string text = line.restFrom(2);
            run(actions.message, room, user, std::string_view(text));
        }
    } else if (sameWord(command, "alert")) {
        if (first.empty()) {
            notice(room, "Parameter required");
            return;
        }
        if (core::PeerUser* user = userByNick(room, first)) {
            const std::string text = line.restFrom(2);
            run(actions.alert, room, *user, std::string_view(text));
        }
    } else if (sameWord(command, "kick")) {
        if (core::PeerUser* user = userByNick(room, first)) {
            run(actions.kick, room, *user, line.restFrom(2));
        }
    } else if (sameWord(command, "send")) {
        if (core::PeerUser* user = userByNick(room, first)) {
            run(actions.sendFile, room, *user, line.word(2), line.word(3));
        }
    } else if (sameWord(command, "get")) {
        if (core::PeerUser* user = userByNick(room, first); user && !line.word(2).empty()) {
            run(actions.getFile, room, *user, line.word(2), line.word(3));
        }
    } else if (sameWord(command, "exec")) {
        if (core::PeerUser* user = userByNick(room, first); user && !line.word(2).empty()) {
            run(actions.execute, room, *user, line.word(2), line.restFrom(3));
        }
    } else if (sameWord(command, "dir")) {
        if (core::PeerUser* user = userByNick(room, first)) {
            run(actions.listFolder, room, *user, line.word(2));
        }
    } else if (sameWord(command, "port")) {
        if (first.empty()) {
            const core::Serial roomSerial = room.serial();
            const core::Serial portSerial = port.serial();
            const core::Serial network = port.network().serial();
            m_app.frontend().promptText("Enter port number to open", [this, network, portSerial, roomSerial](std::string text) {
                if (core::Room* still = m_app.findRoom(network, portSerial, roomSerial)) {
                    openPort(*still, text);
                }
            });
            return;
        }
        openPort(room, first);
    } else if (sameWord(command, "ovix")) {
        const OvixArgument argument = parseOvixArgument(first);
        if (argument.server.empty()) {
            run(actions.ovixDialog);
        } else {
            run(actions.ovixConnect, argument);
        }
    } else if (sameWord(command, "clear")) {
        run(actions.clearView, room);
    } else if (sameWord(command, "sysinfo")) {
        sysinfo(room);
    } else {
        notice(room, "Unrecognized command");
    }
}

}  // namespace veskar::commands
