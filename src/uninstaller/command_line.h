#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::tidyout {

// The command line is copied into a buffer of this many bytes, its terminator included; every path
// formed from the script stays within the same limit.
inline constexpr std::size_t commandLineBufferBytes = 260;
inline constexpr std::size_t pathCharsMax = commandLineBufferBytes - 1;

enum class CommandLineResult {
    Ok,
    NoDash,  // nothing names a script: the invalid-use message
    TooLong, // more than the buffer holds: refused like a script that cannot be read
};

struct ScriptArgument {
    CommandLineResult result = CommandLineResult::NoDash;
    std::string scriptPath;
};

// Everything after the first "-" anywhere in the command line, the program's own path included,
// is the script's path, taken unchanged to the end of the line.
ScriptArgument scriptFromCommandLine(std::string_view commandLine);

// The command line as the system hands it to a program: its path, then the arguments, each
// separated by one space.
std::string buildCommandLine(std::string_view programPath, const std::vector<std::string>& arguments);

// Paths in scripts are written for the other system: "\" separates folders and a drive letter may
// lead. Here "\" becomes "/", and a leading drive ("C:") stands for the root "/", so
// "C:\Veskar\VESKAR.EXE" is "/Veskar/VESKAR.EXE". A POSIX path stays as it is.
std::string toHostPath(std::string_view path);

} // namespace veskar::tidyout
