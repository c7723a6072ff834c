#pragma once

#include "core/network.h"
#include "core/port.h"
#include "core/room.h"
#include "platform/text_encoding.h"
#include "platform/visible_text.h"

#include <QString>
#include <string>
#include <string_view>

namespace veskar::ui {

// Texts reach Qt through the one conversion and go back the same way; never through Latin-1.
// Control characters a peer sent are shown as visible signs.
//
// What the program hands the desktop (lines, boxes, questions, the models' texts) is UTF-8.
// Should a wire text slip through, the reading rule still tells it from UTF-8.
inline std::string readable(std::string_view text)
{
    return platform::TextEncoding::windows1252().toUtf8(text);
}

// A text of several lines (a message, the notes): line ends and tabs stay.
inline QString shownText(std::string_view text)
{
    return QString::fromStdString(platform::visibleText(readable(text)));
}

// A text shown on one line (a nick, a room name, a chat line): a line end a peer sent is a
// visible sign as well.
inline QString shownLine(std::string_view text)
{
    return QString::fromStdString(platform::visibleLine(readable(text)));
}

// A network's own wire text (the names of its users, rooms and ports, a room's description),
// read through the network's encoding.
inline QString fromWire(const core::Network& network, std::string_view wire)
{
    return QString::fromStdString(platform::visibleLine(network.encoding().toUtf8(wire)));
}
inline QString fromWire(const core::Port& port, std::string_view wire)
{
    return fromWire(port.network(), wire);
}
inline QString fromWire(const core::Room& room, std::string_view wire)
{
    return fromWire(room.port(), wire);
}

// What the user typed, as the program takes it: UTF-8.
inline std::string typedText(const QString& text)
{
    return text.toStdString();
}

// What the user typed, as the network sends it; what it cannot carry becomes '?' (ask
// missingCharacters first where the user can be told).
inline std::string toWire(const core::Network& network, const QString& text)
{
    return network.encoding().fromUtf8(text.toStdString());
}

} // namespace veskar::ui
