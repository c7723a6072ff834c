/*
 * Checks how a place in the guide becomes a file and a section, and how lists of MIME handlers
 * decide whether a web browser is named. The first test works on path text alone; the second
 * writes one small list file per case and asks viewerNamed about it.
 */
#include "app/help_places.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// The program finds the guide's places beside its contents page, and opens them in the desktop's
// web browser only where the desktop names one.

namespace veskar::app::help {
namespace {

// The folder comes from the contents page, the file from the text before the # and the section
// from the text after it. A place that is only a section stays on the contents page.
TEST(HelpPlaces, APlaceIsAFileBesideTheContentsAndASection)
{
    struct Case {
        std::string_view place;
        std::string file;
        std::string anchor;
    } cases[] = {
        {contents, "/usr/share/veskar/help/index.html", ""},
        {"settings.html#advanced", "/usr/share/veskar/help/settings.html", "advanced"},
        {"#contents", "/usr/share/veskar/help/index.html", "contents"},
    };
    for (const Case& c : cases) {
        const Target found = target("/usr/share/veskar/help/index.html", c.place);
        EXPECT_EQ(found.file, c.file) << c.place;
        EXPECT_EQ(found.anchor, c.anchor) << c.place;
    }
}

TEST(HelpPlaces, TheGuideGoesToTheBrowserOnlyWhereTheDesktopNamesOne)
{
    char pattern[] = "/tmp/veskar-viewer-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path folder = pattern;
    struct Case {
        const char* what;
        std::string browser;
        std::string list; // the one MIME list's text; empty: no such file
        bool named;
    } cases[] = {
        {"nothing at all", "", "", false},
        {"$BROWSER", "lynx", "", true},
        {"a default for web pages", "", "[Default Applications]\ntext/html=firefox-esr.desktop\n", true},
        {"a handler of http links", "", "[MIME Cache]\nx-scheme-handler/http=chromium.desktop;\n", true},
        {"an empty default", "", "[Default Applications]\ntext/html=\n", false},
        {"only other types", "", "[MIME Cache]\nimage/png=eog.desktop;\ntext/plain=gedit.desktop;\n", false},
    };
    for (const Case& c : cases) {
        const std::filesystem::path list = folder / "mimeinfo.cache";
        // Without this, a case that has no list would be judged by the previous one's.
        std::filesystem::remove(list);
        if (!c.list.empty()) {
            std::ofstream(list) << c.list;
        }
        // The first list is never created, so a missing file must not end the search before the
        // second one is read. An entry counts only with a handler after its equals sign.
        const ViewerPlaces places{.browser = c.browser,
                                  .mimeLists = {(folder / "missing.list").string(), list.string()}};
        EXPECT_EQ(viewerNamed(places), c.named) << c.what;
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace veskar::app::help
