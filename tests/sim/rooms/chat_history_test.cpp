/*
 * Checks that chat lines outlive the program that showed them. The first test lets two simulated
 * instances talk, tears one of them down, builds it anew on the same host and compares what its
 * reopened port shows between the two history marks. The second works on the history class
 * directly, in a folder of its own under the temporary directory. It rereads damaged and recreated
 * files through new objects, so that those lines must come from disk.
 */
#include "app/chat_history.h"
#include "room_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace veskar::core::testing {
namespace {

struct ChatHistoryTest : RoomFixture {
    // The instance's program ends and starts again on the same machine.
    Instance& restart(std::size_t which)
    {
        // The host is reached through the instance, so it is fetched before the instance is
        // destroyed. References to the old instance dangle after this method; callers go on with
        // the returned one.
        sim::SimHost& host = instances[which]->host;
        instances[which]->core.shutdown();
        exchange();
        // Assigning the new instance directly would construct it while the old one still exists,
        // leaving two programs on one host for a moment.
        instances[which].reset();
        instances[which] = std::make_unique<Instance>(host);
        return *instances[which];
    }
    static std::vector<std::string> between(const std::vector<std::string>& lines)
    {
        const auto start = std::find(lines.begin(), lines.end(), app::Program::historyStartText);
        const auto end = std::find(lines.begin(), lines.end(), app::Program::historyEndText);
        // A missing mark, or an end before its start, gives an empty list, which is how a window
        // without history reads.
        if (start == lines.end() || end == lines.end() || end < start) {
            return {};
        }
        return {start + 1, end};
    }
};

TEST_F(ChatHistoryTest, AChatOpenedAgainShowsItsEarlierLinesMarkedAsHistory)
{
    add("ann", 1);
    add("bob", 2);
    meetOnPort5();
    instances[0]->type("hello bob");
    instances[1]->type("hi ann");
    exchange();

    Instance& ann = restart(0);
    EXPECT_TRUE(between(ann.linesIn("Port 05")).empty()) << "nothing before the port opens";
    ann.open(5);
    portsOpen();
    EXPECT_EQ(between(ann.linesIn("Port 05")),
              (std::vector<std::string>{"<ann> hello bob", "|K8<bob> |KE hi ann"}));
    const std::string path = app::ChatHistory(ann.host.info().dataDir()).pathOf("Port 05 @ LAN");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits; what remains must be read and write for the owner and
    // nothing for group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// Each chat keeps its newest lines only; a file damaged by hand loses only its unreadable lines.
TEST(ChatHistoryFile, KeepsTheNewestLinesOfEachChat)
{
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const std::string folder =
        std::filesystem::temp_directory_path() / ("veskar-history-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    app::ChatHistory history(folder);
    const std::size_t written = 2 * app::ChatHistory::linesPerChatMax + 5;
    for (std::size_t n = 0; n < written; ++n) {
        history.record("Port 05 @ LAN", LineKind::Others, "line " + std::to_string(n));
    }
    // The line break has to come back as a space, since the file holds one record per line.
    history.record("Games (Port 05 @ LAN)", LineKind::Own, "a line\nwith a break");
    const auto kept = history.recent("Port 05 @ LAN");
    ASSERT_EQ(kept.size(), app::ChatHistory::linesPerChatMax);
    EXPECT_EQ(kept.back().text, "line " + std::to_string(written - 1));
    EXPECT_EQ(kept.front().text, "line " + std::to_string(written - app::ChatHistory::linesPerChatMax));
    EXPECT_EQ(history.recent("Games (Port 05 @ LAN)"),
              (std::vector<app::ChatHistory::Line>{{LineKind::Own, "a line with a break"}}));
    // A chat name that looks like a path upwards must still give a file directly inside the
    // history folder.
    EXPECT_EQ(std::filesystem::path(history.pathOf("../x")).parent_path(),
              std::filesystem::path(folder) / "history");

    // Of these four lines the first has no kind number and the third a number that is no known
    // kind; both are skipped, and the lines around them are still read. The stream is a temporary,
    // so the file is closed before it is read back.
    std::ofstream(history.pathOf("Port 07 @ LAN"), std::ios::binary)
        << "garbage\n8 fine\n99 unknown kind\n16 sys\n";
    EXPECT_EQ(app::ChatHistory(folder).recent("Port 07 @ LAN"),
              (std::vector<app::ChatHistory::Line>{{LineKind::Others, "fine"}, {LineKind::System, "sys"}}));

    // A history folder removed while the program runs is made again with the next line.
    std::filesystem::remove_all(folder);
    // The same object that wrote before the removal records here, so it cannot rely on a folder it
    // made earlier.
    history.record("Port 05 @ LAN", LineKind::Others, "after the folder went");
    EXPECT_EQ(app::ChatHistory(folder).recent("Port 05 @ LAN"),
              (std::vector<app::ChatHistory::Line>{{LineKind::Others, "after the folder went"}}));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace veskar::core::testing
