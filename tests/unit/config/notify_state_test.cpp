/*
 * Checks the size texts and the two icons that tell the user of unread chats and received files. A
 * recording frontend keeps the icon changes it is told, so the tests compare both the state and
 * the exact sequence of notices. The files icon is tested first as a rule on entries, then against
 * a folder on disk.
 */
#include "app/notify_state.h"
#include "support/recording_frontend.h"
#include "unit/config/config_env.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace veskar::app {
namespace {

using veskar::testing::RecordingFrontend;

TEST(FormatSize, Table)
{
    // Units are powers of 1000, not 1024: 1048575 / 1000000 = 1.048575 gives 1.05 MB. kB shows one
    // decimal, MB and GB two, and a negative number is printed as plain bytes.
    const std::vector<std::pair<std::int32_t, const char*>> cases = {
        {0, "0 bytes"},       {-5, "-5 bytes"},        {999, "999 bytes"},
        {1024, "1.0 kB"},     {1536, "1.5 kB"},        {1048575, "1.05 MB"},
        {1048576, "1.05 MB"}, {1073741824, "1.07 GB"}, {INT32_MAX, "2.15 GB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(formatSize(bytes), text) << bytes;
    }
}

TEST(UnreadChats, ListOnceEachAndIconOnlyOnEmptyToNonEmptyAndBack)
{
    RecordingFrontend frontend;
    NotifyState state(frontend);

    state.chatUnreadChanged(7, 1);
    state.chatUnreadChanged(9, 3);
    state.chatUnreadChanged(7, 2); // already listed
    EXPECT_EQ(state.unreadChats(), (std::vector<std::uint64_t>{7, 9}));
    EXPECT_EQ(state.firstUnreadChat(), 7u);
    // Three changes give a single icon notice, because only the first found the list empty.
    EXPECT_EQ(frontend.programIcons, std::vector<ProgramIcon>{ProgramIcon::Unread});

    // Chat 9 is still unread, so the icon stays; it goes back to normal only when 9 is read as
    // well.
    state.chatUnreadChanged(7, 0);
    EXPECT_EQ(state.firstUnreadChat(), 9u);
    state.chatUnreadChanged(7, 0); // read twice: nothing more
    state.chatUnreadChanged(9, 0);
    EXPECT_FALSE(state.firstUnreadChat());
    EXPECT_FALSE(state.unreadShown());
    state.chatUnreadChanged(7, 1); // unread again: listed once more, at the end
    EXPECT_EQ(state.unreadChats(), std::vector<std::uint64_t>{7});
    EXPECT_EQ(frontend.programIcons,
              (std::vector<ProgramIcon>{ProgramIcon::Unread, ProgramIcon::Normal, ProgramIcon::Unread}));
    EXPECT_EQ(programIconTip(ProgramIcon::Unread), "Veskar (you have unread messages)");
    EXPECT_EQ(programIconTip(ProgramIcon::Normal), "Veskar");
}

TEST(FilesIcon, EntryRules)
{
    struct Case {
        DownloadEntry entry;
        FilesIcon icon;
    };
    // The ending is compared without regard to case. A folder normally counts for nothing, but one
    // with the ending counts as a partial file.
    const std::vector<Case> cases = {
        {{"file000.Veskar", false}, FilesIcon::PartialOnly},
        {{"x.vESKAR", false}, FilesIcon::PartialOnly},
        {{".Veskar", false}, FilesIcon::Received}, // nothing before the ending: a received file
        {{"report.pdf", false}, FilesIcon::Received},
        {{"Veskar", false}, FilesIcon::Received},
        {{"sub", true}, FilesIcon::None},
        {{"half.Veskar", true}, FilesIcon::PartialOnly},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(entryIcon(c.entry), c.icon) << c.entry.name;
    }
    // One received file outweighs any partial ones, and a plain folder changes nothing.
    EXPECT_EQ(wantedFilesIcon({{"a.Veskar", false}, {"b.txt", false}}), FilesIcon::Received);
    EXPECT_EQ(wantedFilesIcon({{"a.Veskar", false}, {"d", true}}), FilesIcon::PartialOnly);
    EXPECT_EQ(wantedFilesIcon({}), FilesIcon::None);
}

class FilesIconTest : public test::ConfigEnv {};

TEST_F(FilesIconTest, FollowsTheDownloadsFolder)
{
    RecordingFrontend frontend;
    NotifyState state(frontend);
    const std::string folder = home() + "/Veskar files";

    // The icon already starts as None, so this call must not send a notice.
    state.refreshFilesIcon(folder); // no folder yet: counts as empty
    EXPECT_EQ(state.filesIcon(), FilesIcon::None);

    // The subfolder stays until the end, so the later return to None also shows that it does not
    // count.
    std::filesystem::create_directories(folder + "/sub");
    writeFile(folder + "/file000.Veskar", "part");
    state.refreshFilesIcon(folder);
    writeFile(folder + "/done.txt", "whole");
    state.refreshFilesIcon(folder);
    state.refreshFilesIcon(folder); // unchanged: nothing is told
    std::filesystem::remove(folder + "/file000.Veskar");
    std::filesystem::remove(folder + "/done.txt");
    state.refreshFilesIcon(folder);

    EXPECT_EQ(frontend.filesIcons,
              (std::vector<FilesIcon>{FilesIcon::PartialOnly, FilesIcon::Received, FilesIcon::None}));

    writeFile(folder + "/again.bin", "x");
    state.refreshFilesIcon(folder);
    state.removeFilesIcon();
    state.removeFilesIcon();
    EXPECT_EQ(frontend.filesIcons.back(), FilesIcon::None);
    // Three notices from before, one for again.bin and one for the first removal; the second
    // removal finds no icon and adds nothing.
    EXPECT_EQ(frontend.filesIcons.size(), 5u);
}

} // namespace
} // namespace veskar::app
