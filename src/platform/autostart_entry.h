#pragma once

#include "platform/hive_file.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::platform {

// The desktop's log-on start list stands in for the registry's run key: one XDG autostart entry
// per program, whose Exec line is the run value's command.
class AutostartEntry {
public:
    AutostartEntry(std::string filePath, std::string appName);

    const std::string& filePath() const { return m_filePath; }

    // The command as a run value holds it (program path, a space, the arguments); nullopt when
    // there is no entry, it is switched off (Hidden=true) or has no Exec line.
    std::optional<std::string> command() const;
    // Writes the entry atomically. A command with control characters or without a program is
    // refused: it could add lines of its own to the entry.
    RegResult write(std::string_view command) const;
    RegResult remove() const;

private:
    std::string m_filePath;
    std::string m_appName;
};

// A command line as the run value holds it, cut into the program and its arguments: a leading
// quoted program; otherwise the longest leading run of words that names an existing file (paths
// may hold spaces unquoted), else the first word. The arguments are split at blanks, double quotes
// grouping.
std::vector<std::string> splitRunCommand(std::string_view command);
// The other way: words joined by spaces, a word with a blank put in double quotes.
std::string joinRunCommand(const std::vector<std::string>& words);

// The Exec line of a desktop entry, with its quoting of reserved characters and "%" doubled, and
// back. execToWords returns nullopt for a line whose quotes do not close.
std::string wordsToExec(const std::vector<std::string>& words);
std::optional<std::vector<std::string>> execToWords(std::string_view exec);

} // namespace veskar::platform
