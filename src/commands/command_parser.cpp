#include "commands/command_parser.h"

#include "chat/rooms.h"
#include "commands/user_lookup.h"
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
#include "permissions/request_sender.h"
#include "platform/code_page.h"
#include "relay/ovix_argument.h"
#include "relay/relay_service.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace veskar::commands {

namespace {

bool sameWord(std::string_view a, std::string_view b)
{
    return core::sameName(a, b);
}

std::string join(const std::vector<std::string>& characters)
{
    std::string text;
    for (const std::string& character : characters) {
        text += (text.empty() ? "" : " ") + character;
    }
    return text;
}

std::string uncarriedText(const platform::CodePage& page, const std::vector<std::string>& missing)
{
    return "The network text (" + page.name() + ") cannot carry " + join(missing) + ". Nothing was sent.";
}

} // namespace

void CommandParser::notice(core::Room& room, std::string_view text)
{
    m_uses.feed.systemNotice(room, text);
}

void CommandParser::notAvailable(core::Room& room)
{
    notice(room, "This command is not available in this version");
}

CommandParser::UserPick CommandParser::pickUser(const core::Port& port, const CommandLine& line)
{
    const std::string& typed = line.word(1);
    UserLookup found = lookUpUser(port, typed);
    // A shared nick may be followed by its computer in parentheses, as the display name shows it:
    // the arguments after the name then start one word later.
    const std::string& next = line.word(2);
    if (found.ambiguous() && next.size() > 2 && next.front() == '(' && next.back() == ')') {
        if (UserLookup picked = lookUpUser(port, typed + " " + next); picked.user) {
            return {std::move(picked), 3};
        }
    }
    return {std::move(found), 2};
}

CommandParser::UserArgument CommandParser::userArgument(core::Room& room, const CommandLine& line)
{
    const UserPick pick = pickUser(room.port(), line);
    if (pick.found.ambiguous()) {
        notice(room, ambiguousUserText(line.word(1), pick.found.candidates));
    } else if (!pick.found.user) {
        notice(room, "Unknown user name");
    }
    return {pick.found.user, pick.next};
}

void CommandParser::handleLine(core::Room& room, std::string_view line)
{
    handleWireLine(room, line, nullptr);
}

std::optional<std::string> CommandParser::handleTypedLine(core::Room& room, std::string_view typed)
{
    const platform::CodePage& page = platform::CodePage::windows1252();
    const std::string wire = page.fromUtf8(typed);
    const core::Port& port = room.port();
    const bool active = port.link() && port.link()->active();
    if (!active || typed.empty() || typed.front() != '/') {
        if (const auto missing = page.missingCharacters(typed); active && !missing.empty()) {
            return uncarriedText(page, missing);
        }
        handleWireLine(room, wire, nullptr);
        return std::nullopt;
    }
    // The file that "send" offers is a path of this machine: it is taken as typed, never through
    // the network's code page. Only its name travels.
    const CommandLine local(typed.substr(1));
    const CommandLine words(std::string_view(wire).substr(1));
    std::optional<std::size_t> pathWord;
    if (sameWord(words.word(0), "send") && !words.word(1).empty()) {
        pathWord = pickUser(port, words).next;
    }
    std::vector<std::string> missing;
    if (!pathWord) {
        missing = page.missingCharacters(typed);
    }
    for (std::size_t i = 0; pathWord && i < local.wordCount(); ++i) {
        if (i == *pathWord) {
            continue;
        }
        for (std::string& character : page.missingCharacters(local.word(i))) {
            if (std::find(missing.begin(), missing.end(), character) == missing.end()) {
                missing.push_back(std::move(character));
            }
        }
    }
    if (!missing.empty()) {
        return uncarriedText(page, missing);
    }
    std::string localPath;
    if (pathWord && !local.word(*pathWord).empty()) {
        localPath = local.word(*pathWord);
        const std::string name = std::filesystem::path(localPath).filename().string();
        if (const auto lacking = page.missingCharacters(name); !lacking.empty()) {
            return "The file " + name + " cannot be sent: its name has characters the network text (" +
                   page.name() + ") cannot carry: " + join(lacking) + ". Nothing was sent.";
        }
    }
    handleWireLine(room, wire, localPath.empty() ? nullptr : &localPath);
    return std::nullopt;
}

void CommandParser::handleWireLine(core::Room& room, std::string_view line, const std::string* localPath)
{
    core::Port& port = room.port();
    if (!port.link() || !port.link()->active()) {
        notice(room, "You are not connected!");
        return;
    }
    if (line.empty() || line.front() != '/') {
        m_uses.rooms.sayText(room, line);
        return;
    }
    const CommandLine words(line.substr(1));
    if (words.word(0).empty()) {
        notice(room, "Unrecognized command");
        return;
    }
    runCommand(room, words, localPath);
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
    m_uses.rooms.joinRoomByName(port, &main, name.substr(0, roomNameCharsMax));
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
    m_uses.view.promptText("Enter the path of the file to get from " + nick,
                           [this, network, portSerial, nick](std::string path) {
                               core::Port* still = m_uses.networks.findPort(network, portSerial);
                               core::PeerUser* user = still ? still->findUserByNick(nick) : nullptr;
                               if (user && !path.empty()) {
                                   m_uses.files.requestFile(*user, path, {});
                               }
                           });
}

