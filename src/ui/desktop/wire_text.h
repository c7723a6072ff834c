#pragma once

#include "platform/code_page.h"

#include <QString>
#include <string>
#include <string_view>

namespace veskar::ui {

// Wire texts (nicks, room names, lines) reach Qt through the one code-page conversion and go
// back the same way; never through Latin-1.
inline QString fromWire(std::string_view wire)
{
    return QString::fromStdString(platform::CodePage::windows1252().toUtf8(wire));
}

inline std::string toWire(const QString& text)
{
    return platform::CodePage::windows1252().fromUtf8(text.toStdString());
}

} // namespace veskar::ui
