/*
 * Builds a small tree in a temporary folder and asks GuestPath to resolve and open guest paths in
 * it, some that must land inside the root and some that must fail. Guest paths may use either
 * slash and any letter case, while the result carries the spelling on disk. The test parameter
 * picks one of two lookup methods, and both must meet the same expectations except where a link is
 * followed.
 */
#include "platform/guest_path.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace veskar::platform {
namespace {

namespace fs = std::filesystem;

// A guest root with files, folders, a FIFO and symlinks, and a secret beside it that no guest
// path may reach. Each test runs once with openat2 and once with the plain component walk.
class GuestPathTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        GuestPath::forceComponentWalk(GetParam());
        // mkdtemp writes the final name over the X characters, so the pattern must be a writable
        // array.
        char pattern[] = "/tmp/veskar-guest-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_base = pattern;
        m_root = m_base / "root";
        fs::create_directories(m_root / "Docs" / "Sub");
        fs::create_directories(m_base / "outside");
        write(m_root / "Docs" / "Report.TXT", "hello");
        write(m_root / "Docs" / "Sub" / "deep.bin", "x");
        write(m_base / "outside" / "secret.txt", "secret");
        // Its path begins with the root's path as plain text, so comparing prefixes without the
        // separator after "root" would let it in.
        write(m_base / "root-sibling.txt", "secret");
        fs::create_symlink("../outside", m_root / "out_link");
        fs::create_symlink(m_base / "outside" / "secret.txt", m_root / "abs_link");
        fs::create_symlink("Docs/Report.TXT", m_root / "in_link");
        // Following this link would lead to /etc by a path that has no ".." in it.
        fs::create_directory_symlink("/", m_root / "Docs" / "slash");
        ASSERT_EQ(::mkfifo((m_root / "pipe").c_str(), 0600), 0);
    }

    void TearDown() override
    {
        // The switch is static and outlives the test, so it is put back for whatever runs next in
        // the process.
        GuestPath::forceComponentWalk(false);
        fs::remove_all(m_base);
    }

    // The temporary stream closes at the end of the statement, so the text is written out before
    // the next step looks at the file.
    static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

    std::string root() const { return m_root.string(); }

    fs::path m_base;
    fs::path m_root;
};

TEST_P(GuestPathTest, HostilePathsAreRefused)
{
    // "Docs/Sub/../../../outside/secret.txt" goes two folders down and three up, ending one above
    // the root. Full paths elsewhere and drive paths are refused, not read as names below the
    // root.
    const char* hostile[] = {
        "..\\outside\\secret.txt",
        "../root-sibling.txt",
        "Docs\\..\\..\\root-sibling.txt",
        "Docs/Sub/../../../outside/secret.txt",
        "/etc/passwd",
        "\\etc\\passwd",
        "\\\\server\\share\\secret.txt",
        "C:\\Windows\\win.ini",
        "c:root-sibling.txt",
        "C:",
        "out_link\\secret.txt",
        "OUT_LINK/SECRET.TXT",
        "abs_link",
        "Docs\\slash\\etc\\passwd",
        "docs\\SLASH\\etc",
        "..",
        ".\\..",
    };
    for (const char* path : hostile) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(GuestPath::resolve(root(), path));
        EXPECT_FALSE(GuestPath::openFile(root(), path));
        EXPECT_FALSE(GuestPath::openDirectory(root(), path));
    }
}

