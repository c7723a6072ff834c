#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace veskar::console {

// What the console reads from a typed line.
std::string_view trim(std::string_view text);
// The first word and the rest, both trimmed.
std::pair<std::string_view, std::string_view> splitWord(std::string_view text);
// ASCII lower case: command words and answers are matched without case.
std::string lower(std::string_view text);

} // namespace veskar::console
