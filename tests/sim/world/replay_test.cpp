/*
 * Shows that a simulated run is decided by its seed: the same seed repeats the trace line by line,
 * and another seed gives another trace. runScenario() builds a fresh world, mixes UDP broadcasts
 * with a TCP transfer under loss, duplicates, reordering and varying delay, and returns the trace,
 * its digest and the bytes ann received over TCP. The test then compares three such records.
 */
#include "platform/net.h"
#include "support/sim_test.h"

#include <memory>
#include <string>
#include <vector>

namespace veskar::sim {
namespace {

using platform::NetError;

struct RunRecord {
    std::vector<std::string> trace;
    std::uint64_t digest = 0;
    std::vector<std::uint8_t> received;
};

// Three hosts on a faulty segment: a burst of broadcasts and a TCP transfer, side by side.
RunRecord runScenario(std::uint64_t seed)
{
    SimWorld world(seed);
    SegmentFaults faults;
    faults.lossProbability = 0.2;
    faults.duplicateProbability = 0.1;
    faults.reorderProbability = 0.2;
    faults.reorderDelayMsMax = 30;
    faults.latencyMsMin = 1;
    faults.latencyMsMax = 20;
    faults.tcpPieceBytesMax = 9;
    world.addSegment(ipv4("10.0.0.0"), 24, faults);
    SimHost& ann = world.addHost({"ann", "ann", {ipv4("10.0.0.1")}});
    SimHost& bob = world.addHost({"bob", "bob", {ipv4("10.0.0.2")}});
    SimHost& cid = world.addHost({"cid", "cid", {ipv4("10.0.0.3")}});

    RunRecord run;
    std::vector<std::unique_ptr<platform::UdpSocket>> sockets;
    for (SimHost* host : {&ann, &bob, &cid}) {
        sockets.push_back(host->net().createUdp());
        // The reference is to the socket itself, not to the vector's element, so it stays valid
        // when a later push_back moves the pointers.
        platform::UdpSocket& socket = *sockets.back();
        EXPECT_EQ(socket.open(950, {}), NetError::None);
        socket.setReadHandler([&socket] {
            std::uint8_t buffer[64];
            while (socket.receiveFrom(buffer)) {
            }
        });
    }
    auto listener = ann.net().createListener();
    EXPECT_EQ(listener->listen({platform::Ipv4Address::any(), 77}, 5), NetError::None);
    // Declared outside the accept handler, since the stream must live on after that handler
    // returns.
    std::unique_ptr<platform::TcpStream> accepted;
    listener->setAcceptHandler([&] {
        accepted = listener->accept();
        accepted->setReadHandler([&] {
            std::uint8_t buffer[100];
            const auto result = accepted->receive(buffer);
            run.received.insert(run.received.end(), buffer, buffer + result.bytes);
        });
    });
    auto client = cid.net().createTcp();
    client->setConnectHandler([&](NetError) {
        std::vector<std::uint8_t> data(400);
        for (std::size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<std::uint8_t>(i);
        }
        // Sent from the connect handler, so the stream starts as soon as the connection stands and
        // runs beside the broadcasts. In pieces of at most 9 bytes, the 400 bytes take at least 45
        // pieces.
        client->send(data);
    });
    EXPECT_EQ(client->connect({ann.address(), 77}), NetError::None);

    for (int i = 0; i < 50; ++i) {
        const std::uint8_t payload[4] = {static_cast<std::uint8_t>(i), 1, 2, 3};
        // The three sockets take turns, one datagram every 3 ms, so the burst spans 150 ms.
        sockets[static_cast<std::size_t>(i % 3)]->sendTo(payload, {ipv4("10.0.0.255"), 950});
        world.advance(3);
    }
    EXPECT_TRUE(world.runUntilIdle(10000));
    run.trace = world.trace();
    run.digest = world.traceDigest();
    return run;
}

class Replay : public testing::SimTest {};

TEST_F(Replay, SameSeedGivesTheSameRunAndAnotherSeedAnotherRun)
{
    const RunRecord first = runScenario(seed());
    const RunRecord again = runScenario(seed());
    const RunRecord other = runScenario(seed() + 1);

    // Guards the comparisons below: equal traces would prove little if they were nearly empty.
    ASSERT_GT(first.trace.size(), 100u);
    EXPECT_EQ(first.trace, again.trace);
    EXPECT_EQ(first.digest, again.digest);
    EXPECT_NE(first.trace, other.trace);
    EXPECT_NE(first.digest, other.digest);
    // Faults or not, the stream itself arrives whole in every run.
    EXPECT_EQ(first.received.size(), 400u);
    EXPECT_EQ(other.received, first.received);
}

} // namespace
} // namespace veskar::sim