TEST_P(GuestPathTest, LegitimatePathsMapOntoTheNamesOnDisk)
{
    struct Case {
        const char* path;
        const char* relative;
        bool directory;
    };
    // Going up is allowed while the path stays inside: in ".\Docs\.\Sub\..\Report.txt" the dots
    // drop out and ".." cancels "Sub". "Docs\.." ends on the root itself, whose relative path is
    // empty.
    const Case cases[] = {
        {"Docs\\Report.TXT", "Docs/Report.TXT", false},
        {"docs/report.txt", "Docs/Report.TXT", false},
        {"DOCS\\SUB\\DEEP.BIN", "Docs/Sub/deep.bin", false},
        {".\\Docs\\.\\Sub\\..\\Report.txt", "Docs/Report.TXT", false},
        {"Docs\\\\Report.TXT", "Docs/Report.TXT", false},
        {"Docs\\Sub\\", "Docs/Sub", true},
        {"", "", true},
        {"Docs\\..", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto found = GuestPath::resolve(root(), c.path);
        ASSERT_TRUE(found);
        EXPECT_EQ(found.value->relative, c.relative);
        EXPECT_EQ(found.value->isDirectory, c.directory);
    }
    // A full path this machine handed out (a resumed transfer names its file so) is taken below
    // the root, in any case and with either separator; the root's siblings stay out of reach.
    std::string rootInOtherCase = root();
    // The root's last component is "root", so swapping four characters changes only its case.
    rootInOtherCase.replace(rootInOtherCase.size() - 4, 4, "ROOT");
    for (const std::string& full : {root() + "\\Docs\\Report.TXT", rootInOtherCase + "/docs/report.txt"}) {
        SCOPED_TRACE(full);
        auto found = GuestPath::resolve(root(), full);
        ASSERT_TRUE(found);
        EXPECT_EQ(found.value->relative, "Docs/Report.TXT");
        EXPECT_TRUE(GuestPath::openFile(root(), full));
    }
    // The second path starts with the root and then climbs out, so a matching prefix must not end
    // the checks.
    for (const std::string& outside : {root() + "-sibling.txt", root() + "\\..\\root-sibling.txt",
                                       m_base.string() + "/outside/secret.txt"}) {
        SCOPED_TRACE(outside);
        EXPECT_FALSE(GuestPath::openFile(root(), outside));
    }
    auto report = GuestPath::resolve(root(), "docs\\report.txt");
    ASSERT_TRUE(report);
    EXPECT_EQ(report.value->name, "Report.TXT");
    EXPECT_EQ(report.value->folder, root() + "/Docs");
    EXPECT_EQ(report.value->sizeBytes, 5u);

    auto file = GuestPath::openFile(root(), "DOCS\\report.TXT");
    ASSERT_TRUE(file);
    // The zeroed buffer leaves a terminator after the five bytes read, which EXPECT_STREQ needs.
    char text[8] = {};
    EXPECT_EQ(::read(file.value->get(), text, sizeof text), 5);
    EXPECT_STREQ(text, "hello");
    EXPECT_TRUE(GuestPath::openDirectory(root(), "docs\\sub"));
}

TEST_P(GuestPathTest, WrongKindsMissingNamesAndLongPathsAreTold)
{
    EXPECT_EQ(GuestPath::openFile(root(), "Docs").error, GuestPathError::NotAFile);
    // A plain open of a FIFO for reading waits for a writer, and there is none here, so the
    // refusal must come without that wait.
    EXPECT_EQ(GuestPath::openFile(root(), "pipe").error, GuestPathError::NotAFile);
    EXPECT_EQ(GuestPath::openDirectory(root(), "Docs\\Report.TXT").error, GuestPathError::NotAFolder);
    EXPECT_EQ(GuestPath::resolve(root(), "Docs\\Missing.txt").error, GuestPathError::NotFound);
    EXPECT_EQ(GuestPath::resolve(root(), "Nowhere\\Report.TXT").error, GuestPathError::NotFound);
    EXPECT_EQ(GuestPath::resolve(root(), "Docs\\Report.TXT\\more").error, GuestPathError::NotFound);
    // No such name exists either, so TooLong shows that the length is judged before the name is
    // looked up.
    EXPECT_EQ(GuestPath::resolve(root(), std::string(GuestPath::pathCharsMax + 1, 'a')).error,
              GuestPathError::TooLong);
    EXPECT_EQ(GuestPath::resolve(root() + "/none", "x").error, GuestPathError::RootMissing);
}

TEST_P(GuestPathTest, SymlinksInsideTheRootAreFollowedOnlyWhenTheKernelKeepsThemInside)
{
    auto found = GuestPath::openFile(root(), "IN_LINK");
    // The component walk refuses the link although its target, Docs/Report.TXT, lies inside the
    // root.
    if (GetParam()) {
        EXPECT_EQ(found.error, GuestPathError::Escapes);
    } else {
        EXPECT_TRUE(found);
    }
}

TEST_P(GuestPathTest, AnEmptyRootIsTheRootOfTheFileSystem)
{
    // substr(1) drops the leading slash, which makes the path relative to the top.
    const std::string fromTop = root().substr(1) + "\\docs\\REPORT.txt";
    auto found = GuestPath::resolve("", fromTop);
    ASSERT_TRUE(found);
    EXPECT_EQ(found.value->localPath, root() + "/Docs/Report.TXT");
    EXPECT_FALSE(GuestPath::resolve("", "..\\etc"));
    EXPECT_TRUE(GuestPath::resolve("", "\\" + fromTop)) << "every full path lies below the top";
}

INSTANTIATE_TEST_SUITE_P(Resolution, GuestPathTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ComponentWalk" : "Openat2"; });

} // namespace
} // namespace veskar::platform
