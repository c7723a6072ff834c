#include "files/local_names.h"

#include "platform/text_encoding.h"

namespace veskar::files {

std::string toWire(const platform::TextEncoding& encoding, std::string_view local)
{
    return encoding.fromUtf8(local);
}

std::string toLocal(const platform::TextEncoding& encoding, std::string_view wire)
{
    return encoding.toUtf8(wire);
}

std::vector<std::string> uncarried(const platform::TextEncoding& encoding, std::string_view local)
{
    return encoding.missingCharacters(local);
}

bool isOwnFileName(std::string_view name)
{
    // The program's own names are ASCII; a local name is UTF-8, whose other bytes fold to nothing
    // ASCII in the protocol's code page.
    const platform::TextEncoding& page = platform::TextEncoding::windows1252();
    const auto startsWith = [&](std::string_view prefix) {
        return name.size() >= prefix.size() && page.equalNoCase(name.substr(0, prefix.size()), prefix);
    };
    const auto endsWith = [&](std::string_view suffix) {
        return name.size() > suffix.size() &&
               page.equalNoCase(name.substr(name.size() - suffix.size()), suffix);
    };
    return endsWith(partialFileSuffix) || startsWith(storeFilePrefix) ||
           page.equalNoCase(name, usersBookName) || page.equalNoCase(name, serversBookName);
}

std::string localFileName(const platform::TextEncoding& encoding, std::string_view wireName)
{
    const auto cut = wireName.find_last_of("\\/");
    std::string name = toLocal(encoding, cut == std::string_view::npos ? wireName : wireName.substr(cut + 1));
    if (name.empty() || name == "." || name == "..") {
        return "file";
    }
    if (isOwnFileName(name)) {
        // A peer's file never passes for one of ours: a partial file found again would be resumed
        // with its bytes, a store file or address book read as ours.
        name += std::string(ownNameEscape);
    }
    return name;
}

} // namespace veskar::files
