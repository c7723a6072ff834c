/*
 * Exercises simulated UDP on two segments: who hears a broadcast or a unicast, which sockets may
 * share a port, what a segment's faults do to a run of datagrams, and when the read and write
 * handlers run. An Ear opens a socket and turns each datagram it hears into a text with its
 * source, so a test can compare whole lists. A send only puts a datagram on its way, so a test has
 * to drive the world before it looks at the lists.
 */
#include "platform/net.h"
#include "sim/sim_udp_socket.h"
#include "support/sim_test.h"

#include <gmock/gmock.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace veskar::sim {
namespace {

using platform::NetError;
using platform::SocketAddress;
using platform::UdpOptions;

std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A socket that keeps everything it hears, as "text from a.b.c.d:port".
struct Ear {
    std::unique_ptr<platform::UdpSocket> socket;
    std::vector<std::string> heard;

    // The read handler keeps this, so an Ear has to stay where it was built. A failed open is
    // noted with EXPECT_EQ, because ASSERT_EQ returns from the function and cannot be used in a
    // constructor.
    Ear(SimHost& host, std::uint16_t port, UdpOptions options = {}) : socket(host.net().createUdp())
    {
        EXPECT_EQ(socket->open(port, options), NetError::None);
        socket->setReadHandler([this] {
            std::uint8_t buffer[2048];
            while (auto datagram = socket->receiveFrom(buffer)) {
                heard.push_back(std::string(buffer, buffer + datagram->size) + " from " +
                                datagram->source.address.toString() + ":" +
                                std::to_string(datagram->source.port));
            }
        });
    }
};

class UdpWorld : public testing::SimTest {
protected:
    SegmentId lan = world().addSegment(ipv4("10.0.0.0"), 24);
    SegmentId other = world().addSegment(ipv4("10.0.1.0"), 24);
    SimHost& ann = addHost("ann", "10.0.0.1");
    SimHost& bob = addHost("bob", "10.0.0.2");
    SimHost& cid = addHost("cid", "10.0.1.3");
};

TEST_F(UdpWorld, BroadcastReachesEverySocketOnTheSegmentIncludingTheSenderAndNoOther)
{
    Ear annEar(ann, 950);
    Ear bobFirst(bob, 950);
    Ear bobSecond(bob, 950);
    Ear cidEar(cid, 950);
    Ear annOtherPort(ann, 951);

    ASSERT_EQ(annEar.socket->sendTo(bytesOf("net"), {ipv4("10.0.0.255"), 950}), NetError::None);
    ASSERT_EQ(annEar.socket->sendTo(bytesOf("all"), {platform::Ipv4Address::allOnes(), 950}), NetError::None);
    ASSERT_TRUE(world().runUntilIdle(1000));

    const std::vector<std::string> expected{"net from 10.0.0.1:950", "all from 10.0.0.1:950"};
    EXPECT_EQ(annEar.heard, expected);
    EXPECT_EQ(bobFirst.heard, expected);
    EXPECT_EQ(bobSecond.heard, expected);
    EXPECT_TRUE(cidEar.heard.empty());
    EXPECT_TRUE(annOtherPort.heard.empty());
}

TEST_F(UdpWorld, UnicastReachesTheNewestSocketOnThePortOfTheAddressedHostOnly)
{
    Ear annEar(ann, 950);
    Ear bobFirst(bob, 950);
    Ear bobNewest(bob, 950);
    Ear sender(ann, 0); // an ephemeral port
    const std::uint16_t senderPort = [&] {
        // Learn the ephemeral port from what the own host hears of a unicast to itself.
        EXPECT_EQ(sender.socket->sendTo(bytesOf("me"), {ipv4("10.0.0.1"), 950}), NetError::None);
        EXPECT_TRUE(world().runUntilIdle(1000));
        EXPECT_EQ(annEar.heard.size(), 1u);
        return static_cast<std::uint16_t>(
            std::stoi(annEar.heard.at(0).substr(annEar.heard.at(0).rfind(':') + 1)));
    }();
    EXPECT_GE(senderPort, SimHost::ephemeralPortFirst);

    ASSERT_EQ(sender.socket->sendTo(bytesOf("psst"), {ipv4("10.0.0.2"), 950}), NetError::None);
    // An unused address on the own segment gives no error: the datagram just vanishes. An address
    // with no route, as in the next send, is reported at once as Unreachable.
    ASSERT_EQ(sender.socket->sendTo(bytesOf("void"), {ipv4("10.0.0.77"), 950}), NetError::None);
    ASSERT_EQ(sender.socket->sendTo(bytesOf("far"), {ipv4("192.168.5.5"), 950}), NetError::Unreachable);
    ASSERT_TRUE(world().runUntilIdle(1000));

    EXPECT_TRUE(bobFirst.heard.empty());
    EXPECT_EQ(bobNewest.heard, std::vector<std::string>{"psst from 10.0.0.1:" + std::to_string(senderPort)});
    EXPECT_EQ(annEar.heard.size(), 1u);
}

TEST_F(UdpWorld, OpenReportsConflictsRightsAndForeignAddresses)
{
    SimHost& guest = addHost("guest", "10.0.0.9", /*privileged=*/false);
    struct Case {
        const char* what;
        SimHost* host;
        bool firstReuse; // a first socket on the port, when set
        bool openFirst;
        std::uint16_t port;
        UdpOptions second;
        NetError expected;
    };
    UdpOptions noReuse;
    noReuse.reuseAddress = false;
    UdpOptions foreign;
    foreign.lanAddress = ipv4("10.0.0.2");
    UdpOptions own;
    own.lanAddress = ipv4("10.0.0.1");
    // Each row opens a first socket if openFirst is set, then checks the second open on the same
    // host. Sharing a port needs the consent of both sockets, as the first three rows show.
    // firstReuse has no effect while openFirst is false.
    const Case cases[] = {
        {"both share the port", &ann, true, true, 950, {}, NetError::None},
        {"the first did not allow sharing", &ann, false, true, 950, {}, NetError::AddressInUse},
        {"the second does not allow sharing", &ann, true, true, 950, noReuse, NetError::AddressInUse},
        {"low port without the right", &guest, false, false, 950, {}, NetError::AccessDenied},
        {"high port without the right", &guest, false, false, 2950, {}, NetError::None},
        {"an address of another host", &ann, false, false, 950, foreign, NetError::AddressNotAvailable},
        {"the own address", &ann, false, false, 950, own, NetError::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lives to the end of the round, so its port stays taken while second opens and is free
        // again for the next row.
        auto first = c.host->net().createUdp();
        if (c.openFirst) {
            UdpOptions options;
            options.reuseAddress = c.firstReuse;
            ASSERT_EQ(first->open(c.port, options), NetError::None);
        }
        auto second = c.host->net().createUdp();
        EXPECT_EQ(second->open(c.port, c.second), c.expected);
        EXPECT_EQ(second->isOpen(), c.expected == NetError::None);
    }
}

TEST_F(UdpWorld, SocketTiedToALanAddressHearsAndSpeaksOnItsSegmentOnly)
{
    SimHost& eve = world().addHost({"eve", "eve", {ipv4("10.0.0.5"), ipv4("10.0.1.5")}});
    UdpOptions tied;
    tied.lanAddress = ipv4("10.0.0.5");
    // eve has an address on each segment, but this socket is tied to 10.0.0.5. So "other" and
    // "direct", sent on the second segment, must not reach it, though "direct" is addressed to
    // eve's own 10.0.1.5.
    Ear eveTied(eve, 950, tied);
    Ear annEar(ann, 950);
    Ear cidEar(cid, 950);

    ASSERT_EQ(annEar.socket->sendTo(bytesOf("lan"), {ipv4("10.0.0.255"), 950}), NetError::None);
    ASSERT_EQ(cidEar.socket->sendTo(bytesOf("other"), {ipv4("10.0.1.255"), 950}), NetError::None);
    ASSERT_EQ(cidEar.socket->sendTo(bytesOf("direct"), {ipv4("10.0.1.5"), 950}), NetError::None);
    // The limited broadcast leaves on the tied interface, from the tied address.
    ASSERT_EQ(eveTied.socket->sendTo(bytesOf("hello"), {platform::Ipv4Address::allOnes(), 950}),
              NetError::None);
    ASSERT_TRUE(world().runUntilIdle(1000));

    // Each host hears its own broadcast before the other's, which still travels.
    using ::testing::UnorderedElementsAre;
    EXPECT_THAT(eveTied.heard, UnorderedElementsAre("lan from 10.0.0.1:950", "hello from 10.0.0.5:950"));
    EXPECT_THAT(annEar.heard, UnorderedElementsAre("lan from 10.0.0.1:950", "hello from 10.0.0.5:950"));
    // Had the limited broadcast left on both of eve's interfaces, cid would have heard "hello"
    // too.
    EXPECT_EQ(cidEar.heard, std::vector<std::string>{"other from 10.0.1.3:950"});
}

TEST_F(UdpWorld, LossDuplicationAndReorderingFollowTheSegmentsFaults)
{
    SegmentFaults faults;
    faults.lossProbability = 0.10;
    faults.duplicateProbability = 0.05;
    faults.reorderProbability = 0.10;
    faults.reorderDelayMsMax = 20;
    faults.latencyMsMin = 1;
    faults.latencyMsMax = 4;
    world().setSegmentFaults(lan, faults);

    auto sender = ann.net().createUdp();
    ASSERT_EQ(sender->open(950, {}), NetError::None);
    auto receiver = bob.net().createUdp();
    ASSERT_EQ(receiver->open(950, {}), NetError::None);
    std::vector<int> arrivals;
    receiver->setReadHandler([&] {
        std::uint8_t buffer[16];
        while (auto datagram = receiver->receiveFrom(buffer)) {
            arrivals.push_back(std::stoi(std::string(buffer, buffer + datagram->size)));
        }
    });

    constexpr int sent = 2000;
    for (int i = 0; i < sent; ++i) {
        // Each datagram carries its index, so a missing number is a loss and a repeated one a
        // duplicate. One send per millisecond and extra delays of up to 20 ms leave room for
        // overtaking.
        ASSERT_EQ(sender->sendTo(bytesOf(std::to_string(i)), {ipv4("10.0.0.2"), 950}), NetError::None);
        world().advance(1);
    }
    ASSERT_TRUE(world().runUntilIdle(1000));

    const std::set<int> distinct(arrivals.begin(), arrivals.end());
    // Of 2000 sent, 10 percent lost gives 200 with a standard deviation of about 13.4; 5 percent
    // of the 1800 left gives 90 with about 9.3. The nearest bounds are 60 and 40 away.
    const int lost = sent - static_cast<int>(distinct.size());
    const int duplicated = static_cast<int>(arrivals.size() - distinct.size());
    int outOfOrder = 0;
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
        // Counts each drop from one arrival to the next: 0, 2, 1, 3 gives one. A duplicate right
        // behind its original is not counted, since equal numbers are no drop.
        outOfOrder += arrivals[i] < arrivals[i - 1] ? 1 : 0;
    }
    // Expected 200 lost and about 90 doubled; the bounds are more than four standard deviations wide.
    EXPECT_GT(lost, 140);
    EXPECT_LT(lost, 260);
    EXPECT_GT(duplicated, 50);
    EXPECT_LT(duplicated, 135);
    EXPECT_GT(outOfOrder, 0);
}

TEST_F(UdpWorld, ReadinessIsReportedOncePerWaitingDatagramEvenWhenHeldBack)
{
    Ear annEar(ann, 950);
    auto receiver = bob.net().createUdp();
    ASSERT_EQ(receiver->open(950, {}), NetError::None);
    int calls = 0;
    int emptyCalls = 0;
    receiver->setReadHandler([&] {
        ++calls;
        std::uint8_t buffer[16];
        // Takes one datagram per call, so five datagrams need five calls. A call that finds
        // nothing would mean that readiness was reported once too often.
        if (!receiver->receiveFrom(buffer)) {
            ++emptyCalls;
        }
        // Keep the loop busy so that the next readiness message is held back behind these.
        for (int i = 0; i < 7; ++i) {
            bob.loop().post([] {});
        }
    });
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(annEar.socket->sendTo(bytesOf("x"), {ipv4("10.0.0.2"), 950}), NetError::None);
    }
    ASSERT_TRUE(world().runUntilIdle(1000));
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(emptyCalls, 0);

