#include "core/wire_text.h"

#include "core/network.h"
#include "core/port.h"
#include "platform/text_encoding.h"

namespace veskar::core {

bool sameName(const platform::TextEncoding& encoding, std::string_view a, std::string_view b)
{
    return encoding.equalNoCase(a, b);
}

bool sameName(const Network& network, std::string_view a, std::string_view b)
{
    return sameName(network.encoding(), a, b);
}

bool sameName(const Port& port, std::string_view a, std::string_view b)
{
    return sameName(port.network(), a, b);
}

std::string uncarriedText(const platform::TextEncoding& encoding, const std::vector<std::string>& missing)
{
    std::string characters;
    for (const std::string& character : missing) {
        characters += (characters.empty() ? "" : " ") + character;
    }
    return "The network text (" + encoding.name() + ") cannot carry " + characters;
}

bool sameWord(std::string_view a, std::string_view b)
{
    return platform::TextEncoding::windows1252().equalNoCase(a, b);
}

} // namespace veskar::core
