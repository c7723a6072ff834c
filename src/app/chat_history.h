#pragma once

#include "core/line_kind.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace veskar::app {

// The chat lines of every room and private chat, kept between runs in the program's data folder
// so that a chat opened again shows where it left off. Each chat has a file of its own under
// "history/", named by the hex digits of the chat's description (names from peers never become
// paths), one line per chat line: the kind's digit, a space and the line as shown. A file keeps at
// most linesPerChatMax lines once trimmed; it is appended to and, past twice that, replaced
// atomically by its newest lines. Files are the user's only.
class ChatHistory {
public:
    static constexpr std::size_t linesPerChatMax = 200;
    // A file bigger than this is not read (only its newest lines would be, and none is that long).
    static constexpr std::size_t fileBytesMax = 4u * 1024u * 1024u;
    static constexpr std::string_view folderName = "history";
    static constexpr mode_t fileMode = 0600;
    static constexpr mode_t folderMode = 0700;

    struct Line {
        core::LineKind kind = core::LineKind::Others;
        std::string text;
        bool operator==(const Line&) const = default;
    };

    // dataFolder: the program's data folder; nothing is written until the first line.
    explicit ChatHistory(std::string dataFolder);

    void record(const std::string& chat, core::LineKind kind, std::string_view text);
    // The newest kept lines of the chat, oldest first (at most linesPerChatMax).
    std::vector<Line> recent(const std::string& chat) const;
    std::string pathOf(const std::string& chat) const;
    // The lines of a history file's text, as recent reads them: lines that are not "<kind> <text>"
    // with a known kind are skipped, and only the newest linesPerChatMax are kept.
    static std::vector<Line> parse(std::string_view fileText);

private:
    std::string m_folder;
    std::map<std::string, std::size_t> m_lineCounts; // lines in each file written this run
};

} // namespace veskar::app
