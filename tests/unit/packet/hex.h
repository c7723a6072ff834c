/*
 * Turns spaced hex text into byte vectors, and copies spans into vectors so that tests can compare
 * them with ==.
 */
#pragma once

#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::core::test {

// "04 00 07 03" -> bytes; "(18 zeros)" style runs are written as "00*18".
inline std::vector<std::uint8_t> hex(std::string_view text)
{
    std::vector<std::uint8_t> out;
    std::istringstream in{std::string(text)};
    std::string token;
    while (in >> token) {
        std::size_t repeat = 1;
        if (const auto star = token.find('*'); star != std::string::npos) {
            // The count is decimal although the byte is hex: "00*18" gives eighteen zeros, not
            // twenty-four.
            repeat = std::stoul(token.substr(star + 1));
            token.resize(star);
        }
        out.insert(out.end(), repeat, static_cast<std::uint8_t>(std::stoul(token, nullptr, 16)));
    }
    return out;
}

inline std::vector<std::uint8_t> toVector(std::span<const std::uint8_t> bytes)
{
    return {bytes.begin(), bytes.end()};
}

} // namespace veskar::core::test
