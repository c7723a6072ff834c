#include "files/local_names.h"

#include "platform/code_page.h"

namespace veskar::files {

std::string toWire(std::string_view local)
{
    return platform::CodePage::windows1252().fromUtf8(local);
}

std::string toLocal(std::string_view wire)
{
    return platform::CodePage::windows1252().toUtf8(wire);
}

std::string localFileName(std::string_view wireName)
{
    const auto cut = wireName.find_last_of("\\/");
    std::string name = toLocal(cut == std::string_view::npos ? wireName : wireName.substr(cut + 1));
    if (name.empty() || name == "." || name == "..") {
        return "file";
    }
    return name;
}

} // namespace veskar::files
