#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::commands {

// A typed command line cut into words: spaces separate words, a word that begins with a double
// quote runs to the next double quote (both dropped). Word 0 is the command word. At most
// wordsMax words are kept; the rest of a longer line is ignored.
class CommandLine {
public:
    static constexpr std::size_t wordsMax = 50;

    // text is the line after its "/".
    explicit CommandLine(std::string_view text);

    // Word n, or empty when the line has fewer words.
    const std::string& word(std::size_t n) const;
    std::size_t wordCount() const { return m_words.size(); }
    // The typed text from where word n starts (after its opening quote) to the end of the line;
    // empty when there is no word n.
    std::string restFrom(std::size_t n) const;

private:
    std::string m_text;
    std::vector<std::string> m_words;
    std::vector<std::size_t> m_starts;
};

} // namespace veskar::commands
