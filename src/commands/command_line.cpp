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

} // namespace veskar::commands
