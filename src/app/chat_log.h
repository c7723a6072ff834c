#pragma once

#include "platform/clock.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veskar::core {
struct Settings;
}

namespace veskar::app {

// The chat log file: every chat line and notable event, one stamped line each. Each opening
// starts a log of ours anew (a file that is not one is appended to, never emptied); every line goes to the
// file at once, whole, so nothing is lost when the program stops abruptly.
class ChatLog {
public:
    static constexpr std::string_view beginText = "Begin of log file";
    static constexpr std::string_view endText = "End of log file";
    // Readable and writable by the user alone: the log holds private conversations.
    static constexpr unsigned fileMode = 0600;

    explicit ChatLog(const platform::Clock& clock) : m_clock(clock) {}
    ~ChatLog();
    ChatLog(const ChatLog&) = delete;
    ChatLog& operator=(const ChatLog&) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // Told when the log cannot be opened or a line cannot be written: one sentence for the user.
    // A run of failed writes is told once.
    std::function<void(const std::string& text)> problem;

    // Closes an open log, then starts a new one at settings.logChatFile when settings.logChat is
    // on. An existing file whose first line is not our opening line keeps its content and the
    // log goes on at its end. A file that cannot be created (or that another program holds locked)
    // leaves logging off, and problem says so; the next call tries again.
    void openLog(const core::Settings& settings);
    // Writes the closing line and closes the file; nothing when the log is not open.
    void closeLog();

    // "[" + stamp + "] " + text + CR LF. With a chat the stamp is its description, " - " and the
    // local time; without one it is the local date and time.
    void logLine(std::string_view text, std::optional<std::string_view> chatDescription = std::nullopt);

    // The stamped line without its line end, as logLine writes it.
    std::string formatLine(std::string_view text, std::optional<std::string_view> chatDescription) const;

private:
    bool openFile(const std::string& path);

    void tell(const std::string& text) const;

    const platform::Clock& m_clock;
    int m_fd = -1;
    std::string m_path;
    bool m_writeFailed = false;
};

} // namespace veskar::app
