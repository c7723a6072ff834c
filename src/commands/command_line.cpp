#include "commands/command_line.h"

#include <charconv>

namespace veskar::commands {

CommandLine::CommandLine(std::string_view text) : m_text(text)
{
    std::size_t pos = 0;
    while (pos < m_text.size() && m_words.size() < wordsMax) {
        if (m_text[pos] == ' ') {
            ++pos;
            continue;
        }
        if (m_text[pos] == '"') {
            const std::size_t start = pos + 1;
            std::size_t end = m_text.find('"', start);
            if (end == std::string::npos) {
                end = m_text.size();
            }
            m_starts.push_back(start);
            m_words.push_back(m_text.substr(start, end - start));
            pos = end + 1;
            continue;
        }
        const std::size_t start = pos;
        std::size_t end = m_text.find(' ', start);
        if (end == std::string::npos) {
            end = m_text.size();
        }
        m_starts.push_back(start);
        m_words.push_back(m_text.substr(start, end - start));
        pos = end + 1;
    }
}

const std::string& CommandLine::word(std::size_t n) const
{
    static const std::string empty;
    return n < m_words.size() ? m_words[n] : empty;
}

std::string CommandLine::restFrom(std::size_t n) const
{
    return n < m_starts.size() ? m_text.substr(m_starts[n]) : std::string();
}

OvixArgument parseOvixArgument(std::string_view text)
{
    OvixArgument argument;
    std::string_view head = text;
    if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
        head = text.substr(0, colon);
        std::string_view list = text.substr(colon + 1);
        while (!list.empty()) {
            const auto comma = list.find(',');
            const std::string_view item = list.substr(0, comma);
            int number = -1;
            const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), number);
            // Text that is not a number counts as 0 only when it is "0" itself.
            if (error == std::errc{} && end == item.data() + item.size() && number >= 0 && number <= 99) {
                argument.ports.push_back(static_cast<std::uint8_t>(number));
            }
            if (comma == std::string_view::npos) {
                break;
            }
            list.remove_prefix(comma + 1);
        }
    }
    if (const auto hash = head.rfind('#'); hash != std::string_view::npos) {
        argument.proxy = std::string(head.substr(hash + 1));
        head = head.substr(0, hash);
    }
    argument.server = std::string(head);
    return argument;
}

}  // namespace veskar::commands
