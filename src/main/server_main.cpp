#include "console/console_app.h"

#include <cstdio>
#include <string>
#include <vector>

// veskar-server: the console front end alone, built without the desktop, for headless machines
// and the system service that keeps a site's Ovix server, proxy and messaging server running.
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
    return veskar::console::runConsole(options);
}
