/*
 * Checks how the hosts of one simulated world run separate loops on a single virtual clock, and
 * what each host reports about itself. Virtual time moves on when a test drives the world or when
 * a handler pumps its loop from inside, so timers can be checked to the exact millisecond. The
 * Loops fixture puts ann and bob on one segment with delays of 5 to 40 ms. The folder test builds
 * a world of its own, because it has to look at the disk after that world is gone.
 */
#include "platform/net.h"
#include "sim/sim_host_info.h"
#include "support/sim_test.h"

#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace veskar::sim {
namespace {

using platform::NetError;

// Returns a view, not a copy, so the string must outlive it. In a call such as
// sendTo(bytesOf("ping"), ...) the temporary string lives until sendTo returns.
std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

class Loops : public testing::SimTest {
protected:
    Loops()
    {
        SegmentFaults faults;
        faults.latencyMsMin = 5;
        faults.latencyMsMax = 40;
        world().setSegmentFaults(lan, faults);
    }
    SegmentId lan = world().addSegment(ipv4("10.0.0.0"), 24);
    SimHost& ann = addHost("ann", "10.0.0.1");
    SimHost& bob = addHost("bob", "10.0.0.2");
};

TEST_F(Loops, HandlerThatPumpsItsOwnLoopGetsTheReplyFromAnotherHost)
{
    auto annSocket = ann.net().createUdp();
    auto bobSocket = bob.net().createUdp();
    ASSERT_EQ(annSocket->open(950, {}), NetError::None);
    ASSERT_EQ(bobSocket->open(950, {}), NetError::None);
    std::optional<std::string> reply;
    annSocket->setReadHandler([&] {
        std::uint8_t buffer[32];
        if (auto datagram = annSocket->receiveFrom(buffer)) {
            reply = std::string(buffer, buffer + datagram->size);
        }
    });
    bobSocket->setReadHandler([&] {
        std::uint8_t buffer[32];
        if (auto datagram = bobSocket->receiveFrom(buffer)) {
            bobSocket->sendTo(bytesOf("pong"), datagram->source);
        }
    });
    int annTicks = 0;
    ann.loop().startPeriodic(10, [&] { ++annTicks; });

    // A command on ann asks bob and waits for the answer by pumping, as closing a network does.
    bool commandDone = false;
    std::uint64_t waitedMs = 0;
    ann.loop().post([&] {
        const std::uint64_t start = ann.clock().monotonicMs();
        annSocket->sendTo(bytesOf("ping"), {bob.address(), 950});
        std::uint8_t counter = 0;
        // Each pumpOne() lets the world go on while this command is still running: bob's handler
        // answers, ann's read handler sets reply, and the loop ends. The outer runUntil() can see
        // commandDone only after that.
        while (!reply) {
            ann.loop().pumpOne(counter);
        }
        waitedMs = ann.clock().monotonicMs() - start;
        commandDone = true;
    });
    ASSERT_TRUE(world().runUntil([&] { return commandDone; }, 1000));
    EXPECT_EQ(reply, "pong");
    EXPECT_GE(waitedMs, 10u); // two trips of at least 5 ms each in virtual time
    EXPECT_GT(annTicks, 0);   // the own timers ran inside the wait
}

TEST_F(Loops, TimersRunOnTheSharedVirtualClock)
{
    std::vector<std::string> fired;
    ann.loop().startOneShot(5000, [&] { fired.push_back("ann@" + std::to_string(world().nowMs())); });
    bob.loop().startOneShot(3000, [&] { fired.push_back("bob@" + std::to_string(world().nowMs())); });
    const std::uint64_t start = world().nowMs();
    const std::int64_t wallStart = world().clock().wallSeconds();

    // Stops 1 ms before ann's timer: bob's has fired at 3000, while ann's is due at 5000 and must
    // wait for the next single millisecond.
    world().advance(4999);
    EXPECT_EQ(fired, std::vector<std::string>{"bob@" + std::to_string(start + 3000)});
    world().advance(1);
    EXPECT_EQ(fired.back(), "ann@" + std::to_string(start + 5000));
    EXPECT_EQ(world().clock().wallSeconds(), wallStart + 5);
    // Setting the wall clock gives it a new base from which virtual time carries it on: 1000 ms
    // later it shows one second more.
    world().clock().setWallSeconds(2000000000);
    world().advance(1000);
    EXPECT_EQ(world().clock().wallSeconds(), 2000000001);
}

using LoopsDeathTest = Loops;

TEST_F(LoopsDeathTest, WaitingWithNothingLeftToHappenStopsWithAClearMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::uint8_t counter = 0;
            ann.loop().pumpOne(counter);
        },
        "ann waits for a message, but no datagram, segment or timer is due anywhere.*VESKAR_SIM_SEED=");
}

TEST_F(Loops, HostsKnowTheirNamesAddressesAndPrivateFolders)
{
    SimHost& eve = world().addHost({"Eve", "eve", {ipv4("10.0.0.5")}});
    struct Case {
        const char* name;
        std::optional<platform::Ipv4Address> expected;
    };
    // Host names match without regard to case, as BOB and eve show against the hosts bob and Eve.
    // An incomplete address such as 10.0.0 gives no result.
    const Case cases[] = {
        {"10.9.8.7", ipv4("10.9.8.7")},   {"BOB", bob.address()},   {"eve", eve.address()},
        {"localhost", ipv4("127.0.0.1")}, {"nobody", std::nullopt}, {"10.0.0", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ann.net().resolve(c.name), c.expected) << c.name;
    }

    const auto interfaces = ann.net().interfaces();
    ASSERT_EQ(interfaces.size(), 2u);
    EXPECT_TRUE(interfaces[0].loopback);
    EXPECT_EQ(interfaces[1].address, ann.address());
    EXPECT_EQ(interfaces[1].netmask, ipv4("255.255.255.0"));
    EXPECT_EQ(platform::broadcastFor(ann.address(), interfaces), ipv4("10.0.0.255"));

    EXPECT_EQ(bob.info().computerName(), "bob");
    EXPECT_EQ(bob.info().loginName(), "bob-user");
    EXPECT_TRUE(isFolder(ann.info().homeDir()));
    EXPECT_NE(ann.info().homeDir(), bob.info().homeDir());
    EXPECT_EQ(ann.info().configDir().rfind(ann.info().homeDir(), 0), 0u);
}

TEST(SimWorldFolders, HostFoldersGoWithTheWorld)
{
    std::string root;
    {
        SimWorld world(1);
        world.addSegment(ipv4("10.0.0.0"), 24);
        SimHost& ann = world.addHost({"ann", "ann", {ipv4("10.0.0.1")}});
        root = ann.simInfo().rootDir();
        // Puts a folder inside the home folder, so removing the root at the end has to cope with
        // content.
        ASSERT_EQ(::mkdir((ann.info().homeDir() + "/.config").c_str(), 0700), 0);
        ASSERT_TRUE(isFolder(root));
    }
    EXPECT_FALSE(isFolder(root));
}

} // namespace
} // namespace veskar::sim
