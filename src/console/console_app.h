#pragma once

#include <string>
#include <vector>

namespace veskar::console {

struct ConsoleOptions {
    bool hidden = false;    // "/HIDE": nothing to hide on a terminal, kept for the same command line
    bool quitAtEof = false; // end the program when standard input ends
    bool console = false;   // "--console": the terminal front end even where a desktop is
};

// Parses the command line; returns false (and fills message and exitCode) when the program should
// end at once (--help, an unknown option).
bool parseOptions(const std::vector<std::string>& args, ConsoleOptions& options, std::string& message,
                  int& exitCode);

// Runs Veskar with the console front end on the real network until :quit, end of input (when
// asked) or SIGINT/SIGTERM, then shuts down in order. Returns the exit code.
int runConsole(const ConsoleOptions& options);

} // namespace veskar::console
