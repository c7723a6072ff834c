#pragma once

#include "platform/code_page.h"
#include "platform/visible_text.h"

#include <QString>
#include <string>
#include <string_view>

namespace veskar::ui {

// Wire texts (nicks, room names, lines) reach Qt through the one code-page conversion and go
// back the same way; never through Latin-1. Control characters a peer sent are shown as visible
// signs; line ends and tabs stay, for the texts of several lines (a message, the notes).
inline QString fromWire(std::string_view wire)
{
    return QString::fromStdString(platform::visibleText(platform::CodePage::windows1252().toUtf8(wire)));
}

// The same for a text shown on one line (a nick, a room name, a chat line): a line end a peer sent
// is a visible sign as well.
inline QString fromWireLine(std::string_view wire)
{
    return QString::fromStdString(platform::visibleLine(platform::CodePage::windows1252().toUtf8(wire)));
}

inline std::string toWire(const QString& text)
{
    return platform::CodePage::windows1252().fromUtf8(text.toStdString());
}

} // namespace veskar::ui
