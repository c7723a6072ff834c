/*
 * Splits the argument from the right: the port list after the last colon, then the proxy after the
 * last '#' before it, and the rest is the server. "srv#prox:5,200,7" gives server "srv", proxy
 * "prox" and ports 5 and 7. Nothing is reported as an error; missing parts stay empty.
 */
#include "relay/ovix_argument.h"

#include <charconv>

namespace veskar::relay {

OvixArgument parseOvixArgument(std::string_view text)
{
    OvixArgument argument;
    std::string_view head = text;
    if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
        head = text.substr(0, colon);
        std::string_view list = text.substr(colon + 1);
        while (!list.empty()) {
            const auto comma = list.find(',');
            const std::string_view item = list.substr(0, comma);
            int number = -1;
            const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), number);
            // Text that is not a number counts as 0 only when it is "0" itself.
            if (error == std::errc{} && end == item.data() + item.size() && number >= 0 && number <= 99) {
                argument.ports.push_back(static_cast<std::uint8_t>(number));
            }
            if (comma == std::string_view::npos) {
                break;
            }
            list.remove_prefix(comma + 1);
        }
    }
    if (const auto hash = head.rfind('#'); hash != std::string_view::npos) {
        argument.proxy = std::string(head.substr(hash + 1));
        head = head.substr(0, hash);
    }
    argument.server = std::string(head);
    return argument;
}

} // namespace veskar::relay
