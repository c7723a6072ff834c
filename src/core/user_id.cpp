/*
 * Renders a user as 14 hexadecimal characters, which with the terminator fit the 20-byte buffer.
 */
#include "core/user_id.h"

#include <cstdio>

namespace veskar::core {

std::string UserId::toString() const
{
    char text[20];
    std::snprintf(text, sizeof text, "%02X.%02X.%02X.%02X#%02X", address.octet(0), address.octet(1),
                  address.octet(2), address.octet(3), slot);
    return text;
}

} // namespace veskar::core
