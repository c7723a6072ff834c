#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veskar::platform {
class TextEncoding;
}

namespace veskar::core {

class Network;
class Port;

// Names on the wire (nicks, computer names, room names) compare without regard to case, by the
// characters their network reads them as: a nick sent in Windows-1252 and the same nick sent in
// UTF-8 are one name.
bool sameName(const platform::TextEncoding& encoding, std::string_view a, std::string_view b);
bool sameName(const Network& network, std::string_view a, std::string_view b);
bool sameName(const Port& port, std::string_view a, std::string_view b);
// "The network text (WINDOWS-1252) cannot carry 日 本": local text the network's encoding lacks
// characters for, named.
std::string uncarriedText(const platform::TextEncoding& encoding, const std::vector<std::string>& missing);
// The setting that would carry it, for the end of such a refusal.
inline constexpr std::string_view encodingHintText =
    "set the network's text encoding to UTF-8 (\"Text encoding\" in the network's menu, \":encoding UTF-8\" "
    "on the console)";

// For words of the program's own (commands, setting values, server addresses), which are ASCII.
bool sameWord(std::string_view a, std::string_view b);

} // namespace veskar::core
