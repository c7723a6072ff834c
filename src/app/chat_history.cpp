#include "app/chat_history.h"

#include "platform/hive_file.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace veskar::app {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// Checked before a number from a file is cast to LineKind, so a damaged or foreign row never
// yields a kind the program does not have.
bool knownKind(int value)
{
    return value == static_cast<int>(core::LineKind::Own) ||
           value == static_cast<int>(core::LineKind::Others) ||
           value == static_cast<int>(core::LineKind::System);
}

std::string encodeLine(core::LineKind kind, std::string_view text)
{
    std::string line = std::to_string(static_cast<int>(kind)) + " ";
    for (char c : text) {
        // A line break would split the row in two and the second half would be parsed on its own,
        // so each break byte becomes a space: "a\r\nb" is stored as "a", two spaces, "b".
        line += (c == '\n' || c == '\r') ? ' ' : c;
    }
    return line;
}

} // namespace

ChatHistory::ChatHistory(std::string dataFolder)
    : m_folder(std::move(dataFolder) + "/" + std::string(folderName))
{
}

std::string ChatHistory::pathOf(const std::string& chat) const
{
    std::string name;
    // The bytes are taken as unsigned because a negative char would index hexDigits below its
    // start. "A/" becomes "412f", so a slash in a chat's description cannot leave the folder.
    for (unsigned char c : chat) {
        name += hexDigits[c >> 4];
        name += hexDigits[c & 0x0F];
    }
    return m_folder + "/" + name + ".txt";
}

void ChatHistory::record(const std::string& chat, core::LineKind kind, std::string_view text)
{
    const std::string path = pathOf(chat);
    auto count = m_lineCounts.find(chat);
    if (count == m_lineCounts.end()) {
        count = m_lineCounts.emplace(chat, recent(chat).size()).first;
    }
    const std::string line = encodeLine(kind, text) + "\n";
    if (count->second + 1 > 2 * linesPerChatMax) {
        // Replaced whole by its newest lines: a reader sees the old file or the new one.
        const std::vector<Line> newest = recent(chat);
        std::string kept;
        for (const Line& old : newest) {
            kept += encodeLine(old.kind, old.text) + "\n";
        }
        kept += line;
        if (platform::replaceFileAtomically(path, kept, fileMode)) {
            count->second = newest.size() + 1;
        }
        return;
    }
    constexpr int appendFlags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW;
    int fd = ::open(path.c_str(), appendFlags, fileMode);
    if (fd < 0 && errno == ENOENT) {
        // The folder is made with the first line (and again if it was removed meanwhile), not
        // looked for with every line: a busy room writes thousands a second.
        platform::makeFolders(m_folder, folderMode);
        fd = ::open(path.c_str(), appendFlags, fileMode);
    }
    if (fd < 0) {
        return;
    }
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    ++count->second;
}

std::vector<ChatHistory::Line> ChatHistory::recent(const std::string& chat) const
{
    struct stat info {};
    const std::string path = pathOf(chat);
    // A missing file, something that is not a regular file (opening a pipe could block) and a file
    // over the size limit all read as no history.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > fileBytesMax) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(text);
}

std::vector<ChatHistory::Line> ChatHistory::parse(std::string_view fileText)
{
    std::deque<Line> lines;
    while (!fileText.empty()) {
        const std::size_t end = fileText.find('\n');
        // Without a final line break end is npos; substr then takes the whole rest, so an
        // unfinished last row is still parsed.
        const std::string_view text = fileText.substr(0, end);
        fileText.remove_prefix(end == std::string_view::npos ? fileText.size() : end + 1);
        // "<kind> <text>"; a line that does not read so is skipped.
        const std::size_t space = text.find(' ');
        // The kind may have one or two digits: "1 hi" has its space at 1 and passes, "123 hi" has
        // it at 3 and is skipped.
        if (space == std::string_view::npos || space == 0 || space > 2) {
            continue;
        }
        int kind = 0;
        for (std::size_t i = 0; i < space; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                kind = -1;
                break;
            }
            kind = kind * 10 + (text[i] - '0');
        }
        if (!knownKind(kind)) {
            continue;
        }
        // Only the first space separates, so the text keeps its own spaces and may be empty.
        lines.push_back(Line{static_cast<core::LineKind>(kind), std::string(text.substr(space + 1))});
        // Dropping from the front as rows arrive keeps memory bounded: of 250 good rows, the 51st
        // to the 250th remain, oldest first.
        if (lines.size() > linesPerChatMax) {
            lines.pop_front();
        }
    }
    return {lines.begin(), lines.end()};
}

} // namespace veskar::app
