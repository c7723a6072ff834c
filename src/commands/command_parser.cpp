#include "commands/command_parser.h"

#include "chat/rooms.h"
#include "commands/user_lookup.h"
#include "core/chat_feed.h"
#include "core/chat_views.h"
#include "core/networks.h"
#include "core/presence.h"
#include "core/wire_text.h"
#include "files/file_services.h"
#include "files/local_names.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <filesystem>

namespace veskar::commands {

namespace {

bool sameWord(std::string_view a, std::string_view b)
{
    return core::sameWord(a, b);
}

std::string uncarriedLine(const platform::TextEncoding& encoding, const std::vector<std::string>& missing)
{
    return core::uncarriedText(encoding, missing) + ". Nothing was sent. To send it, " +
           std::string(core::encodingHintText) + ".";
}

} // namespace

std::optional<std::string> CommandParser::wireFromTyped(core::Room& room, std::string_view typed)
{
    const platform::TextEncoding& encoding = room.port().network().encoding();
    if (const auto missing = encoding.missingCharacters(typed); !missing.empty()) {
        notice(room, uncarriedLine(encoding, missing)); // UTF-8: read as such whatever the network
        return std::nullopt;
    }
    return encoding.fromUtf8(typed);
}

void CommandParser::notice(core::Room& room, std::string_view text)
{
    m_uses.feed.systemNotice(room, text);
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
    const platform::TextEncoding& page = room.port().network().encoding();
    const std::string wire = page.fromUtf8(typed);
    const core::Port& port = room.port();
    const bool active = port.link() && port.link()->active();
    if (!active || typed.empty() || typed.front() != '/') {
        if (const auto missing = page.missingCharacters(typed); active && !missing.empty()) {
            return uncarriedLine(page, missing);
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
        return uncarriedLine(page, missing);
    }
    std::string localPath;
    if (pathWord && !local.word(*pathWord).empty()) {
        localPath = local.word(*pathWord);
        const std::string name = std::filesystem::path(localPath).filename().string();
        if (const auto lacking = page.missingCharacters(name); !lacking.empty()) {
            return "The file " + name + " cannot be sent: " + core::uncarriedText(page, lacking) +
                   " of its name. Nothing was sent. Rename the file, or " +
                   std::string(core::encodingHintText) + ".";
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

void CommandParser::runCommand(core::Room& room, const CommandLine& line, const std::string* localPath)
{
    for (const SlashCommand& command : slashCommands()) {
        if (sameWord(line.word(0), command.name)) {
            (this->*command.run)(room, line, localPath);
            return;
        }
    }
    notice(room, "Unrecognized command");
}

std::string CommandParser::helpText()
{
    constexpr std::size_t usageColumns = 32;
    std::string text = "Commands typed into the current room:\n";
    for (const SlashCommand& command : slashCommands()) {
        std::string usage(command.usage);
        usage.resize(std::max(usage.size() + 1, usageColumns), ' ');
        text += "  " + usage + std::string(command.help) + "\n";
    }
    text.pop_back();
    return text;
}

} // namespace veskar::commands
