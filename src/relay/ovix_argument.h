#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::relay {

// The "ovix" argument: server[#proxy][:ports].
struct OvixArgument {
    std::string server;
    std::string proxy;
    std::vector<std::uint8_t> ports; // the listed numbers from 0 to 99, in order
};

OvixArgument parseOvixArgument(std::string_view text);

} // namespace veskar::relay
