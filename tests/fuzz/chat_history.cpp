// A chat's history file is the user's to damage: any bytes read as history give at most the kept
// number of lines, each of a known kind and within one line, and written back read the same.
#include "app/chat_history.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace veskar::app;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto lines = ChatHistory::parse(text);
    if (lines.size() > ChatHistory::linesPerChatMax) {
        std::abort();
    }
    std::string written;
    for (const ChatHistory::Line& line : lines) {
        if (line.text.find('\n') != std::string::npos) {
            std::abort();
        }
        written += std::to_string(static_cast<int>(line.kind)) + " " + line.text + "\n";
    }
    if (ChatHistory::parse(written) != lines) {
        std::abort();
    }
    return 0;
}
