/*
 * Turns the arguments after the program name into options and runs the console with them.
 */
#include "console/console_app.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    veskar::console::ConsoleOptions options;
    std::string message;
    int exitCode = 0;
    if (!veskar::console::parseOptions(args, options, message, exitCode)) {
        // A false result with exit code 0 is a normal ending, so its message goes to standard
        // output.
        std::fputs(message.c_str(), exitCode == 0 ? stdout : stderr);
        return exitCode;
    }
    return veskar::console::runConsole(options);
}
