/*
 * Takes a guest's console through a folder shared by another user: asking for the listing, moving
 * through it, fetching a file by row number and closing the window. The fixture puts ann's files
 * on disk before the consoles exist and joins both users in port 5. Its helpers read question and
 * row numbers out of the printed text, so the test can type them back as a user would.
 */
#include "permissions/request_sender.h"
#include "sim/sim_host.h"
#include "sim/sim_world.h"
#include "support/console_instance.h"
#include "support/world_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace veskar::console {
namespace {

namespace fs = std::filesystem;
using platform::Ipv4Address;
using testing::ConsoleInstance;

// ann shares a folder for guests; bob, on the same port, browses it from his console.
struct ConsoleRemoteFolder : ::veskar::testing::WorldFixture<> {
    fs::path base;
    std::unique_ptr<ConsoleInstance> ann;
    std::unique_ptr<ConsoleInstance> bob;

    void SetUp() override
    {
        // Writable, because mkdtemp fills in the X characters in place.
        char pattern[] = "/tmp/veskar-console-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        base = pattern;
        // The lengths matter: "hello" is listed as 5 bytes and "the plan" as 8 bytes, and rows are
        // found by those endings.
        write(base / "ann" / "share" / "report.txt", "hello");
        write(base / "ann" / "share" / "docs" / "plan.txt", "the plan");
        ann = add("ann", 1);
        bob = add("bob", 2);
        ann->type(":open 5");
        bob->type(":open 5");
        world.advance(permissions::requestTimeoutMs + 1000);
    }
    void TearDown() override
    {
        // The consoles are gone before the folders they work in are deleted.
        ann.reset();
        bob.reset();
        fs::remove_all(base);
    }
    std::unique_ptr<ConsoleInstance> add(const std::string& login, std::uint8_t octet)
    {
        core::Settings settings;
        // ann's base folder is the parent of "share", which is why bob asks for "/share".
        settings.baseDirectory = (base / login).string();
        settings.downloadsDirectory = (base / login / "downloads").string();
        sim::SimHost& host = addHost(login, octet);
        return std::make_unique<ConsoleInstance>(host, std::move(settings));
    }
    static void write(const fs::path& path, const std::string& bytes)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // ann answers her newest question that holds the words.
    void annAnswers(const std::string& words, const std::string& answer)
    {
        // This wait lets bob's request reach ann; the one after the answer lets her reply travel
        // back to him.
        world.advance(1000);
        const std::string number = ann->questionFor(words);
        // A failure here leaves only this helper; the calling test goes on with its next line.
        ASSERT_FALSE(number.empty()) << "ann was not asked: " << words;
        ann->type("#" + number + " " + answer);
        world.advance(2000);
    }
    std::size_t questionsToAnn() const
    {
        // Counts every question ann's console has printed, answered or not, so comparing two
        // counts tells whether she was asked in between.
        return static_cast<std::size_t>(std::count_if(
            ann->out.begin(), ann->out.end(), [](const std::string& line) { return line.starts_with("?"); }));
    }
    // The number bob's newest listing gives the row that ends with the text.
    std::string rowOf(const std::string& ending) const
    {
        // Searched from the end, so an older listing of the same folder is not used. For "(folder)
        // 2  report.txt  5 bytes", cutting the 9 characters of the prefix leaves " 2  report.txt
        // 5 bytes", and the text from the first non-blank to the next double space is "2". No
        // match gives an empty string.
        for (auto it = bob->out.rbegin(); it != bob->out.rend(); ++it) {
            if (it->starts_with("(folder) ") && it->ends_with(ending)) {
                const std::string row = it->substr(9);
                return row.substr(row.find_first_not_of(' '),
                                  row.find("  ", row.find_first_not_of(' ')) - row.find_first_not_of(' '));
            }
        }
        return {};
    }
};

TEST_F(ConsoleRemoteFolder, TheListingShowsItsRowsWhichAreOpenedAndFetchedByNumber)
{
    bob->type("/dir ann /share");
    annAnswers("requires permission to browse your folder /share", "allow");
    EXPECT_TRUE(bob->printed("(folder) Remote folder - ann: SHARE"));
    EXPECT_TRUE(bob->printed("(folder) 2 file(s)"));
    const std::string docs = rowOf("docs\\  <folder>");
    const std::string report = rowOf("report.txt  5 bytes");
    ASSERT_FALSE(docs.empty());
    ASSERT_FALSE(report.empty());

    // Moving through the open window does not ask ann again.
    const std::size_t asked = questionsToAnn();
    bob->type(":cd " + docs);
    world.advance(2000);
    EXPECT_TRUE(bob->printed("(folder) Remote folder - ann: SHARE\\DOCS"));
    EXPECT_FALSE(rowOf("plan.txt  8 bytes").empty());
    bob->type(":cd ..");
    world.advance(2000);
    // A new "/dir" for a folder below the open one also goes without a question, not only ":cd".
    bob->type("/dir ann share\\docs");
    world.advance(2000);
    EXPECT_EQ(questionsToAnn(), asked);
    // Back to the folder with report.txt, so that its row is in the newest listing when it is
    // fetched.
    bob->type(":cd ..");
    world.advance(2000);

    // A row is fetched by its number; ann is asked for the file as for any fetch.
    bob->type(":fetch " + docs);
    // docs was read from the first listing and still fits, because ":cd .." listed the same folder
    // again.
    EXPECT_TRUE(bob->printed("Row " + docs + " is a folder: :cd " + docs + " opens it."));
    bob->type(":fetch " + rowOf("report.txt  5 bytes"));
    annAnswers("requires permission to receive your file report.txt", "allow");
    world.advance(3000);
    std::ifstream fetched(base / "bob" / "downloads" / "report.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(fetched), {}), "hello");

    // Once the window is closed, the next listing asks the owner again.
    bob->type(":folders");
    // The window is still open at this point, which makes the refusal after ":closefolder" the
    // effect of closing it.
    EXPECT_TRUE(bob->printed("*1 Remote folder - ann: SHARE"));
    bob->type(":closefolder");
    world.advance(1000);
    bob->type(":fetch 1");
    EXPECT_TRUE(bob->printed("No remote folder is open: /dir NICK [FOLDER] asks for one."));
    const std::size_t before = questionsToAnn();
    bob->type("/dir ann share");
    world.advance(1000);
    // Exactly one more question: the permission given earlier ended with the window.
    EXPECT_EQ(questionsToAnn(), before + 1);
}

} // namespace
} // namespace veskar::console
