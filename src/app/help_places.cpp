/*
 * Turns a place in the guide into a file path and an anchor, and finds out whether the desktop has
 * a program for web pages. The two jobs are independent: target only cuts strings, while
 * viewerPlaces gathers paths from the environment and viewerNamed reads the files behind them.
 * viewerPlaces opens no file itself, so listed paths may not exist. No state is kept between
 * calls.
 */
#include "app/help_places.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace veskar::app::help {

namespace {

// Lines like "text/html=firefox.desktop;" name a program; "text/html=" alone names none.
constexpr std::array<std::string_view, 2> pageTypes = {"text/html=", "x-scheme-handler/http="};
// A MIME list is a few kilobytes; a larger file is read no further.
constexpr std::size_t mimeListLinesMax = 100000;

// A variable set to an empty text counts as unset, so the fallback covers both cases.
std::string envOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::string(value) : fallback;
}

// Empty parts are dropped: "/a::/b:" gives "/a" and "/b", and an empty list gives no folders.
std::vector<std::string> splitFolders(const std::string& list)
{
    std::vector<std::string> folders;
    std::size_t start = 0;
    while (start <= list.size()) {
        // Without a further colon find returns npos, which min turns into the end of the list;
        // start then moves one past the size and the loop ends.
        const std::size_t end = std::min(list.find(':', start), list.size());
        if (end > start) {
            folders.push_back(list.substr(start, end - start));
        }
        start = end + 1;
    }
    return folders;
}

// A file that is missing or cannot be opened fails the first getline and so names no viewer.
bool namesViewer(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    for (std::size_t count = 0; count < mimeListLinesMax && std::getline(in, line); ++count) {
        for (const std::string_view type : pageTypes) {
            if (line.starts_with(type) &&
                line.find_first_not_of("; \t\r", type.size()) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// With "/guide/index.html" and "chatting.html#roles" the file is "/guide/chatting.html" and the
// anchor "roles". A place without a page, such as "#roles", stays on the contents page.
Target target(std::string_view contentsPath, std::string_view place)
{
    const std::size_t slash = contentsPath.rfind('/');
    const std::string folder(slash == std::string_view::npos ? std::string_view()
                                                             : contentsPath.substr(0, slash + 1));
    const std::size_t hash = place.find('#');
    const std::string_view page = place.substr(0, hash);
    Target found;
    found.file = page.empty() ? std::string(contentsPath) : folder + std::string(page);
    if (hash != std::string_view::npos) {
        found.anchor = std::string(place.substr(hash + 1));
    }
    return found;
}

ViewerPlaces viewerPlaces()
{
    const std::string home = envOr("HOME", "");
    ViewerPlaces places;
    places.browser = envOr("BROWSER", "");
    std::vector<std::string> configFolders = {envOr("XDG_CONFIG_HOME", home + "/.config")};
    for (std::string& folder : splitFolders(envOr("XDG_CONFIG_DIRS", "/etc/xdg"))) {
        configFolders.push_back(std::move(folder));
    }
    for (const std::string& folder : configFolders) {
        places.mimeLists.push_back(folder + "/mimeapps.list");
    }
    std::vector<std::string> dataFolders = {envOr("XDG_DATA_HOME", home + "/.local/share")};
    for (std::string& folder : splitFolders(envOr("XDG_DATA_DIRS", "/usr/local/share:/usr/share"))) {
        dataFolders.push_back(std::move(folder));
    }
    for (const std::string& folder : dataFolders) {
        places.mimeLists.push_back(folder + "/applications/mimeapps.list");
        places.mimeLists.push_back(folder + "/applications/mimeinfo.cache");
    }
    return places;
}

// A set $BROWSER settles it before any file is read; whether that program exists is not checked.
bool viewerNamed(const ViewerPlaces& places)
{
    if (!places.browser.empty()) {
        return true;
    }
    for (const std::string& path : places.mimeLists) {
        if (namesViewer(path)) {
            return true;
        }
    }
    return false;
}

} // namespace veskar::app::help
