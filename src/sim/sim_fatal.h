#pragma once

#include "platform/ipv4.h"

#include <string>
#include <string_view>

namespace veskar::sim {

// A simulated world that is set up wrongly, or a loop that would wait for ever, is a fault of the
// test: stop at once with a message that says what went wrong (and the seed, when one is known).
[[noreturn]] void simFatal(std::string_view message);

// Dotted text to an address for world set-ups; bad text is a fault of the test.
platform::Ipv4Address ipv4(std::string_view dotted);

} // namespace veskar::sim
