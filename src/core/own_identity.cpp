/*
 * Works out the nick, computer name and user details from the settings, with fallbacks that leave
 * neither name empty.
 */
#include "core/own_identity.h"

#include "core/settings.h"

namespace veskar::core {

OwnIdentity OwnIdentity::derive(const core::Settings& settings, const std::string& loginName,
                                const std::string& computerName)
{
    OwnIdentity own;
    // A 20-character name keeps its first 15 characters.
    own.computerName = computerName.substr(0, computerNameCharsMax);
    if (own.computerName.empty()) {
        own.computerName = unknownComputerName;
    }
    if (!settings.nickName.empty()) {
        own.nick = settings.nickName.substr(0, nickCharsMax);
    } else if (!loginName.empty()) {
        own.nick = loginName.substr(0, nickCharsMax);
    } else {
        // Needs the computer name settled above: it is already cut and never empty.
        own.nick = own.computerName;
    }
    // The order is fixed by position in userInfo.
    own.userInfo = {settings.realName, settings.companyName, settings.address, settings.phoneNumber,
                    settings.email,    settings.webUrl,      settings.notes};
    own.currentLanAddress = settings.localIp;
    return own;
}

} // namespace veskar::core
