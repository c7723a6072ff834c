#include "console/console_app.h"
#ifdef VESKAR_HAVE_GUI
#include "ui/desktop/gui_app.h"
#endif

#include <cstdio>
#include <string>
#include <vector>

// Veskar opens its window where there is a desktop, and runs in the terminal with --console or
// where there is none.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    veskar::console::ConsoleOptions options;
    std::string message;
    int exitCode = 0;
    if (!veskar::console::parseOptions(args, options, message, exitCode)) {
        std::fputs(message.c_str(), exitCode == 0 ? stdout : stderr);
        return exitCode;
    }
#ifdef VESKAR_HAVE_GUI
    if (!options.console && veskar::ui::displayAvailable()) {
        return veskar::ui::runGui(veskar::ui::GuiOptions{.hidden = options.hidden}, argc, argv);
    }
#endif
    return veskar::console::runConsole(options);
}
