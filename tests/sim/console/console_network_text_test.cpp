/*
 * Checks what happens to text at both ends of a network that carries one code page. On the sending
 * side, typed lines, messages, answers to questions, drafts and file names with characters outside
 * the code page must be refused with those characters named. On the receiving side, control bytes
 * in a peer's text must appear as visible signs instead of reaching the terminal. Ann mostly acts
 * and bob is observed, through the lines each console printed, and both sit on port 5 before a
 * test body begins. Raw packets stand in for a peer whose text did not pass through a console's
 * own checks.
 */
#include "core/packet_body.h"
#include "core/presence.h"
#include "core/presence_bodies.h"
#include "core/room_bodies.h"
#include "core/wire_text.h"
#include "messaging/messaging.h"
#include "permissions/request_sender.h"
#include "platform/text_encoding.h"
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
    const std::string codePage = platform::TextEncoding::windows1252().name();

    // The refusal of text the network cannot carry, as the console prints it.
    std::string refusal(const std::string& characters, const std::string& then) const
    {
        // The caller's second part has to end in a lead-in such as "To send it, ", because the
        // hint completes that sentence.
        return "The network text (" + codePage + ") cannot carry " + characters + ". " + then +
               std::string(core::encodingHintText) + ".";
    }

    void SetUp() override
    {
        char pattern[] = "/tmp/veskar-text-XXXXXX";
        // mkdtemp replaces the X characters in the array itself, so pattern holds the real
        // directory name afterwards and must be writable.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        base = pattern;
        ann = add("ann", 1);
        bob = add("bob", 2);
        ann->type(":open 5");
        bob->type(":open 5");
        // A port becomes active only after a waiting time, and lines typed earlier would not test
        // what the bodies mean to test.
        world.advance(permissions::requestTimeoutMs + 1000);
    }
    void TearDown() override
    {
        // Both consoles go before the directory tree that holds their downloads folders is
        // removed.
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
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is handed out.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string received(const std::string& name) const
    {
        // A missing file reads as an empty string, so only a comparison with non-empty content
        // proves that the file arrived.
        std::ifstream in(base / "bob" / "downloads" / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(ConsoleNetworkText, WhatTheNetworkTextCannotCarryIsNamedAndNothingIsSent)
{
    // Part of this line would fit the code page, yet the whole line must be held back.
    ann->type("\u65E5\u672C\u8A9E is Japanese");
    ann->type("/msg bob \u65E5\u672C");
    world.advance(1000);
    EXPECT_TRUE(ann->printed(refusal("\u65E5 \u672C \u8A9E", "Nothing was sent. To send it, ")));
    EXPECT_TRUE(ann->printed(refusal("\u65E5 \u672C", "Nothing was sent. To send it, ")));
    // Looks for the plain ASCII word, which would also reveal a line sent with just the foreign
    // characters dropped or replaced.
    EXPECT_FALSE(std::any_of(bob->out.begin(), bob->out.end(), [](const std::string& line) {
        return line.find("Japanese") != std::string::npos;
    }));
    EXPECT_TRUE(bob->core.messaging().messagesWindow().messages().empty());

    // What the code page has goes as typed.
    ann->type("caf\u00E9 au lait");
    world.advance(1000);
    EXPECT_TRUE(bob->printed("[Port 05 @ LAN]   <ann> caf\u00E9 au lait"));

    // A question that takes text says so in the room; asked again, it takes what travels.
    ann->type("/create");
    // questionFor supplies the number the console gave the question, and the answer is addressed
    // to that number.
    ann->type("#" + ann->questionFor("Enter room name to create in") + " text \u65E5\u672C");
    EXPECT_TRUE(
        ann->printed("[Port 05 @ LAN] * " + refusal("\u65E5 \u672C", "Nothing was sent. To send it, ")));
    ann->type("/create");
    ann->type("#" + ann->questionFor("Enter room name to create in") + " text Tea");
    world.advance(1000);
    EXPECT_NE(ann->core.lan()->findPort(5)->findRoomByName("Tea"), nullptr);
    // A draft keeps what was typed; sending it on this network is refused and the draft stays.
    ann->type(":compose bob");
    ann->type(":subject \u8A9E");
    ann->type(":send");
    EXPECT_TRUE(
        ann->printed("[Veskar alert] " + refusal("\u8A9E", "The message was not sent. To send it, ")));
    // The composer is still there after the refused send, so the typed text is not lost.
    EXPECT_NE(ann->core.messaging().composers().size(), 0u);
}

TEST_F(ConsoleNetworkText, ALocalPathIsTakenAsTypedAndOnlyTheFileNameMustTravel)
{
    // The folder name is outside the code page but the file name is plain, and only the name goes
    // to the receiver.
    const fs::path report = write(fs::path("ann") / "\u65E5\u672C" / "report.txt", "hello");
    ann->type("/send bob " + report.string());
    world.advance(3000);
    EXPECT_EQ(received("report.txt"), "hello");

    const fs::path japanese = write(fs::path("ann") / "\u65E5\u672C.txt", "hi");
    ann->type("/send bob \"" + japanese.string() + "\"");
    // No simulated time passes between the command and this check, so the refusal has to come from
    // ann's own console at once.
    EXPECT_TRUE(
        ann->printed("The file \u65E5\u672C.txt cannot be sent: The network text (" + codePage +
                     ") cannot carry \u65E5 \u672C of its name. Nothing was sent. Rename the file, or " +
                     std::string(core::encodingHintText) + "."));

    // A file chosen in the file question is refused the same way, with the reason.
    ann->type("/send bob");
    ann->type("#" + ann->questionFor("the local path of the file to send") + " path " + japanese.string());
    EXPECT_TRUE(ann->printed("[Port 05 @ LAN] * \u65E5\u672C.txt: The network text (" + codePage +
                             ") cannot carry \u65E5 \u672C. Rename the file to send it, or " +
                             std::string(core::encodingHintText)));
    EXPECT_FALSE(ann->printed("[Port 05 @ LAN] * No such file"));
}

// Whatever bytes a peer's line holds, the terminal gets one line of visible signs: nothing in it is
// a control a terminal acts on.
TEST_F(ConsoleNetworkText, EveryByteAPeerSendsIsPrintedAsAVisibleSign)
{
    // Byte 0 is left out, which leaves 255 lines. Each packet is built by hand, so ann's check on
    // typed text plays no part.
    for (unsigned byte = 1; byte < 256; ++byte) {
        core::Packet line(core::PacketType::RoomText);
        core::BodyWriter(line).text(core::roomText::textOffset,
                                    std::string("x") + static_cast<char>(byte) + "y",
                                    core::roomText::fieldBytes);
        ann->sendRaw(line);
        // Letting each line arrive before the next is sent keeps them in byte order, which the
        // indexing below depends on.
        world.advance(10);
    }
    const std::string prefix = "[Port 05 @ LAN]   <ann> x";
    std::vector<std::string> shown;
    std::copy_if(bob->out.begin(), bob->out.end(), std::back_inserter(shown),
                 [&](const std::string& line) { return line.starts_with(prefix); });
    // Must stop the test on failure, since shown[byte - 1] would otherwise run past the end. Byte
    // 0x1B, for example, is entry 26.
    ASSERT_EQ(shown.size(), 255u);
    for (unsigned byte = 1; byte < 256; ++byte) {
        const std::string& line = shown[byte - 1];
        SCOPED_TRACE(::testing::Message() << "byte " << byte << ": " << line);
        EXPECT_TRUE(line.ends_with("y"));
        for (std::size_t i = 0; i < line.size(); ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            EXPECT_FALSE(c < 0x20 || c == 0x7F) << "a C0 control or DEL at " << i;
            EXPECT_FALSE(c == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) <= 0x9F)
                << "a C1 control at " << i;
        }
    }
    // C0 controls map to U+2400 plus the byte, so 0x1B gives U+241B, while DEL has its own sign,
    // U+2421. 0x9D has no character in Windows-1252 and becomes the replacement character; 0x80
    // and 0xE9 are ordinary characters there.
    const std::pair<unsigned, std::string> signs[] = {
        {0x07, "\u2407"}, {0x0A, "\u240A"}, {0x0D, "\u240D"}, {0x1B, "\u241B"},
        {0x7F, "\u2421"}, {0x9D, "\uFFFD"}, {0x80, "\u20AC"}, {0xE9, "\u00E9"},
    };
    for (const auto& [byte, sign] : signs) {
        EXPECT_EQ(shown[byte - 1], prefix + sign + "y") << "byte " << byte;
    }
}

TEST_F(ConsoleNetworkText, APeersTextCannotPassForAnotherLineNorDriveTheTerminal)
{
    // Printed raw, the line break would put the second half on a line of its own that looks like a
    // message from qnick.
    core::Packet forged(core::PacketType::RoomText);
    core::BodyWriter(forged).text(core::roomText::textOffset, "fake\r\n[Port 05 @ LAN]   <qnick> forged",
                                  core::roomText::fieldBytes);
    ann->sendRaw(forged);
    ann->core.messaging().sendInstantMessage(*ann->core.lan()->findPort(5),
                                             *ann->core.lan()->findPort(5)->findUserByNick("bob"), "",
                                             "line one\r\nline \x1B[31mtwo\x07", false);
    core::Packet rename(core::PacketType::NickChange);
    // ESC ] 0 ; text BEL is the sequence by which many terminals set their window title.
    core::BodyWriter(rename).textField(core::newNickOffset, "\x1B]0;owned\x07x");
    ann->sendRaw(rename);
    world.advance(1000);
    // Sent after the rename has arrived, so bob's line about the leaving carries the new nick as
    // well as the reason text. ESC [2J would clear the screen.
    ann->core.presence().closePort(*ann->core.lan()->findPort(5), false, "bye\r\n\x1B[2J");
    world.advance(1000);
    bob->type(":read 1");

    // The carriage return and line feed each become one sign, so the forged part stays inside
    // ann's own line.
    EXPECT_TRUE(bob->printed("[Port 05 @ LAN]   <ann> fake\u240D\u240A[Port 05 @ LAN]   <qnick> forged"));
    EXPECT_FALSE(bob->printed("[Port 05 @ LAN]   <qnick> forged"));
    EXPECT_TRUE(bob->printed("[Port 05 @ LAN] * ann is known as \u241B]0;owned\u2407x"));
    EXPECT_TRUE(
        bob->printed("[Port 05 @ LAN] * \u241B]0;owned\u2407x leaves chat room (bye\u240D\u240A\u241B[2J)"));
    // A message keeps its lines, each indented under the message, and shows its controls.
    EXPECT_TRUE(bob->printed("  line one"));
    EXPECT_TRUE(bob->printed("  line \u241B[31mtwo\u2407"));
}

} // namespace
} // namespace veskar::console
