/*
 * Translates between a run command line and the Exec line of a desktop entry file. write() splits
 * the command into words, quotes and escapes them, and replaces the file as a whole; command()
 * scans the file, undoes the escapes in reverse order and joins the words into a command line
 * again. The word list is the common ground, because the two notations quote differently. Nothing
 * from the file is kept in the object, so a call sees what is on disk at that moment.
 */
#include "platform/autostart_entry.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace veskar::platform {

namespace {

constexpr std::string_view execReserved = " \t\n\"'\\><~|&;$*?#()`";
// Inside quotes these four take a backslash, and execToWords strips it in front of these four
// only, so both directions must share this set.
constexpr std::string_view quotedEscaped = "\"`$\\";
constexpr std::size_t autostartFileBytesMax = 64 * 1024;
constexpr mode_t autostartDirMode = 0700;
constexpr mode_t autostartFileMode = 0644;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool hasControlChar(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        // As a signed char, a byte from 0x80 up would be negative and pass for a control
        // character, and a command with UTF-8 letters would be refused.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

bool isRegularFile(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a program counts, while a folder does not: a
    // folder "/opt/My" cannot be taken for the program.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Words separated by blanks, double quotes grouping blanks into a word.
std::vector<std::string> splitWords(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word.empty(), so that a pair of quotes with nothing between them yields an
    // empty word.
    bool inWord = false;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (isBlank(c) && !quoted) {
            if (inWord) {
                words.push_back(std::move(word));
                // A moved-from string has an unspecified value, so it is cleared before reuse.
                word.clear();
                inWord = false;
            }
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(std::move(word));
    }
    return words;
}

// The general escapes of desktop-entry strings, applied when the file is read.
std::string unescapeString(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out.push_back(value[i]);
            continue;
        }
        const char next = value[++i];
        switch (next) {
        case 's':
            out.push_back(' ');
            break;
        case 'n':
            out.push_back('\n');
            break;
        case 't':
            out.push_back('\t');
            break;
        case 'r':
            out.push_back('\r');
            break;
        case '\\':
            out.push_back('\\');
            break;
        default:
            // An unknown escape keeps its backslash, so a single one in front of "$" still reaches
            // the quoting pass of execToWords.
            out.push_back('\\');
            out.push_back(next);
            break;
        }
    }
    return out;
}

// "%%" is a literal percent; any other field code stands for launcher input we never give.
std::string dropFieldCodes(std::string_view word)
{
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        // "100%%" gives "100%" and "a%Ub" gives "ab"; a percent sign at the end of the word stays.
        if (word[i] == '%' && i + 1 < word.size()) {
            if (word[i + 1] == '%') {
                out.push_back('%');
            }
            ++i;
            continue;
        }
        out.push_back(word[i]);
    }
    return out;
}

} // namespace

