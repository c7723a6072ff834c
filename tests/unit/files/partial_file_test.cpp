/*
 * Stores an unfinished download in a numbered file: a header that says which transfer it belongs
 * to, followed by the data received so far. openFor searches the folder for a header that matches
 * the wanted one and continues that file, or else starts a new one under a free number. append
 * adds data at the end, and copyOut writes the finished data under its real name. The tests build
 * such files by hand and compare whole contents, so a change to the header's layout shows here.
 */
#include "files/partial_file.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace veskar::files {
namespace {

namespace fs = std::filesystem;

PartialHeader reportHeader(std::uint32_t size = 10)
{
    PartialHeader header;
    header.fileSize = size;
    header.fileName = "report.txt";
    header.folder = "C:\\docs";
    header.peerNick = "ann";
    header.peerWorkstation = "PC1";
    header.portNumber = 30;
    header.networkName = "LAN";
    return header;
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the header bytes first and the data right behind them, replacing what the file held;
// without data the file is a bare header.
void writeAll(const fs::path& path, const std::vector<std::uint8_t>& bytes, const std::string& data = {})
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out << data;
}

struct PartialFileTest : ::testing::Test {
    fs::path folder;
    void SetUp() override
    {
        // mkdtemp writes the chosen name into this array, so it has to be a writable one.
        char pattern[] = "/tmp/veskar-partial-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }
    PartialFile open(const PartialHeader& header)
    {
        // The callback tells whether a path is already in use by another transfer; here none is.
        return PartialFile::openFor(folder.string(), header, [](const std::string&) { return false; });
    }
};

TEST(PartialHeaderCodec, RoundTripsAndRefusesDamagedHeaders)
{
    // The texts have 10 + 7 + 3 + 3 + 3 = 26 characters, so L is 36. The two bytes holding L are
    // not counted in it, which makes 38 in all.
    const auto bytes = *reportHeader().encode();
    // L = 10 + the five texts; the data starts right after.
    EXPECT_EQ(bytes.size(), 2u + 10 + 10 + 7 + 3 + 3 + 3);
    const auto parsed = parsePartialHeader(bytes);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->header, reportHeader());
    EXPECT_EQ(parsed->totalBytes, bytes.size());

    auto longer = bytes;
    // L is stored low byte first, so this raises it from 36 to 37; the extra zero byte below means
    // the header is complete in length and wrong only in content.
    longer[0] = static_cast<std::uint8_t>(longer[0] + 1); // one byte more than the texts fill
    longer.push_back(0);
    auto shorter = bytes;
    shorter[0] = static_cast<std::uint8_t>(shorter[0] - 1); // network name's NUL falls outside
    auto cut = bytes;
    // L still says 36, but only 35 bytes follow it.
    cut.resize(bytes.size() - 1);
    auto huge = bytes;
    // 0x1388 with its low byte first, far more than the bytes that follow.
    huge[0] = 0x88; // 5000
    huge[1] = 0x13;
    for (const auto* bad : {&longer, &shorter, &cut, &huge}) {
        EXPECT_FALSE(parsePartialHeader(*bad));
    }
}

TEST_F(PartialFileTest, AdoptsAMatchingPartialFileInAnyCaseAndContinuesAfterItsData)
{
    PartialHeader stored = reportHeader();
    stored.fileName = "REPORT.TXT";
    stored.peerWorkstation = "pc1";
    stored.peerNick = "someone else"; // the nick does not matter
    writeAll(folder / "file004.Veskar", *stored.encode(), "abcd");

    PartialFile file = open(reportHeader());
    ASSERT_TRUE(file.valid());
    EXPECT_EQ(file.path(), (folder / "file004.Veskar").string());
    // Only the data counts, "abcd", not the header in front of it.
    EXPECT_EQ(file.storedBytes(), 4u);
    ASSERT_TRUE(file.append(std::vector<std::uint8_t>{'e', 'f'}));
    // The check below reads through a second stream, which sees the appended bytes only after they
    // are flushed.
    ASSERT_TRUE(file.flush());
    const auto header = *stored.encode();
    EXPECT_EQ(readAll(folder / "file004.Veskar"), std::string(header.begin(), header.end()) + "abcdef");
}

TEST_F(PartialFileTest, LeavesOtherTransfersAloneAndTakesTheNextFreeNumber)
{
    const auto other = *reportHeader(999).encode();
    writeAll(folder / "file000.Veskar", other, "xyz");
    // Three bytes are no header, yet the number stays taken: a file that cannot be read is neither
    // adopted nor overwritten, and so 002 is next.
    writeAll(folder / "file001.Veskar", {1, 2, 3}); // damaged

    PartialFile file = open(reportHeader());
    ASSERT_TRUE(file.valid());
    EXPECT_EQ(file.path(), (folder / "file002.Veskar").string());
    EXPECT_EQ(file.storedBytes(), 0u);
    EXPECT_EQ(readAll(folder / "file000.Veskar"), std::string(other.begin(), other.end()) + "xyz");
    // The new file carries its header before any data arrives, so a transfer broken off at once
    // can still be matched later.
    EXPECT_EQ(PartialFile::readHeader((folder / "file002.Veskar").string())->header, reportHeader());
}

TEST_F(PartialFileTest, InUsePartialFileIsNotAdoptedTwice)
{
    writeAll(folder / "file000.Veskar", *reportHeader().encode(), "ab");
    // The header matches completely; the callback's answer for file000 is all that keeps it from
    // being adopted.
    PartialFile file = PartialFile::openFor(folder.string(), reportHeader(), [&](const std::string& path) {
        return path == (folder / "file000.Veskar").string();
    });
    EXPECT_EQ(file.path(), (folder / "file001.Veskar").string());
}

TEST_F(PartialFileTest, CopyOutNumbersTheNameWhenTakenAndKeepsThePartialData)
{
    // The unnamed stream closes at the end of the statement, so the file is complete before
    // copyOut looks at the names.
    std::ofstream(folder / "report.txt") << "old";
    std::ofstream(folder / "report(1).txt") << "older";
    PartialFile file = open(reportHeader(5));
    ASSERT_TRUE(file.append(std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}));
    // "report.txt" and "report(1).txt" are taken, so the number goes up to 2. The return value is
    // the bare name, without the folder.
    EXPECT_EQ(file.copyOut(folder.string(), "report.txt"), "report(2).txt");
    EXPECT_EQ(readAll(folder / "report(2).txt"), "hello");
    EXPECT_EQ(readAll(folder / "report.txt"), "old");

    EXPECT_EQ(numberedName("README", 3), "README(3)");
    // The number goes before the last dot only; a name without a dot gets it at the end.
    EXPECT_EQ(numberedName("a.tar.gz", 1), "a.tar(1).gz");
}

TEST_F(PartialFileTest, NoPartialFileWhenTheFolderCannotBeMade)
{
    // An ordinary file stands where a parent folder is needed, so creating "sub" must fail;
    // openFor reports that through valid().
    std::ofstream(folder / "plain") << "x";
    PartialFile file = PartialFile::openFor((folder / "plain" / "sub").string(), reportHeader(),
                                            [](const std::string&) { return false; });
    EXPECT_FALSE(file.valid());
}

} // namespace
} // namespace veskar::files
