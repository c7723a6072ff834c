#include "permissions/request_sender.h"
#include "platform/code_page.h"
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

namespace veskar::console {
namespace {

namespace fs = std::filesystem;
using platform::Ipv4Address;
using testing::ConsoleInstance;

// ann and bob on port 5; bob takes every file sent to him.
struct ConsoleNetworkText : ::veskar::testing::WorldFixture<> {
    fs::path base;
    std::unique_ptr<ConsoleInstance> ann;
    std::unique_ptr<ConsoleInstance> bob;
    const std::string codePage = platform::CodePage::windows1252().name();

    void SetUp() override
    {
        char pattern[] = "/tmp/veskar-text-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        base = pattern;
        ann = add("ann", 1);
        bob = add("bob", 2);
        ann->type(":open 5");
        bob->type(":open 5");
        world.advance(permissions::requestTimeoutMs + 1000);
    }
    void TearDown() override
    {
        ann.reset();
        bob.reset();
        fs::remove_all(base);
    }
    std::unique_ptr<ConsoleInstance> add(const std::string& login, std::uint8_t octet)
    {
        core::Settings settings;
        settings.downloadsDirectory = (base / login / "downloads").string();
        settings.fileSendPrivacy = settings.fileRecvPrivacy = 0;
        sim::SimHost& host = addHost(login, octet);
        return std::make_unique<ConsoleInstance>(host, std::move(settings));
    }
    fs::path write(const fs::path& relative, const std::string& bytes) const
    {
        const fs::path path = base / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string received(const std::string& name) const
    {
        std::ifstream in(base / "bob" / "downloads" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(ConsoleNetworkText, WhatTheNetworkTextCannotCarryIsNamedAndNothingIsSent)
{
    ann->type("\u65E5\u672C\u8A9E is Japanese");
    ann->type("/msg bob \u65E5\u672C");
    world.advance(1000);
    EXPECT_TRUE(ann->printed("The network text (" + codePage +
                             ") cannot carry \u65E5 \u672C \u8A9E. Nothing was sent."));
    EXPECT_TRUE(
        ann->printed("The network text (" + codePage + ") cannot carry \u65E5 \u672C. Nothing was sent."));
    EXPECT_FALSE(std::any_of(bob->out.begin(), bob->out.end(), [](const std::string& line) {
        return line.find("Japanese") != std::string::npos;
    }));
    EXPECT_TRUE(bob->core.messaging().messagesWindow().messages().empty());

    // What the code page has goes as typed.
    ann->type("caf\u00E9 au lait");
    world.advance(1000);
    EXPECT_TRUE(bob->printed("[Port 05 @ LAN]   <ann> caf\u00E9 au lait"));

    // A question that takes text asks again; so do the draft's commands, which keep the draft.
    ann->type("/create");
    ann->type("#" + ann->questionFor("Enter room name to create in") + " text \u65E5\u672C");
    EXPECT_TRUE(
        ann->printed("The network text (" + codePage + ") cannot carry \u65E5 \u672C. Nothing was taken."));
    ann->type("#" + ann->questionFor("Enter room name to create in") + " text Tea");
    world.advance(1000);
    EXPECT_NE(ann->core.lan()->findPort(5)->findRoomByName("Tea"), nullptr);
    ann->type(":compose bob");
    ann->type(":subject \u8A9E");
    EXPECT_TRUE(ann->printed("The network text (" + codePage + ") cannot carry \u8A9E. Nothing was taken."));
}

TEST_F(ConsoleNetworkText, ALocalPathIsTakenAsTypedAndOnlyTheFileNameMustTravel)
{
    const fs::path report = write(fs::path("ann") / "\u65E5\u672C" / "report.txt", "hello");
    ann->type("/send bob " + report.string());
    world.advance(3000);
    EXPECT_EQ(received("report.txt"), "hello");

    const fs::path japanese = write(fs::path("ann") / "\u65E5\u672C.txt", "hi");
    ann->type("/send bob \"" + japanese.string() + "\"");
    EXPECT_TRUE(
        ann->printed("The file \u65E5\u672C.txt cannot be sent: its name has characters the network text (" +
                     codePage + ") cannot carry: \u65E5 \u672C. Nothing was sent."));

    // A file chosen in the file question is refused the same way, with the reason.
    ann->type("/send bob");
    ann->type("#" + ann->questionFor("the local path of the file to send") + " path " + japanese.string());
    EXPECT_TRUE(ann->printed("[Port 05 @ LAN] * ??.txt: The file name has characters the network text cannot "
                             "carry. Rename the file to send it"));
    EXPECT_FALSE(ann->printed("[Port 05 @ LAN] * No such file"));
}

} // namespace
} // namespace veskar::console
