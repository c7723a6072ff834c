#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veskar::core {
class Port;
struct PeerUser;
} // namespace veskar::core

namespace veskar::commands {

// Whom a typed name means among the users of a port. A nick names a user only while no other
// user of the port has it; "nick (computer)", as the display name of a shared nick reads, or the
// user's id ("0A.00.00.01#00") picks one of those that share it. Texts are wire texts.
struct UserLookup {
    core::PeerUser* user = nullptr;
    // Every user the name fits, when it fits more than one.
    std::vector<core::PeerUser*> candidates;

    bool ambiguous() const { return !candidates.empty(); }
};

UserLookup lookUpUser(const core::Port& port, std::string_view typed);

// The notice for a name that fits several users: each of them, and how to pick one.
std::string ambiguousUserText(std::string_view typed, const std::vector<core::PeerUser*>& candidates);

} // namespace veskar::commands
