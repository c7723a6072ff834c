#include "commands/user_lookup.h"

#include "core/peer_user.h"
#include "core/port.h"
#include "core/wire_text.h"

namespace veskar::commands {

namespace {

UserLookup fromMatches(std::vector<core::PeerUser*> matches)
{
    UserLookup found;
    if (matches.size() == 1) {
        found.user = matches.front();
    } else if (matches.size() > 1) {
        found.candidates = std::move(matches);
    }
    return found;
}

} // namespace

UserLookup lookUpUser(const core::Port& port, std::string_view typed)
{
    if (typed.empty()) {
        return {};
    }
    std::vector<core::PeerUser*> byNick;
    for (const auto& user : port.users()) {
        if (core::sameName(port, user->nick, typed)) {
            byNick.push_back(user.get());
        }
    }
    if (!byNick.empty()) {
        return fromMatches(std::move(byNick));
    }
    // "nick (computer)": the nick runs to the last " (", the computer name to the closing ")".
    const auto open = typed.rfind(" (");
    if (open != std::string_view::npos && typed.back() == ')') {
        const std::string_view nick = typed.substr(0, open);
        const std::string_view computer = typed.substr(open + 2, typed.size() - open - 3);
        std::vector<core::PeerUser*> byBoth;
        for (const auto& user : port.users()) {
            if (core::sameName(port, user->nick, nick) &&
                core::sameName(port, user->computerName, computer)) {
                byBoth.push_back(user.get());
            }
        }
        if (!byBoth.empty()) {
            return fromMatches(std::move(byBoth));
        }
    }
    for (const auto& user : port.users()) {
        if (user->id.toString() == typed) {
            return UserLookup{.user = user.get(), .candidates = {}};
        }
    }
    return {};
}

std::string ambiguousUserText(std::string_view typed, const std::vector<core::PeerUser*>& candidates)
{
    std::string text = std::string(typed) + " names " + std::to_string(candidates.size()) + " users:";
    bool sameComputer = false;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const core::PeerUser& user = *candidates[i];
        text += (i == 0 ? " " : ", ") + user.nick + " (" + user.computerName + ")";
        for (std::size_t j = 0; j < i; ++j) {
            sameComputer =
                sameComputer || core::sameName(*user.port, candidates[j]->computerName, user.computerName);
        }
    }
    if (sameComputer) {
        // Two instances on one computer differ only by their ids.
        text += "; ids:";
        for (const core::PeerUser* user : candidates) {
            text += " " + user->id.toString();
        }
        return text + ". Name one by its id.";
    }
    return text + ". Name one with its computer, as in " + candidates.front()->nick + " (" +
           candidates.front()->computerName + ").";
}

} // namespace veskar::commands
