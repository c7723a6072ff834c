#pragma once

#include <array>
#include <string>

namespace veskar::platform {
class TextEncoding;
}

namespace veskar::core {

struct Settings;

// Who this instance is on every port. The texts are the user's own, in UTF-8; each network gets
// them in its encoding, cut to its fields.
struct OwnIdentity {
    static constexpr std::size_t nickCharsMax = 15;
    static constexpr std::size_t computerNameCharsMax = 15;
    static constexpr const char* unknownComputerName = "NONAME";

    std::string nick;
    std::string computerName;
    // Real name, company, address, phone, e-mail, web page, notes: sent on request.
    std::array<std::string, 7> userInfo;
    bool away = false;
    std::string currentLanAddress; // dotted text; empty until known
    std::string broadcastAddress;  // dotted text; empty means 255.255.255.255

    // Nick: the chosen one, else the login name cut to 15 characters, else the computer name.
    // Computer name: cut to 15 characters, "NONAME" when it cannot be read.
    static OwnIdentity derive(const core::Settings& settings, const std::string& loginName,
                              const std::string& computerName);

    // The nick and the computer name as a network carries them: in its encoding, cut between two
    // characters to the 15 bytes of a name field.
    std::string wireNick(const platform::TextEncoding& encoding) const;
    std::string wireComputerName(const platform::TextEncoding& encoding) const;
};

} // namespace veskar::core
