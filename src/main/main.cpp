#include "console/console_app.h"
#ifdef VESKAR_HAVE_GUI
#include "main/desktop_module.h"
#endif

#include <cstdio>
#include <string>
#include <vector>

// Veskar opens its window where there is a desktop, and runs in the terminal with --console or
// where there is none. The desktop front end is a module loaded only for the window: the console
// runs without any desktop library in the process.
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
    if (!options.console && veskar::start::displayAvailable()) {
        std::string why;
        if (const veskar::ui::DesktopEntry runDesktop = veskar::start::loadDesktop(why)) {
            const veskar::ui::GuiOptions guiOptions{.hidden = options.hidden};
            return runDesktop(&guiOptions, argc, argv);
        }
        std::fprintf(stderr, "veskar: no desktop front end (%s); running in the terminal.\n", why.c_str());
    }
#endif
    return veskar::console::runConsole(options);
}
