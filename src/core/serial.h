#pragma once

#include <cstdint>

namespace veskar::core {

// Every model object carries a serial that is never reused while the program runs. Deferred
// commands and dialogs keep serials, not pointers, and re-find their objects before acting.
using Serial = std::uint64_t;

Serial nextSerial();

} // namespace veskar::core
