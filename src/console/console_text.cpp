/*
 * Small text helpers for splitting typed lines; the trimmed and split results are views into the
 * caller's text, which must outlive them.
 */
#include "console/console_text.h"

#include <algorithm>

namespace veskar::console {

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

std::pair<std::string_view, std::string_view> splitWord(std::string_view text)
{
    text = trim(text);
    // Only a space ends the word, so a tab inside stays part of it. " set  Nick Ann " gives "set"
    // and "Nick Ann".
    const auto space = text.find(' ');
    if (space == std::string_view::npos) {
        return {text, {}};
    }
    return {text.substr(0, space), trim(text.substr(space + 1))};
}

std::string lower(std::string_view text)
{
    std::string out(text);
    // Bytes outside A to Z pass unchanged, which keeps multi-byte UTF-8 characters intact.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

} // namespace veskar::console
