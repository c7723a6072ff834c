#pragma once

namespace veskar::ui {

struct GuiOptions {
    bool hidden = false; // "/HIDE": start with the main window hidden
};

// Runs Veskar with its desktop front end until "Exit", the window's close or SIGINT/SIGTERM, then
// shuts down in order. Returns the exit code.
//
// With VESKAR_QUIT_AFTER_FIRST_FRAME set, the program prints when its first frame was drawn
// (milliseconds since the process started) and then runs its closing sequence: the smoke test
// and the start-up benchmark use it.
int runGui(const GuiOptions& options, int argc, char** argv);

// The program loads the desktop front end as a module and finds runGui under this name.
using DesktopEntry = int (*)(const GuiOptions* options, int argc, char** argv);
inline constexpr const char* desktopEntryName = "veskar_run_desktop";

} // namespace veskar::ui

extern "C" int veskar_run_desktop(const veskar::ui::GuiOptions* options, int argc, char** argv);