void CommandParser::sysinfo(core::Room& room)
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

void CommandParser::runCommand(core::Room& room, const CommandLine& line, const std::string* localPath)
{
    const std::string& command = line.word(0);
    const std::string& first = line.word(1);
    core::Port& port = room.port();

    if (sameWord(command, "create")) {
        if (first.empty()) {
            const core::Serial network = port.network().serial();
            const core::Serial portSerial = port.serial();
            m_uses.view.promptText("Enter room name to create in " + core::roomDescription(port.mainRoom()),
                                   [this, network, portSerial](std::string name) {
                                       if (core::Port* still = m_uses.networks.findPort(network, portSerial);
                                           still && !name.empty()) {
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
            m_uses.presence.closePort(port, false, reason);
        } else {
            m_uses.rooms.leaveRoom(room, reason);
        }
    } else if (sameWord(command, "degrade")) {
        m_uses.rooms.degrade(room);
    } else if (sameWord(command, "talk")) {
        if (room.myTalk) {
            notice(room, "You already have permissions to chat in this room");
            return;
        }
        m_uses.rooms.requestTalk(room, first);
    } else if (sameWord(command, "away")) {
        m_uses.presence.toggleAway();
    } else if (sameWord(command, "me")) {
        const std::string text = line.restFrom(1);
        if (text.empty()) {
            notice(room, "Parameter required");
            return;
        }
        m_uses.rooms.sayAction(room, text);
    } else if (sameWord(command, "nick")) {
        if (first.empty()) {
            notice(room, "Parameter required");
        } else if (first.size() > nickCharsMax) {
            notice(room, "Nick name is too long");
        } else {
            m_uses.presence.changeNick(first);
        }
    } else if (sameWord(command, "whois")) {
        if (auto [user, next] = userArgument(room, line); user) {
            m_uses.presence.requestWhois(port, *user);
        }
    } else if (sameWord(command, "chat")) {
        if (first.empty()) {
            notice(room, "Parameter required");
            return;
        }
        auto [user, next] = userArgument(room, line);
        if (!user) {
            return;
        }
        if (user == port.me) {
            notice(room, "Impossible to chat with yourself");
            return;
        }
        m_uses.rooms.openPrivateChat(port, *user, line.word(next));
    } else if (sameWord(command, "msg")) {
        if (first.empty()) {
            m_uses.messaging.composeTo(&port, nullptr);
            return;
        }
        if (auto [user, next] = userArgument(room, line); user) {
            m_uses.rooms.sendInstantMessage(room, *user, line.restFrom(next));
        }
    } else if (sameWord(command, "alert")) {
        if (first.empty()) {
            notice(room, "Parameter required");
            return;
        }
        if (auto [user, next] = userArgument(room, line); user) {
            m_uses.messaging.sendAlert(port, *user, room, line.restFrom(next));
        }
    } else if (sameWord(command, "kick")) {
        if (auto [user, next] = userArgument(room, line); user) {
            m_uses.rooms.kick(room, *user, line.restFrom(next));
        }
    } else if (sameWord(command, "send")) {
        if (auto [user, next] = userArgument(room, line); user) {
            const std::string& path = line.word(next);
            std::optional<std::string> local;
            if (localPath) {
                local = *localPath;
            } else if (!path.empty()) {
                local = files::toLocal(path);
            }
            m_uses.files.offerFile(*user, std::move(local), line.word(next + 1), &room);
        }
    } else if (sameWord(command, "get")) {
        if (auto [user, next] = userArgument(room, line); user && line.word(next).empty()) {
            askPathToGet(port, *user);
        } else if (user) {
            m_uses.files.requestFile(*user, line.word(next), line.word(next + 1));
        }
    } else if (sameWord(command, "exec")) {
        if (auto [user, next] = userArgument(room, line); user && !line.word(next).empty()) {
            m_uses.files.executeRemote(*user, line.word(next), line.restFrom(next + 1), {});
        }
    } else if (sameWord(command, "dir")) {
        if (auto [user, next] = userArgument(room, line); user) {
            // The first listing asks the owner; while its window is open, the grant holds.
            m_uses.files.browseFolder(*user, line.word(next), !m_uses.files.remoteFolderOf(*user));
        }
    } else if (sameWord(command, "port")) {
        if (first.empty()) {
            const core::Serial roomSerial = room.serial();
            const core::Serial portSerial = port.serial();
            const core::Serial network = port.network().serial();
            m_uses.view.promptText(
                "Enter port number to open", [this, network, portSerial, roomSerial](std::string text) {
                    if (core::Room* still = m_uses.networks.findRoom(network, portSerial, roomSerial)) {
                        openPort(*still, text);
                    }
                });
            return;
        }
        openPort(room, first);
    } else if (sameWord(command, "ovix")) {
        const relay::OvixArgument argument = relay::parseOvixArgument(first);
        if (argument.server.empty()) {
            m_uses.relay.openDialog();
        } else {
            m_uses.relay.connect(argument.server, argument.proxy, argument.ports);
        }
    } else if (sameWord(command, "clear")) {
        notAvailable(room);
    } else if (sameWord(command, "sysinfo")) {
        sysinfo(room);
    } else {
        notice(room, "Unrecognized command");
    }
}

} // namespace veskar::commands
