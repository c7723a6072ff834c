#include "files_fixture.h"

namespace veskar::files::testing {
namespace {

struct RemoteFolderFixture : FilesFixture {
    void SetUp() override
    {
        // The base setup has to come first: it creates ann and the temporary folder that the paths
        // below are built from.
        FilesFixture::SetUp();
        write(guests(*ann) / "docs" / "report.txt", "hello");
        fs::create_directories(guests(*ann) / "docs" / "old");
        write(guests(*ann) / "readme.txt", "hi");
        // Lies beside ann's folder and not within her guest root, as a target for the symlink
        // test.
        write(base / "outside" / "secret.txt", "secret");
    }
    RemoteFolderModel* folder() const
    {
        return bob->frontend.folders.empty() ? nullptr : bob->frontend.folders.back();
    }
    std::vector<std::string> rowNames() const
    {
        std::vector<std::string> names;
        // Needs an open window, so the tests assert that folder() is not null first.
        for (const ListingEntry& row : folder()->rows()) {
            names.push_back(row.name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(RemoteFolderFixture, BrowsingDocsShowsDocsAndGoingUpShowsTheRoot)
{
    // The trailing backslash is dropped and the folder is shown in capitals, while the rows keep
    // the names they have on disk.
    bob->files.browseFolder(bob->user("ann"), "docs\\", true);
    world.advance(2000);
    ASSERT_NE(folder(), nullptr);
    EXPECT_EQ(folder()->caption(), "Remote folder - ann");
    EXPECT_EQ(folder()->currentFolder(), "DOCS");
    EXPECT_EQ(folder()->header(), "DOCS");
    EXPECT_TRUE(folder()->upEnabled());
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"old", "report.txt"}));
    EXPECT_EQ(folder()->statusText(), " 2 file(s)");
    const auto& rows = folder()->rows();
    // The order of the rows isn't assumed; with exactly two of them, report.txt is at 1 if it
    // isn't at 0.
    const std::size_t report = rows[0].name == "report.txt" ? 0 : 1;
    folder()->select(report);
    EXPECT_EQ(folder()->statusText(), " report.txt (5 bytes)");
    EXPECT_EQ(folder()->pathOf(report), "DOCS\\report.txt");

    folder()->goUp();
    world.advance(2000);
    ASSERT_EQ(bob->frontend.folders.size(), 1u) << "a second listing replaces the first";
    EXPECT_EQ(folder()->header(), "(Root folder)");
    EXPECT_FALSE(folder()->upEnabled());
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"docs", "readme.txt"}));

    // A file row is fetched, a folder row opened.
    const std::size_t readme = folder()->rows()[0].name == "readme.txt" ? 0 : 1;
    folder()->activate(readme);
    world.advance(3000);
    EXPECT_EQ(read(downloads(*bob) / "readme.txt"), "hi");
}

TEST_F(RemoteFolderFixture, PathsOutOfTheRootAreInvalidDirectories)
{
    fs::create_symlink(base / "outside", guests(*ann) / "link");
    // This first listing matters: a request without a grant gets the same Invalid directory text,
    // so only after it do the refusals below say something about the paths.
    bob->files.browseFolder(bob->user("ann"), "", true);
    world.advance(2000);
    ASSERT_NE(folder(), nullptr);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"docs", "readme.txt"})) << "symlinks are not listed";
    for (const char* path : {"..", "docs\\..\\..\\outside", "link", "nothing"}) {
        bob->files.browseFolder(bob->user("ann"), path, false);
        world.advance(2000);
    }
    for (const char* shown : {"Invalid directory ..", "Invalid directory DOCS\\..\\..\\OUTSIDE",
                              "Invalid directory LINK", "Invalid directory NOTHING"}) {
        EXPECT_TRUE(bob->saw(shown)) << shown;
    }
    // The refused requests leave the root listing on show as it was.
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"docs", "readme.txt"}));
}

TEST_F(RemoteFolderFixture, ListingWithoutAGrantIsRefusedAndTheWindowGoesWithItsPort)
{
    // docs exists, so this refusal comes from the missing grant; the same request with true is
    // listed further down.
    bob->files.browseFolder(bob->user("ann"), "docs", false);
    world.advance(2000);
    EXPECT_TRUE(bob->saw("Invalid directory DOCS"));
    EXPECT_EQ(folder(), nullptr);

    bob->files.browseFolder(bob->user("ann"), "docs", true);
    world.advance(2000);
    ASSERT_NE(folder(), nullptr);
    bob->core.presence().closePort(bob->port(), false);
    world.advance(2000);
    EXPECT_EQ(folder(), nullptr) << "the window goes with its port";
}

TEST_F(RemoteFolderFixture, SeveralThousandEntriesArriveInFull)
{
    constexpr int count = 3000;
    // The names come to 97,890 bytes, 29 fixed characters each plus 10,890 digits in all. That is
    // more than the 65,507 bytes one UDP datagram can carry over IPv4, so the count also covers a
    // listing too long for a single plain datagram.
    for (int i = 0; i < count; ++i) {
        write(guests(*ann) / "many" / ("file with a longish name " + std::to_string(i) + ".txt"), "");
    }
    bob->files.browseFolder(bob->user("ann"), "many", true);
    world.advance(5000);
    ASSERT_NE(folder(), nullptr);
    EXPECT_EQ(folder()->rows().size(), static_cast<std::size_t>(count));
}

TEST_F(RemoteFolderFixture, RowActionsToAGoneUserSayUnreachable)
{
    bob->files.browseFolder(bob->user("ann"), "", true);
    world.advance(2000);
    ASSERT_NE(folder(), nullptr);
    ann->core.presence().closePort(ann->port(), false);
    world.advance(2000);
    folder()->goUp();
    // Row 0 may be the folder or the file; either action needs ann, so exactly one box is expected
    // whichever comes first.
    folder()->activate(0);
    EXPECT_EQ(bob->frontend.boxes,
              (std::vector<std::string>{"ann: User is unreacheable !"})); // up is disabled at root
}

TEST_F(RemoteFolderFixture, RemoteRunPassesPathAndParametersAndReportsCompletion)
{
    bob->files.executeRemote(bob->user("ann"), "docs\\report.txt", "-x \"a b\"", "");
    world.advance(2000);
    ASSERT_EQ(ann->runs.size(), 1u);
    EXPECT_EQ(ann->runs[0].first, (guests(*ann) / "docs" / "report.txt").string());
    EXPECT_EQ(ann->runs[0].second, "-x \"a b\"");
    EXPECT_TRUE(bob->saw("Execution completed: ann ran docs\\report.txt"));
}

} // namespace
} // namespace veskar::files::testing