    // A handler that leaves the data alone is not called over and over; the next datagram calls it.
    receiver->setReadHandler([&] { ++calls; });
    ASSERT_EQ(annEar.socket->sendTo(bytesOf("y"), {ipv4("10.0.0.2"), 950}), NetError::None);
    ASSERT_TRUE(world().runUntilIdle(1000));
    EXPECT_EQ(calls, 6);
    ASSERT_EQ(annEar.socket->sendTo(bytesOf("z"), {ipv4("10.0.0.2"), 950}), NetError::None);
    ASSERT_TRUE(world().runUntilIdle(1000));
    EXPECT_EQ(calls, 7);
}

TEST_F(UdpWorld, BlockedSendReportsWouldBlockAndRunsTheWriteHandlerOnceWhenReleased)
{
    Ear annEar(ann, 950);
    Ear bobEar(bob, 950);
    int writes = 0;
    annEar.socket->setWriteHandler([&] { ++writes; });

    world().setUdpSendBlocked(ann, true);
    // Neither refused datagram is kept for later: after the release only "c" arrives at bob. The
    // two blocked sends together lead to a single write call.
    EXPECT_EQ(annEar.socket->sendTo(bytesOf("a"), {ipv4("10.0.0.2"), 950}), NetError::WouldBlock);
    EXPECT_EQ(annEar.socket->sendTo(bytesOf("b"), {ipv4("10.0.0.2"), 950}), NetError::WouldBlock);
    world().advance(100);
    EXPECT_EQ(writes, 0);

    world().setUdpSendBlocked(ann, false);
    world().advance(100);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(annEar.socket->sendTo(bytesOf("c"), {ipv4("10.0.0.2"), 950}), NetError::None);
    ASSERT_TRUE(world().runUntilIdle(1000));
    EXPECT_EQ(bobEar.heard, std::vector<std::string>{"c from 10.0.0.1:950"});
}

} // namespace
} // namespace veskar::sim
