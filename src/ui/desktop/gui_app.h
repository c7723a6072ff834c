#pragma once

namespace veskar::ui {

struct GuiOptions {
    bool hidden = false; // "/HIDE": start with the main window hidden
};

// Whether a desktop session is there to open windows on.
bool displayAvailable();

// Runs Veskar with its desktop front end until "Exit", the window's close or SIGINT/SIGTERM, then
// shuts down in order. Returns the exit code.
//
// With VESKAR_QUIT_AFTER_FIRST_FRAME set, the program prints when its first frame was drawn
// (milliseconds since the process started) and then runs its closing sequence: the smoke test
// and the start-up benchmark use it.
int runGui(const GuiOptions& options, int argc, char** argv);

} // namespace veskar::ui
