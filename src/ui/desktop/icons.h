#pragma once

#include <QIcon>
#include <string_view>

namespace veskar::ui {

// The program's own images by their veskar-* name: built into the program, else from the icon
// theme, else a plain drawn stand-in, so a button never goes blank.
QIcon icon(std::string_view name);

} // namespace veskar::ui
