#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veskar::core {
class Network;
}

namespace veskar::app {

class ConfigStore;
class Program;

// "Text encoding" of a network, as every front end changes it: the network sends in the encoding
// of that iconv name from now on and shows its texts anew, and the choice is kept (and saved at
// once) for the next time the network is joined.
struct EncodingChange {
    bool ok = false;
    std::string error;    // why the name was refused
    std::string notSaved; // taken, but not written (empty when saved)
};
EncodingChange setTextEncoding(Program& program, ConfigStore& store, core::Network& network,
                               std::string_view name);

inline constexpr std::string_view encodingNotSavedText =
    "The text encoding could not be saved; your settings file cannot be written. It lasts until Veskar ends.";

// The encodings to choose from: the ones offered, and after them the one in force when it is
// another (chosen on the console by its iconv name).
std::vector<std::string> encodingChoices(std::string_view current);

// "Cyrillic (WINDOWS-1251)": an encoding's name with what it is for, for menus and lists.
std::string encodingCaption(std::string_view name);

} // namespace veskar::app
