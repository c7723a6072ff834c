#include "console/console_frontend.h"
#include "console/console_text.h"
#include "core/port.h"
#include "core/port_link.h"
#include "core/room.h"
#include "core/room_bodies.h"
#include "platform/code_page.h"

#include <algorithm>

namespace veskar::console {

namespace {

struct SlashCommand {
    std::string_view usage;
    std::string_view help;
};

// The commands of a chat panel's input line, typed into the current room.
constexpr SlashCommand slashCommands[] = {
    {"/create [NAME]", "create a room (asks for the name when none is given)"},
    {"/join NAME", "join a room, or create it when the port has none of that name"},
    {"/leave [REASON]", "leave the room; in a main room, close the port"},
    {"/talk [PASSWORD]", "ask for the right to talk in the room"},
    {"/degrade", "give up your rights in the room"},
    {"/away", "switch the away state"},
    {"/me TEXT", "an action line"},
    {"/nick NICK", "change your nick (kept for the next start)"},
    {"/whois NICK", "ask a user for its information"},
    {"/chat NICK [PASSWORD]", "open a private chat"},
    {"/msg [NICK [TEXT]]", "send an instant message (without a text: a new draft)"},
    {"/alert NICK [TEXT]", "send an alert"},
    {"/kick NICK [REASON]", "remove a user from the room"},
    {"/send NICK [PATH [PASSWORD]]", "offer a file (asks for the path when none is given)"},
    {"/get NICK [PATH [PASSWORD]]", "fetch a file (asks for the path when none is given)"},
    {"/exec NICK FILE [PARAMETERS]", "ask the user's machine to run a file"},
    {"/dir NICK [FOLDER]", "list a folder of the user"},
    {"/port [N]", "open port N of the room's network (asks when no number is given)"},
    {"/ovix [SERVER[#PROXY][:PORTS]]", "join an Ovix network (asks when no server is given)"},
    {"/sysinfo", "addresses, open ports, Ovix users and stored messages"},
    {"/help", "this list"},
};

} // namespace

std::string ConsoleFrontend::slashHelpText()
{
    constexpr std::size_t usageColumns = 32;
    std::string text = "Commands typed into the current room:\n";
    for (const SlashCommand& command : slashCommands) {
        std::string usage(command.usage);
        usage.resize(std::max(usage.size() + 1, usageColumns), ' ');
        text += "  " + usage + std::string(command.help) + "\n";
    }
    text.pop_back();
    return text;
}

} // namespace veskar::console

namespace veskar::console {

bool ConsoleFrontend::roomLineHandled(core::Room& room, std::string_view utf8Line)
{
    const std::string typed = lower(utf8Line);
    if (typed == "/help" || typed.starts_with("/help ")) {
        print(slashHelpText());
        return true;
    }
    if (typed.starts_with("/")) {
        return false;
    }
    // A chat panel's input line takes no more than a chat line holds; a console line can be
    // longer, and the part that does not fit is not sent.
    const core::Port& port = room.port();
    const bool sent = port.link() && port.link()->active() && room.joined && room.myTalk;
    if (sent && platform::CodePage::windows1252().fromUtf8(utf8Line).size() > core::roomText::textCharsMax) {
        print("This line is longer than a chat line can be: only its first " +
              std::to_string(core::roomText::textCharsMax) + " characters are sent.");
    }
    return false;
}

} // namespace veskar::console
