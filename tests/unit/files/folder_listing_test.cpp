#include "core/fragment.h"
#include "files/folder_listing.h"
#include "files/shell_runner.h"

#include <gtest/gtest.h>

namespace veskar::files {
namespace {

TEST(FolderListingCodec, ThousandsOfEntriesRoundTripInOrder)
{
    FolderListing listing;
    listing.path = "DOCS";
    for (int i = 0; i < 5000; ++i) {
        // Sizes differ from entry to entry and every third one is a folder, so a swapped or
        // shifted entry breaks the comparison.
        listing.entries.push_back({static_cast<std::uint32_t>(i * 7),
                                   i % 3 == 0 ? ListingEntry::folderAttribute : 0u,
                                   "entry number " + std::to_string(i)});
    }
    const core::LargePacket packet = buildFolderListing(listing);
    EXPECT_GT(packet.bodyLength(), FolderListing::initialBodyBytes) << "the buffer grew";
    EXPECT_EQ(parseFolderListing(packet.bytes()), listing);
}

TEST(FolderListingCodec, RefusesListingsCutShort)
{
    FolderListing listing;
    listing.entries = {{5, 0x20, "a.txt"}, {0, 0x10, "sub"}};
    const core::LargePacket packet = buildFolderListing(listing);
    // Takes the status and the body only, without the spare bytes behind them, so each cut below
    // removes real content.
    const auto whole = packet.bytes().first(FolderListing::statusOffset + packet.bodyLength());
    ASSERT_TRUE(parseFolderListing(whole));
    for (std::size_t cut = FolderListing::pathOffset; cut < whole.size(); ++cut) {
        std::vector<std::uint8_t> shorter(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        // The padded copy is longer than the whole listing, so the parser cannot rely on the
        // buffer's size to notice what is gone.
        shorter.resize(whole.size() + core::LargePacket::spareBytes, 0); // the receiver's zero padding
        EXPECT_FALSE(parseFolderListing(shorter)) << cut;
    }
}

TEST(FolderListingCodec, FailureCarriesThePathAndNoEntries)
{
    FolderListing failed;
    failed.status = FolderListing::notListed;
    failed.path = "..\\X";
    // The entry is there to be left out: a listing with a failure status has to arrive without it.
    failed.entries = {{1, 0, "never sent"}};
    const auto parsed = parseFolderListing(buildFolderListing(failed).bytes());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->status, FolderListing::notListed);
    EXPECT_EQ(parsed->path, "..\\X");
    EXPECT_TRUE(parsed->entries.empty());
}

TEST(FolderListingCodec, PathIsUpperCasedWithoutOuterBackslashes)
{
    const platform::TextEncoding& cp1252 = platform::TextEncoding::windows1252();
    EXPECT_EQ(normalizeListingPath(cp1252, "docs\\"), "DOCS");
    EXPECT_EQ(normalizeListingPath(cp1252, "\\\\docs\\sub\\\\"), "DOCS\\SUB");
    EXPECT_EQ(normalizeListingPath(cp1252, ""), "");
    EXPECT_EQ(normalizeListingPath(cp1252, "\\"), "");
    // A path typed the way of this system names the same folder below the guests' root.
    EXPECT_EQ(normalizeListingPath(cp1252, "/share/"), "SHARE");
    EXPECT_EQ(normalizeListingPath(cp1252, "/share/docs"), "SHARE\\DOCS");
    // Upper case by characters: a folder written in UTF-8 keeps its bytes whole, one in
    // Windows-1251 goes by its code page.
    EXPECT_EQ(normalizeListingPath(platform::TextEncoding::utf8(), "/\u0434\u043E\u043C/caf\u00E9"),
              "\u0414\u041E\u041C\\CAF\u00C9");
    EXPECT_EQ(normalizeListingPath(*platform::TextEncoding::named("WINDOWS-1251"), "\xE4\xEE\xEC"),
              "\xC4\xCE\xCC");
}

TEST(ShellRunnerArguments, ParametersBecomeSeparateArgumentsNeverShellText)
{
    struct Case {
        const char* parameters;
        std::vector<std::string> argv;
    };
    // Quotes group words and a backslash makes a quote literal, while characters special to a
    // shell stay ordinary text. An empty line gives no argument at all, but three quotes give one
    // empty argument.
    const Case cases[] = {
        {"", {}},
        {"  -v   file.txt ", {"-v", "file.txt"}},
        {"\"two words\" x", {"two words", "x"}},
        {"a;rm -rf ~ `id` $(id)", {"a;rm", "-rf", "~", "`id`", "$(id)"}},
        {"say \\\"hi\\\"", {"say", "\"hi\""}},
        {"\"\"", {""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShellRunner::splitParameters(c.parameters), c.argv) << c.parameters;
    }
}

} // namespace
} // namespace veskar::files
