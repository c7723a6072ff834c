#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::app::help {

// The places of the user guide that the program opens: a page of the guide's folder, with the
// anchor of a section after "#". Each window knows its place; F1 and its Help button open it.
inline constexpr std::string_view contents = "index.html";
inline constexpr std::string_view gettingStarted = "getting-started.html";
inline constexpr std::string_view chatting = "chatting.html";
inline constexpr std::string_view lists = "chatting.html#rooms";
inline constexpr std::string_view roles = "chatting.html#roles";
inline constexpr std::string_view userInformation = "chatting.html#user-information";
inline constexpr std::string_view compose = "messages.html#compose";
inline constexpr std::string_view messagesWindow = "messages.html#messages-window";
inline constexpr std::string_view addressBooks = "messages.html#address-books";
inline constexpr std::string_view transfers = "files.html#sending";
inline constexpr std::string_view receivedFiles = "files.html#receiving";
inline constexpr std::string_view remoteFolders = "files.html#remote-folders";
inline constexpr std::string_view questions = "privacy.html#questions";
inline constexpr std::string_view ovix = "ovix.html#joining";
inline constexpr std::string_view ovixServers = "ovix.html#address-book";
inline constexpr std::string_view console = "console.html";
// The setup sheet's pages, in page order.
inline constexpr std::array<std::string_view, 4> setupPages = {
    "settings.html#general", "settings.html#permissions", "settings.html#user-information",
    "settings.html#advanced"};

// A place split into the file beside the guide's contents page and the anchor ("" for the top).
struct Target {
    std::string file;
    std::string anchor;
};
// contentsPath: the guide's index.html.
Target target(std::string_view contentsPath, std::string_view place);

// Where the desktop names a program for web pages: $BROWSER, and the MIME lists of the XDG
// folders (mimeapps.list, applications/mimeapps.list and applications/mimeinfo.cache).
struct ViewerPlaces {
    std::string browser;
    std::vector<std::string> mimeLists;
};
ViewerPlaces viewerPlaces();
// True when one of them names a program for HTML pages, so the guide can open in it; false means
// the program shows the guide itself.
bool viewerNamed(const ViewerPlaces& places);

} // namespace veskar::app::help