std::vector<std::string> splitRunCommand(std::string_view command)
{
    while (!command.empty() && isBlank(command.front())) {
        command.remove_prefix(1);
    }
    std::string program;
    std::string_view rest;
    if (!command.empty() && command.front() == '"') {
        const std::size_t close = command.find('"', 1);
        // With "a b" /x the closing quote is at 4, so the three characters from 1 are the program
        // and the rest starts at 5. Without a closing quote, everything after the first one is the
        // program.
        program = std::string(
            command.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        rest = close == std::string_view::npos ? std::string_view{} : command.substr(close + 1);
    } else {
        std::size_t cut = command.find_first_of(" \t");
        // The longest run of words that names a file wins, so "/opt/My Apps/veskar /HIDE" works.
        for (std::size_t end = command.size(); end != std::string_view::npos && end > 0;
             end = command.find_last_of(" \t", end - 1)) {
            if (isRegularFile(std::string(command.substr(0, end)))) {
                cut = end;
                break;
            }
        }
        // When no prefix names a file, cut still marks the first blank; without a blank it is npos
        // and the whole command is the program.
        program = std::string(command.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view{} : command.substr(cut);
    }
    std::vector<std::string> words{program};
    for (std::string& word : splitWords(rest)) {
        words.push_back(std::move(word));
    }
    return words;
}

std::string joinRunCommand(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& word : words) {
        if (!out.empty()) {
            out.push_back(' ');
        }
        // An empty word needs quotes too, or it would vanish between two spaces when the line is
        // split again.
        const bool quote = word.empty() || word.find_first_of(" \t") != std::string::npos;
        out += quote ? "\"" + word + "\"" : word;
    }
    return out;
}

std::string wordsToExec(const std::vector<std::string>& words)
{
    std::string exec;
    for (const std::string& word : words) {
        if (!exec.empty()) {
            exec.push_back(' ');
        }
        const bool quote = word.empty() || word.find_first_of(execReserved) != std::string::npos;
        if (quote) {
            exec.push_back('"');
        }
        for (const char c : word) {
            if (c == '%') {
                // Doubled, or dropFieldCodes would take it and the next character for a field code
                // on the way back.
                exec += "%%";
            } else if (quote && quotedEscaped.find(c) != std::string_view::npos) {
                exec.push_back('\\');
                exec.push_back(c);
            } else {
                exec.push_back(c);
            }
        }
        if (quote) {
            exec.push_back('"');
        }
    }
    // The string escape comes on top: every backslash of the line is doubled in the file.
    std::string escaped;
    // One backslash in a word thus ends up as four: C:\x is quoted as "C:\\x" and written as
    // "C:\\\\x".
    for (const char c : exec) {
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return escaped;
}

std::optional<std::vector<std::string>> execToWords(std::string_view value)
{
    // Undone first because it was applied last: four backslashes become two here, and the quoted
    // branch below makes them one.
    const std::string exec = unescapeString(value);
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted) {
            if (c == '\\' && i + 1 < exec.size() &&
                quotedEscaped.find(exec[i + 1]) != std::string_view::npos) {
                word.push_back(exec[++i]);
            } else if (c == '"') {
                quoted = false;
            } else {
                word.push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
            inWord = true;
        } else if (isBlank(c)) {
            if (inWord) {
                words.push_back(dropFieldCodes(word));
                word.clear();
                inWord = false;
            }
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (quoted) {
        return std::nullopt;
    }
    if (inWord) {
        words.push_back(dropFieldCodes(word));
    }
    return words;
}

AutostartEntry::AutostartEntry(std::string filePath, std::string appName)
    : m_filePath(std::move(filePath)), m_appName(std::move(appName))
{
}

std::optional<std::string> AutostartEntry::command() const
{
    std::ifstream in(m_filePath, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string line;
    bool inMainGroup = false;
    std::optional<std::string> exec;
    std::size_t bytesRead = 0;
    while (std::getline(in, line)) {
        // The 1 stands for the newline getline removed. Past the limit the file is given up, even
        // if an Exec line was already found.
        bytesRead += line.size() + 1;
        if (bytesRead > autostartFileBytesMax) {
            return std::nullopt;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (!line.empty() && line.front() == '[') {
            // Other groups may carry an Exec key of their own, which must not be taken for the
            // entry's.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) {
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        std::string key = line.substr(0, eq);
        while (!key.empty() && isBlank(key.back())) {
            key.pop_back();
        }
        std::string_view value = std::string_view(line).substr(eq + 1);
        while (!value.empty() && isBlank(value.front())) {
            value.remove_prefix(1);
        }
        if (key == "Exec") {
            // A later Exec line replaces an earlier one, and reading goes on because Hidden=true
            // may still follow.
            exec = std::string(value);
        } else if (key == "Hidden" && value == "true") {
            return std::nullopt;
        }
    }
    if (!exec) {
        return std::nullopt;
    }
    const auto words = execToWords(*exec);
    if (!words || words->empty()) {
        return std::nullopt;
    }
    return joinRunCommand(*words);
}

RegResult AutostartEntry::write(std::string_view command) const
{
    if (hasControlChar(command)) {
        return RegResult::InvalidArgument;
    }
    const std::vector<std::string> words = splitRunCommand(command);
    if (words.empty() || words.front().empty()) {
        return RegResult::InvalidArgument;
    }
    std::ostringstream entry;
    entry << "[Desktop Entry]\n"
          << "Type=Application\n"
          << "Name=" << m_appName << "\n"
          << "Exec=" << wordsToExec(words) << "\n"
          << "Terminal=false\n"
          << "X-GNOME-Autostart-enabled=true\n";
    const std::size_t slash = m_filePath.rfind('/');
    // A bare file name has no folder to make, and a slash at 0 means the root, which exists.
    if (slash != std::string::npos && slash > 0 &&
        !makeFolders(m_filePath.substr(0, slash), autostartDirMode)) {
        return RegResult::AccessDenied;
    }
    return replaceFileAtomically(m_filePath, entry.str(), autostartFileMode) ? RegResult::Ok
                                                                             : RegResult::IoError;
}

RegResult AutostartEntry::remove() const
{
    if (::unlink(m_filePath.c_str()) == 0) {
        return RegResult::Ok;
    }
    return errno == ENOENT ? RegResult::NotFound : RegResult::AccessDenied;
}

} // namespace veskar::platform
