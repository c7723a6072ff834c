#include "app/chat_log.h"

#include "core/settings.h"
#include "platform/visible_text.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veskar::app {

namespace {

constexpr std::size_t stampBytesMax = 128;
// How much of an existing file is read to tell whether it is a log of ours: its first line.
constexpr std::size_t headBytesMax = 512;

// A file this program started: its first line is "[" + stamp + "] Begin of log file".
bool startsAsOurLog(int fd)
{
    char head[headBytesMax] = {};
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    if (got <= 0) {
        return false;
    }
    std::string_view first(head, static_cast<std::size_t>(got));
    const std::size_t end = first.find('\n');
    if (end == std::string_view::npos) {
        return false;
    }
    first = first.substr(0, end);
    if (!first.empty() && first.back() == '\r') {
        first.remove_suffix(1);
    }
    const std::string tail = "] " + std::string(ChatLog::beginText);
    return first.size() > tail.size() && first.front() == '[' && first.ends_with(tail);
}

// Whether the file's last byte ends a line (an empty file counts as ended).
bool endsWithLineEnd(int fd, off_t size)
{
    char last = '\n';
    return size == 0 || (::pread(fd, &last, 1, size - 1) == 1 && last == '\n');
}

// Local time in the locale's formats (the front end sets the locale; the C locale otherwise).
std::string localStamp(std::int64_t wallSeconds, const char* format)
{
    const std::time_t seconds = static_cast<std::time_t>(wallSeconds);
    std::tm local{};
    if (::localtime_r(&seconds, &local) == nullptr) {
        return {};
    }
    char text[stampBytesMax] = {};
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

bool writeAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool appendLineEnd(int fd)
{
    return ::lseek(fd, 0, SEEK_END) >= 0 && writeAll(fd, "\r\n");
}

} // namespace

ChatLog::~ChatLog()
{
    closeLog();
}

void ChatLog::tell(const std::string& text) const
{
    if (problem) {
        problem(text);
    }
}

void ChatLog::openLog(const core::Settings& settings)
{
    closeLog();
    if (!settings.logChat) {
        return;
    }
    if (!openFile(settings.logChatFile)) {
        tell("The chat log " + settings.logChatFile + " cannot be written; chat lines are not logged.");
        return;
    }
    m_path = settings.logChatFile;
    m_writeFailed = false;
    logLine(beginText);
}

bool ChatLog::openFile(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, fileMode);
    if (fd < 0) {
        return false;
    }
    // Shared with nobody: a log another instance is writing is not taken over. The lock comes
    // before emptying the file so that log is left as it is.
    struct stat info {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &info) != 0) {
        ::close(fd);
        return false;
    }
    // A log of ours starts anew; any other file that was chosen by mistake keeps what it holds
    // and the log goes on after it, on a line of its own.
    bool ready = true;
    if (info.st_size == 0 || startsAsOurLog(fd)) {
        ready = ::ftruncate(fd, 0) == 0;
    } else if (!endsWithLineEnd(fd, info.st_size)) {
        ready = appendLineEnd(fd);
    }
    if (!ready) {
        ::close(fd);
        return false;
    }
    // Back to blocking writes: a full disk or a slow file system must not cut lines in half.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) {
        ::fcntl(fd, F_SETFL, (flags & ~O_NONBLOCK) | O_APPEND);
    }
    m_fd = fd;
    return true;
}

void ChatLog::closeLog()
{
    if (!isOpen()) {
        return;
    }
    logLine(endText);
    ::close(m_fd);
    m_fd = -1;
}

std::string ChatLog::formatLine(std::string_view text, std::optional<std::string_view> chatDescription) const
{
    const std::int64_t now = m_clock.wallSeconds();
    std::string line = "[";
    if (chatDescription) {
        line += *chatDescription;
        line += " - ";
        line += localStamp(now, "%X");
    } else {
        line += localStamp(now, "%x %X");
    }
    line += "] ";
    line += text;
    // Nothing a peer sent (a nick, a room's name, a line) may start a line of its own, or reach a
    // terminal that shows the log as a control: control bytes are written in caret notation.
    return platform::caretNotation(line);
}

void ChatLog::logLine(std::string_view text, std::optional<std::string_view> chatDescription)
{
    if (!isOpen()) {
        return;
    }
    std::string line = formatLine(text, chatDescription);
    line += "\r\n";
    // One write per line. A line that cannot be written (a full disk) is told once; the log goes
    // on with the lines after it when they can be written again.
    if (writeAll(m_fd, line)) {
        m_writeFailed = false;
    } else if (!m_writeFailed) {
        m_writeFailed = true;
        tell("The chat log " + m_path + " could not be written to; lines are missing from it.");
    }
}

} // namespace veskar::app
