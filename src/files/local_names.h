#pragma once

#include <string>
#include <string_view>

namespace veskar::files {

// The local name (UTF-8) for a file name a peer sent (wire text). A peer's name may carry folder
// parts or be "." or "..": only its last part is used, and a name that is nothing is "file", so a
// reception never writes outside the downloads folder.
std::string localFileName(std::string_view wireName);
// Local text to wire text and back.
std::string toWire(std::string_view local);
std::string toLocal(std::string_view wire);

} // namespace veskar::files
