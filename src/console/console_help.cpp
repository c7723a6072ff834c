#include "commands/command_parser.h"
#include "console/console_frontend.h"
#include "console/console_text.h"
#include "core/network.h"
#include "core/port.h"
#include "core/port_link.h"
#include "core/room.h"
#include "core/room_bodies.h"
#include "platform/text_encoding.h"

#include <algorithm>

namespace veskar::console {

std::string ConsoleFrontend::slashHelpText()
{
    return commands::CommandParser::helpText();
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
    if (sent && port.network().encoding().wireBytes(utf8Line) > core::roomText::textCharsMax) {
        print("This line is longer than a chat line can be: only its first " +
              std::to_string(core::roomText::textCharsMax) +
              (port.network().encoding().sendsUtf8() ? " bytes" : " characters") + " are sent.");
    }
    return false;
}

} // namespace veskar::console
