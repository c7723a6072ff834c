/*
 * Builds the user's identity as UTF-8 from the settings, falling back on the login and computer
 * names, and converts the names to a network's encoding on request.
 */
#include "core/own_identity.h"

#include "core/settings.h"
#include "platform/text_encoding.h"
#include "platform/utf8.h"

namespace veskar::core {

namespace {

// The first charsMax characters of a UTF-8 text.
std::string firstCharacters(std::string_view text, std::size_t charsMax)
{
    std::size_t pos = 0;
    for (std::size_t count = 0; count < charsMax && pos < text.size(); ++count) {
        // Decoding moves pos past a whole character, so the cut never splits one: for "éab" and a
        // limit of 2, pos goes 0, 2, 3 and "éa" is returned, three bytes long.
        platform::utf8::decode(text, pos);
    }
    return std::string(text.substr(0, pos));
}

} // namespace

OwnIdentity OwnIdentity::derive(const core::Settings& settings, const std::string& loginName,
                                const std::string& computerName)
{
    OwnIdentity own;
    // Settled before the nick, which falls back on this name when neither a nickname nor a login
    // name is given.
    own.computerName = firstCharacters(computerName, computerNameCharsMax);
    if (own.computerName.empty()) {
        own.computerName = unknownComputerName;
    }
    if (!settings.nickName.empty()) {
        own.nick = firstCharacters(settings.nickName, nickCharsMax);
    } else if (!loginName.empty()) {
        own.nick = firstCharacters(loginName, nickCharsMax);
    } else {
        own.nick = own.computerName;
    }
    // The values are matched by position, so their order here must follow that of userInfo.
    own.userInfo = {settings.realName, settings.companyName, settings.address, settings.phoneNumber,
                    settings.email,    settings.webUrl,      settings.notes};
    own.currentLanAddress = settings.localIp;
    return own;
}

std::string OwnIdentity::wireNick(const platform::TextEncoding& encoding) const
{
    // Converted on each call because the encoding belongs to the network: one nick can travel as
    // different bytes on two networks.
    return encoding.fromUtf8(nick, nickCharsMax);
}

std::string OwnIdentity::wireComputerName(const platform::TextEncoding& encoding) const
{
    return encoding.fromUtf8(computerName, computerNameCharsMax);
}

} // namespace veskar::core
