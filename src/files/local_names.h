#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veskar::platform {
class TextEncoding;
}

namespace veskar::files {

// Names of the program's own files: partial files ("*.Veskar", as the downloads folder is read),
// delayed-message store files and the address books.
inline constexpr std::string_view partialFileSuffix = ".Veskar";
inline constexpr std::string_view storeFilePrefix = "VskDelMsg.";
inline constexpr std::string_view usersBookName = "VESKAR.UAB";
inline constexpr std::string_view serversBookName = "VESKAR.WAB";
// Appended to a peer's file name that would be taken for one of the program's own files.
inline constexpr std::string_view ownNameEscape = "_";

// Whether a file of this name (any case) would be taken for one of the program's own files.
bool isOwnFileName(std::string_view name);

// The local name (UTF-8) for a file name a peer sent (wire text of the network). A peer's name may
// carry folder parts or be "." or "..": only its last part is used, and a name that is nothing is
// "file", so a reception never writes outside the downloads folder. A name of one of the
// program's own files gets "_" appended ("file500.Veskar" is saved as "file500.Veskar_").
std::string localFileName(const platform::TextEncoding& encoding, std::string_view wireName);
// Local text (UTF-8 names and paths of this machine) to the network's wire text and back.
std::string toWire(const platform::TextEncoding& encoding, std::string_view local);
std::string toLocal(const platform::TextEncoding& encoding, std::string_view wire);
// The characters of a local name the network cannot carry, each once; empty when it can.
std::vector<std::string> uncarried(const platform::TextEncoding& encoding, std::string_view local);

} // namespace veskar::files
