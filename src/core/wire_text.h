#pragma once

#include <string_view>

namespace veskar::core {

// Names on the wire (nicks, computer names, room names) compare without regard to case, by the
// wire code page's case table.
bool sameName(std::string_view a, std::string_view b);

} // namespace veskar::core
