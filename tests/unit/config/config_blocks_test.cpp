/*
 * Pins the stored byte form of the window, list and colour settings, and of the variable-length
 * list of startup networks. The block tests compare encoded values byte by byte and overlay stored
 * bytes on an existing object. The network tests decode hand-written bytes, then encode networks
 * and decode them again to see what survives the size limit.
 */
#include "app/config_blocks.h"

#include <gtest/gtest.h>
#include <vector>

namespace veskar::app {
namespace {

using core::ChatColors;
using core::ColorRef;
using core::ListOptions;
using core::Settings;
using core::WindowOptions;

// A wrong offset or byte order shows in these values: -2 must give FE FF FF FF at offset 4,
// 0x01020304 gives 4, 3, 2, 1 at offset 8, and 0x0A0B starts at offset 24, after a zero byte at
// 23.
TEST(ConfigBlocks, LayoutsAreLittleEndianAtTheirOffsets)
{
    WindowOptions window{1, -2, 0x01020304, 4, 130, 1, 0, 1, 0x0A0B};
    const auto w = encodeWindowOptions(window);
    EXPECT_EQ(std::vector<std::uint8_t>(w.begin(), w.end()),
              (std::vector<std::uint8_t>{1, 0, 0,   0, 0xFE, 0xFF, 0xFF, 0xFF, 4, 3, 2,    1,    4, 0,
                                         0, 0, 130, 0, 0,    0,    1,    0,    1, 0, 0x0B, 0x0A, 0, 0}));

    const auto l = encodeListOptions(ListOptions{});
    EXPECT_EQ(std::vector<std::uint8_t>(l.begin(), l.end()),
              (std::vector<std::uint8_t>{0x2C, 1, 0, 0, 250, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    const auto c = encodeChatColors(ChatColors{});
    EXPECT_EQ(std::vector<std::uint8_t>(c.begin(), c.end()),
              (std::vector<std::uint8_t>{192, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0}));

    WindowOptions back;
    ASSERT_TRUE(overlayWindowOptions(back, w));
    EXPECT_EQ(back, window);
}

TEST(ConfigBlocks, OverlayTakesLeadingBytesAndRefusesLongerBlocks)
{
    ListOptions list;
    list.floatingY = 77;
    ASSERT_TRUE(overlayListOptions(list, std::vector<std::uint8_t>{0x10, 0, 0, 0, 0x20}));
    EXPECT_EQ(list.width, 16);
    EXPECT_EQ(list.height, 0x20); // its low byte stored, the other three zero before and after
    EXPECT_EQ(list.floatingY, 77);

    ChatColors colors;
    // The colour block has 16 bytes, so 17 are one too many; the unchanged object shows that a
    // refused block is not copied in part.
    EXPECT_FALSE(overlayChatColors(colors, std::vector<std::uint8_t>(17, 1)));
    EXPECT_EQ(colors, ChatColors{});
    EXPECT_TRUE(overlayChatColors(colors, {}));
    EXPECT_EQ(colors, ChatColors{});
}

struct DecodeCase {
    const char* what;
    std::vector<std::uint8_t> stored;
    std::vector<StartupNetwork> expected;
};

// A record is server text, zero, proxy text, zero, port bytes and 0xFF; a 0xFF where the next
// server would begin ends the list. Stored bytes lie over a buffer that begins 0, 0, 0xFF, 0xFF,
// so {0, 0, 5} takes its closing 0xFF from index 3.
TEST(StartupNetworks, Decode)
{
    const std::vector<DecodeCase> cases = {
        {"nothing stored: the buffer's own LAN record", {}, {{"", "", {}}}},
        {"the default bytes", {0, 0, 0xFF, 0xFF}, {{"", "", {}}}},
        {"an empty list", {0xFF}, {}},
        {"server with proxy, then the LAN",
         {'s', 0, 'p', 0, 1, 2, 0xFF, 0, 0, 30, 0xFF, 0xFF},
         {{"s", "p", {1, 2}}, {"", "", {30}}}},
        {"ports above 99 and repeats are skipped",
         {0, 0, 5, 100, 254, 5, 99, 0xFF, 0xFF},
         {{"", "", {5, 99}}}},
        {"a short value ends on the buffer's own bytes", {0, 0, 5}, {{"", "", {5}}}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto decoded = decodeStartupNetworks(c.stored);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, c.expected);
    }
}

TEST(StartupNetworks, DecodeStopsAtTheBufferEnd)
{
    EXPECT_FALSE(decodeStartupNetworks(std::vector<std::uint8_t>(1001, 0xFF)));

    // A server text without its terminator runs to the end: nothing of it is opened.
    std::vector<std::uint8_t> unterminated(1000, 'a');
    EXPECT_EQ(decodeStartupNetworks(unterminated), std::vector<StartupNetwork>{});

    // A record whose ports run to the end is dropped; the one before it stays.
    std::vector<std::uint8_t> openEnded = {0, 0, 1, 0xFF, 's', 0, 0};
    // From index 7 on, the buffer holds only port 7, so no 0xFF closes the second record.
    openEnded.resize(1000, 7);
    EXPECT_EQ(decodeStartupNetworks(openEnded), (std::vector<StartupNetwork>{{"", "", {1}}}));
}

TEST(StartupNetworks, EncodeSkips255AndStaysWithinTheLimit)
{
    // Port 255 is the same byte as the end mark 0xFF and would cut the port list short.
    EXPECT_EQ(encodeStartupNetworks({{"srv", "", {3, 255, 7}}, {"", "", {12}}}),
              (std::vector<std::uint8_t>{'s', 'r', 'v', 0, 0, 3, 7, 0xFF, 0, 0, 12, 0xFF, 0xFF}));
    EXPECT_EQ(encodeStartupNetworks({}), std::vector<std::uint8_t>{0xFF});

    // 400 networks of 3 bytes each would pass 1000 bytes: whole networks are left out at the end.
    std::vector<StartupNetwork> many(400, StartupNetwork{"", "", {}});
    many.front().ports = {1, 2, 3};
    const auto encoded = encodeStartupNetworks(many);
    EXPECT_LE(encoded.size(), startupNetworksBytesMax);
    const auto decoded = decodeStartupNetworks(encoded);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->front().ports, (std::vector<std::uint8_t>{1, 2, 3}));
    // One byte closes the list and the first network's ports add three; the rest is three bytes
    // per network, so 1000 bytes hold (1000 - 1 - 3) / 3 = 332 networks.
    EXPECT_EQ(decoded->size(), (encoded.size() - 1 - 3) / 3);

    // A network with too many ports keeps those that fit, and the list still closes.
    StartupNetwork big{std::string(900, 'x'), "", {}};
    for (int i = 0; i < 200; ++i) {
        big.ports.push_back(static_cast<std::uint8_t>(i % 100));
    }
    // The server and two zeros take 902 bytes and the two end marks 2 more, which leaves room for
    // 96 of the 200 ports and none for the second network.
    const auto cut = encodeStartupNetworks({big, {"", "", {5}}});
    EXPECT_EQ(cut.size(), startupNetworksBytesMax);
    EXPECT_EQ(cut.back(), 0xFF);
    const auto cutBack = decodeStartupNetworks(cut);
    ASSERT_TRUE(cutBack);
    ASSERT_EQ(cutBack->size(), 1u);
    EXPECT_EQ(cutBack->front().server, big.server);
}

} // namespace
} // namespace veskar::app
