/*
 * Takes a script path out of a command line, joins a command line from its parts and converts
 * drive-style paths, all as plain string work without touching the file system.
 */
#include "uninstaller/command_line.h"

#include <algorithm>

namespace veskar::tidyout {

// A line of 259 characters is accepted and one of 260 refused. A dash at the very end gives Ok
// with an empty path.
ScriptArgument scriptFromCommandLine(std::string_view commandLine)
{
    // Rather than cut a long line and read a file nobody named, a line the buffer cannot hold is
    // refused.
    if (commandLine.size() > pathCharsMax) {
        return {CommandLineResult::TooLong, {}};
    }
    const std::size_t dash = commandLine.find('-');
    if (dash == std::string_view::npos) {
        return {CommandLineResult::NoDash, {}};
    }
    return {CommandLineResult::Ok, std::string(commandLine.substr(dash + 1))};
}

std::string buildCommandLine(std::string_view programPath, const std::vector<std::string>& arguments)
{
    std::string line(programPath);
    for (const std::string& argument : arguments) {
        line += ' ';
        line += argument;
    }
    return line;
}

std::string toHostPath(std::string_view path)
{
    std::string out;
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    if (drive) {
        path.remove_prefix(2);
        // A path relative to its drive still needs the root: "C:data" becomes "/data".
        if (path.empty() || (path.front() != '\\' && path.front() != '/')) {
            out.push_back('/');
        }
    }
    out.append(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

} // namespace veskar::tidyout
