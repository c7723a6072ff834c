#pragma once

#include <cstdint>

namespace veskar::core {

// How a chat line is drawn: own text, others' text and notices, system lines.
enum class LineKind : std::uint8_t { Own = 4, Others = 8, System = 16 };

} // namespace veskar::core
