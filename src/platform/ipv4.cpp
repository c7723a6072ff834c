/*
 * Converts IPv4 addresses from and to dotted text, with a strict parser that takes exactly four
 * decimal numbers and nothing around them.
 */
#include "platform/ipv4.h"

#include <charconv>
#include <cstdio>

namespace veskar::platform {

std::optional<Ipv4Address> Ipv4Address::parse(std::string_view dotted)
{
    std::uint8_t octets[4] = {};
    const char* p = dotted.data();
    const char* end = dotted.data() + dotted.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (p == end || *p != '.') {
                return std::nullopt;
            }
            ++p;
        }
        if (p == end || *p < '0' || *p > '9') {
            return std::nullopt;
        }
        unsigned value = 0;
        auto [next, ec] = std::from_chars(p, end, value);
        // The length limit stops long runs of leading zeros: "001" reads as 1, in decimal, but
        // "0001" is refused although its value would fit.
        if (ec != std::errc{} || value > 255 || next - p > 3) {
            return std::nullopt;
        }
        octets[i] = static_cast<std::uint8_t>(value);
        p = next;
    }
    if (p != end) {
        return std::nullopt;
    }
    return fromOctets(octets[0], octets[1], octets[2], octets[3]);
}

std::string Ipv4Address::toString() const
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", octet(0), octet(1), octet(2), octet(3));
    return text;
}

} // namespace veskar::platform
