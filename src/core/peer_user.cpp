/*
 * Fills and copies user records so that their names stay valid: ShortName keeps its text inside
 * itself, and a copied DisplayName is pointed at the copy's own nick where needed.
 */
#include "core/peer_user.h"

#include <algorithm>
#include <ostream>

namespace veskar::core {

void ShortName::assign(std::string_view text)
{
    const std::size_t count = std::min(text.size(), charsMax);
    std::copy_n(text.data(), count, m_chars);
    // Fills the rest and the terminator, so nothing of a longer earlier name is left: "Anna" is
    // followed by 12 zeros.
    std::fill(m_chars + count, m_chars + charsMax + 1, '\0');
}

std::ostream& operator<<(std::ostream& out, const ShortName& name)
{
    return out << name.view();
}

std::ostream& operator<<(std::ostream& out, const DisplayName& name)
{
    return out << name.view();
}

// Pointers are compared, not text. Where other shows its own nick, copying the pointer would tie
// this record to other's lifetime. nick is declared before displayName, so it is ready by then.
PeerUser::PeerUser(const PeerUser& other)
    : serial(other.serial), port(other.port), id(other.id), nick(other.nick),
      computerName(other.computerName),
      displayName(other.displayName.c_str() == other.nick.c_str() ? DisplayName(nick.c_str())
                                                                  : other.displayName),
      portFlags(other.portFlags), away(other.away), mainOwner(other.mainOwner), mainTalk(other.mainTalk),
      pingCounter(other.pingCounter)
{
}

PeerUser& PeerUser::operator=(const PeerUser& other)
{
    if (this != &other) {
        serial = other.serial;
        port = other.port;
        id = other.id;
        nick = other.nick;
        computerName = other.computerName;
        displayName =
            other.displayName.c_str() == other.nick.c_str() ? DisplayName(nick.c_str()) : other.displayName;
        portFlags = other.portFlags;
        away = other.away;
        mainOwner = other.mainOwner;
        mainTalk = other.mainTalk;
        pingCounter = other.pingCounter;
    }
    return *this;
}

} // namespace veskar::core
