/*
 * Starts complete console programs, each with its own home folder and simulated host, and drives
 * them purely through typed lines and the lines they print. Nicks and room lines cross one
 * simulated LAN whose members each read and write with their own text encoding, so the expected
 * output is worked out per pair of reader and sender. The second test ends an instance and starts
 * another in the same home to see that the chosen encoding was stored there. Environment variables
 * choose the home and belong to the whole process, so each start sets them again before it builds
 * its program.
 */
#include "app/program_host.h"
#include "console/console_frontend.h"
#include "core/network.h"
#include "core/wire_text.h"
#include "platform/text_encoding.h"
#include "support/world_fixture.h"
#include "unit/config/config_env.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace veskar::console {
namespace {

using platform::TextEncoding;

// A person's console program started from a home folder of its own, as `veskar --console` starts.
struct ConsoleHome {
    ConsoleHome(sim::SimHost& simHost, const std::string& home)
        : frontend([this](std::string_view line) { out.emplace_back(line); })
    {
        std::filesystem::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        ::setenv("VESKAR_MACHINE_HIVE", (home + "/machine.reg").c_str(), 1);
        // The four variables above are already set here, so whatever the program looks up while
        // being built leads to this home. A later ConsoleHome overwrites them for the whole
        // process.
        host = std::make_unique<app::ProgramHost>(
            app::ProgramHost::Platform{
                .loop = simHost.loop(), .net = simHost.net(), .host = simHost.info(), .frontend = frontend},
            nullptr);
        frontend.attach(host->program());
        // The lambda reads host when a line is typed, not when it is stored, so host must be
        // filled before input reaches the frontend.
        frontend.roomInput = [this](core::Room& room, std::string_view text) {
            return host->program().commands().handleTypedLine(room, text);
        };
        host->start();
        frontend.started(*host);
    }
    // Runs before any member is destroyed, so lines printed during shutdown still find frontend
    // and out.
    ~ConsoleHome() { host->program().shutdown(); }

    void type(const std::string& line) { frontend.handleInput(line); }
    bool printed(const std::string& line) const
    {
        return std::find(out.begin(), out.end(), line) != out.end();
    }
    const TextEncoding& lanEncoding() { return host->program().lan()->encoding(); }

