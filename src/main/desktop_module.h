#pragma once

#include "ui/desktop/gui_app.h"

#include <string>

namespace veskar::start {

// The desktop front end's file: a module the program loads only when it opens windows, so that
// the console never maps Qt, X, GL or ICU.
inline constexpr const char* desktopModuleFile = "veskar-desktop.so";

// Whether a desktop session is there to open windows on.
bool displayAvailable();

// The desktop front end's entry, or null with the reason in why: the module is looked for beside
// this program (a build tree), then in the library folder it is installed into.
ui::DesktopEntry loadDesktop(std::string& why);

} // namespace veskar::start
