#include "files/progress_model.h"
#include "permissions/request_sender.h"
#include "sim/sim_host.h"
#include "sim/sim_host_info.h"
#include "sim/sim_world.h"
#include "support/console_instance.h"
#include "support/world_fixture.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace veskar::console {
namespace {

using platform::Ipv4Address;
using Console = testing::ConsoleInstance;

// ann and bob at their consoles, each with a downloads folder and a guest folder of its own.
struct ConsoleAnswers : ::veskar::testing::WorldFixture<> {
    // Held by pointer, so the references add() hands out stay valid when a later add() makes the
    // vector grow.
    std::vector<std::unique_ptr<Console>> consoles;

    // A test may preset other settings, such as fileSendPrivacy, but both directories are
    // overwritten here whatever the caller put in them.
    Console& add(const std::string& login, std::uint8_t lastOctet, core::Settings settings = {})
    {
        sim::SimHost& host = addHost(login, lastOctet);
        settings.downloadsDirectory = host.info().homeDir() + "/Veskar files";
        settings.baseDirectory = host.info().homeDir() + "/Public";
        // Both folders are on disk before the console is built on settings that name them.
        std::filesystem::create_directories(settings.downloadsDirectory);
        std::filesystem::create_directories(settings.baseDirectory);
        consoles.push_back(std::make_unique<Console>(host, std::move(settings)));
        return *consoles.back();
    }
    // Both on port 5, past the time every port needs to become active.
    void meetOnPort5()
    {
        // Reaches only the consoles added so far, so every add() has to come before this call.
        for (auto& console : consoles) {
            console->type(":open 5");
        }
        // The clock moves once, after the last console has typed, so the ports wait side by side
        // and not in turn.
        world.advance(permissions::requestTimeoutMs + 1000);
    }
    // What the console printed from line `from` on.
    static std::vector<std::string> since(const Console& console, std::size_t from)
    {
        // `from` is an out.size() taken earlier and must not exceed the present size. With 10
        // lines then and 12 now, the last two come back; with nothing new, the result is empty.
        return {console.out.begin() + static_cast<std::ptrdiff_t>(from), console.out.end()};
    }
};

TEST_F(ConsoleAnswers, AskingForUserInformationLeavesTheQueryOpen)
{
    Console& ann = add("ann", 1);
    Console& bob = add("bob", 2);
    meetOnPort5();

    bob.type("/chat ann"); // private chats are "query me" by default
    world.advance(1000);
    const std::string number = ann.questionFor("bob");
    ASSERT_FALSE(number.empty());
    ann.type("#" + number + " info");
    world.advance(1000);
    EXPECT_TRUE(ann.printedPart("[Veskar userinfo]"));
    EXPECT_TRUE(ann.printed("Question #" + number + " still waits for an answer."));
    EXPECT_EQ(ann.frontend.openQuestions(), 1u);

    ann.type("#" + number + " allow");
    world.advance(1000);
    EXPECT_EQ(ann.frontend.openQuestions(), 0u);
    EXPECT_TRUE(bob.printedPart("[Chat with ann (Port 05 @ LAN)]"));
    // A terminal cannot take the waiting line back: the answer after it names what and who.
    EXPECT_TRUE(bob.printedPart("Waiting for user confirmation..."));
    EXPECT_TRUE(bob.printedPart("ann allowed you to open a private chat"));
}

// Every line typed gets an answer: a result, a numbered question or the reason nothing happened.
TEST_F(ConsoleAnswers, NoCommandPassesInSilence)
{
    Console& ann = add("ann", 1);
    add("bob", 2);
    meetOnPort5();

    // The rows run in order on one console and lean on each other: ":open 7" makes port 7 current,
    // ":users" reports on it, and ":close" leaves it, which makes port 5 current again.
    const struct {
        std::string typed;
        std::string answer; // part of a line printed after it
    } cases[] = {
        {"/get bob", "Enter the path of the file to get from bob"},
        {"/send bob", "Select file to send to bob"},
        {"/msg", "(draft) To: nobody yet"},
        {"/ovix", "Ovix connection: server"},
        {"/port", "Enter port number to open"},
        {":open 5", "Already open; current room: Port 05 @ LAN"},
        {"/help", "/join NAME"},
        {std::string(3000, 'x'), "only its first 407 characters are sent"},
        {":open 7", "Current room: Port 07 @ LAN"},
        {":users", "No users on Port 07 @ LAN yet."},
        {":close", "Closed Port 07 @ LAN. Current room: Port 05 @ LAN"},
        {":transfers", "No file transfer is under way."},
        {":stop 3", "No transfer 3; :transfers lists them."},
    };
    for (const auto& c : cases) {
        // Cut to 20 characters because one case types 3000 of them.
        SCOPED_TRACE(c.typed.substr(0, 20));
        // Only lines added after this point count, so an answer left by an earlier row cannot
        // satisfy a later one.
        const std::size_t before = ann.out.size();
        // No world.advance() follows, so the answer must be in the output by the time type()
        // returns.
        ann.type(c.typed);
        const std::vector<std::string> printed = since(ann, before);
        EXPECT_TRUE(std::any_of(printed.begin(), printed.end(), [&](const std::string& line) {
            return line.find(c.answer) != std::string::npos;
        }));
    }

    // :help shows the slash commands beside the console's own.
    const std::size_t before = ann.out.size();
    ann.type(":help");
    const std::vector<std::string> help = since(ann, before);
    // The whole help is one entry in the output, which is why the commands are searched for inside
    // front().
    ASSERT_EQ(help.size(), 1u);
    for (const std::string command : {":settings", ":set NAME VALUE", ":transfers", ":stop N", "/nick NICK",
                                      "/get NICK [PATH [PASSWORD]]", "/ovix [SERVER[#PROXY][:PORTS]]"}) {
        // The spaces on both sides make the match cover the whole command with its arguments, not
        // the start of a longer one.
        EXPECT_NE(help.front().find("  " + command + " "), std::string::npos) << command;
    }
}

TEST_F(ConsoleAnswers, TransfersAreListedAndStoppedByNumberNotAskedAbout)
{
    core::Settings sharing;
    sharing.fileSendPrivacy = 0; // ann lets everyone fetch her files
    Console& ann = add("ann", 1, sharing);
    Console& bob = add("bob", 2);
    meetOnPort5();
    {
        // The stream lives only in this block, so all 4,000,000 bytes are written out before bob
        // asks for the file.
        std::ofstream big(ann.core.settings().baseDirectory + "/big.bin", std::ios::binary);
        big << std::string(4'000'000, 'v');
    }

    bob.type("/get ann big.bin");
    // Returns as soon as the transfer is announced, so it is still under way when it is listed and
    // stopped below.
    ASSERT_TRUE(world.runUntil([&] { return bob.printedPart("(transfer) 1 File: big.bin"); }, 30000));
    bob.type(":questions");
    EXPECT_TRUE(bob.printed("No question is waiting."));
    bob.type(":transfers");
    EXPECT_TRUE(bob.printedPart("(transfer) 1 File: big.bin  From: ann"));

    bob.type(":stop 1");
    EXPECT_TRUE(bob.printed("(transfer) 1 stopped."));
    world.advance(100);
    bob.type(":transfers");
    EXPECT_TRUE(bob.printed("No file transfer is under way."));
}

} // namespace
} // namespace veskar::console