    // Declaration order matters: members are destroyed in reverse, host first, then the frontend
    // it refers to, and last the vector that the frontend's callback appends to.
    std::vector<std::string> out;
    ConsoleFrontend frontend;
    std::unique_ptr<app::ProgramHost> host;
};

class ConsoleEncodings : public veskar::test::ConfigEnv, public veskar::testing::LanWorld<ConsoleHome> {
protected:
    ConsoleHome& start(const std::string& login, std::uint8_t octet)
    {
        // The home depends on the login alone, so a second start with the same login finds what
        // the first one saved, even under another octet.
        return add(login, octet, root() + "/" + login);
    }
    // What a text sent in one encoding shows as on an instance reading with another.
    static std::string seen(const TextEncoding& reader, const TextEncoding& sender, const std::string& text)
    {
        return reader.toUtf8(sender.fromUtf8(text));
    }
};

// Ann's LAN sends UTF-8, Boris's Windows-1251, Chloé's the protocol's Windows-1252. UTF-8 is read as
// such by everyone; each code page is read in the reader's own, which is right only where the two
// agree.
TEST_F(ConsoleEncodings, ThreeInstancesOnOneLanSeeEachOthersLinesAndNicks)
{
    ConsoleHome& ann = start("ann", 1);
    ConsoleHome& boris = start("boris", 2);
    ConsoleHome& chloe = start("chloe", 3);
    ann.type(":encoding UTF-8");
    boris.type(":encoding windows-1251");
    EXPECT_TRUE(ann.printed("Text encoding of LAN: UTF-8, saved for this network."));
    EXPECT_TRUE(boris.printed("Text encoding of LAN: WINDOWS-1251, saved for this network."));
    EXPECT_FALSE(boris.printed("(network) now called LAN")) << "the name did not change";
    // The encodings are switched before the nicks are set because Windows-1252 has no Cyrillic
    // letters to carry the first two.
    ann.type(":set NickName \u0410\u043D\u044F");
    boris.type(":set NickName \u0411\u043E\u0440\u0438\u0441");
    chloe.type(":set NickName Chlo\u00E9");
    exchange();
    timeOut();

    const std::string annLine = "\u65E5\u672C\u8A9E \u0438 \u0440\u0443\u0441\u0441\u043A\u0438\u0439";
    const std::string borisLine = "\u041F\u0440\u0438\u0432\u0435\u0442 \u0432\u0441\u0435\u043C";
    const std::string chloeLine = "\u00C7a va? \u20AC5";
    ann.type(annLine);
    boris.type(borisLine);
    chloe.type(chloeLine);
    exchange();

    const TextEncoding& utf8 = TextEncoding::utf8();
    const TextEncoding& cp1251 = *TextEncoding::named("WINDOWS-1251");
    const TextEncoding& cp1252 = TextEncoding::windows1252();
    // Three people give six ordered pairs of reader and sender, one row for each.
    const struct {
        ConsoleHome& reader;
        const TextEncoding& readerEncoding;
        const TextEncoding& senderEncoding;
        std::string nick;
        std::string line;
    } shown[] = {
        {boris, cp1251, utf8, "\u0410\u043D\u044F", annLine},
        {chloe, cp1252, utf8, "\u0410\u043D\u044F", annLine},
        {ann, utf8, cp1251, "\u0411\u043E\u0440\u0438\u0441", borisLine},
        {chloe, cp1252, cp1251, "\u0411\u043E\u0440\u0438\u0441", borisLine},
        {ann, utf8, cp1252, "Chlo\u00E9", chloeLine},
        {boris, cp1251, cp1252, "Chlo\u00E9", chloeLine},
    };
    for (const auto& s : shown) {
        const std::string line = "[Port 00 @ LAN]   <" + seen(s.readerEncoding, s.senderEncoding, s.nick) +
                                 "> " + seen(s.readerEncoding, s.senderEncoding, s.line);
        EXPECT_TRUE(s.reader.printed(line)) << line;
    }
    // Whatever the reader's encoding, what was sent in UTF-8 arrives as it was typed.
    EXPECT_TRUE(boris.printed("[Port 00 @ LAN]   <\u0410\u043D\u044F> " + annLine));
    EXPECT_TRUE(chloe.printed("[Port 00 @ LAN]   <\u0410\u043D\u044F> " + annLine));
    // Chloé on the protocol's code page cannot send Cyrillic and is told what would.
    chloe.type("\u0414\u0430");
    EXPECT_TRUE(chloe.printed("The network text (WINDOWS-1252) cannot carry \u0414 \u0430. "
                              "Nothing was sent. To send it, " +
                              std::string(core::encodingHintText) + "."));
}

TEST_F(ConsoleEncodings, TheEncodingIsKeptForTheNetworkAndRefusedWhenUnknown)
{
    {
        // This reference dies with instances.clear() below, so the block keeps it from being used
        // afterwards.
        ConsoleHome& boris = start("boris", 2);
        boris.type(":encoding");
        EXPECT_TRUE(std::any_of(boris.out.begin(), boris.out.end(), [](const std::string& line) {
            return line.starts_with("Text encoding of LAN: WINDOWS-1252.");
        }));
        boris.type(":encoding klingon");
        EXPECT_TRUE(std::any_of(boris.out.begin(), boris.out.end(), [](const std::string& line) {
            return line.starts_with("Not changed: no text encoding of that name here");
        }));
        EXPECT_EQ(boris.lanEncoding().name(), "WINDOWS-1252");
        boris.type(":encoding cp1251");
        // The alias typed above resolves to the canonical name.
        EXPECT_EQ(boris.lanEncoding().name(), "WINDOWS-1251");
        // Destroying the instance shuts its program down before the next one opens the same home.
        instances.clear();
    }
    ConsoleHome& again = start("boris", 4); // the same home on a host of its own
    EXPECT_EQ(again.lanEncoding().name(), "WINDOWS-1251") << "the next start";
}

} // namespace
} // namespace veskar::console
