// How a datagram finds its way through the simulated LAN: the segment it leaves on, the hosts that
// hear it, what the segment's faults do to it, and which sockets take it on arrival.
#include "sim/sim_host.h"
#include "sim/sim_udp_socket.h"
#include "sim/sim_world.h"

#include <string>

namespace veskar::sim {

using platform::Ipv4Address;
using platform::NetError;
using platform::SocketAddress;

namespace {

using Payload = std::shared_ptr<const std::vector<std::uint8_t>>;

std::string describe(SocketAddress address)
{
    return address.address.toString() + ":" + std::to_string(address.port);
}

// On arrival the receiving host picks its sockets: every socket bound to the port that hears the
// segment for a broadcast, the most recently bound one for a unicast.
void arrive(SimHost& host, std::optional<SegmentId> via, SocketAddress source, SocketAddress to,
            bool broadcast, const Payload& payload)
{
    std::vector<SimUdpSocket*> takers;
    for (SimUdpSocket* socket : host.udpSockets()) {
        if (socket->port() == to.port && socket->hears(via)) {
            takers.push_back(socket);
        }
    }
    if (!broadcast && takers.size() > 1) {
        takers.erase(takers.begin(), takers.end() - 1);
    }
    SimWorld& world = host.world();
    world.trace([&] {
        return "t=" + std::to_string(world.nowMs()) + " udp " + describe(source) + ">" + describe(to) +
               " at " + host.computerName() + ": " + std::to_string(payload->size()) + " bytes to " +
               std::to_string(takers.size()) + " socket(s)";
    });
    for (SimUdpSocket* socket : takers) {
        socket->arrive(payload, source);
    }
}

void sendOver(SimHost& from, SimHost& to, std::optional<SegmentId> via, SocketAddress source,
              SocketAddress destination, bool broadcast, const Payload& payload)
{
    SimWorld& world = from.world();
    SimHost* target = &to;
    auto arrival = [target, via, source, destination, broadcast, payload] {
        arrive(*target, via, source, destination, broadcast, payload);
    };
    // The own host hears its datagrams through its loopback: at once and without faults.
    if (&from == &to || !via) {
        world.scheduleIn(0, arrival);
        return;
    }
    const SegmentFaults& faults = world.segment(*via).faults;
    SimRandom& random = world.random();
    if (random.chance(faults.lossProbability)) {
        world.trace([&] {
            return "t=" + std::to_string(world.nowMs()) + " udp " + describe(source) + ">" +
                   describe(destination) + " lost on the way to " + to.computerName();
        });
        return;
    }
    const int copies = random.chance(faults.duplicateProbability) ? 2 : 1;
    for (int copy = 0; copy < copies; ++copy) {
        std::uint64_t delay = world.drawLatencyMs(via);
        if (random.chance(faults.reorderProbability)) {
            delay += random.between(1, std::max<std::uint32_t>(1, faults.reorderDelayMsMax));
        }
        world.scheduleIn(delay, arrival);
    }
}

} // namespace

NetError routeDatagram(SimHost& from, std::optional<SegmentId> tiedSegment, std::uint16_t sourcePort,
                       SocketAddress to, std::span<const std::uint8_t> data, bool broadcastAllowed)
{
    SimWorld& world = from.world();
    auto payload = std::make_shared<const std::vector<std::uint8_t>>(data.begin(), data.end());

    if (isLoopback(to.address)) {
        if (tiedSegment) {
            return NetError::Unreachable; // a socket tied to a LAN interface cannot reach the loopback
        }
        sendOver(from, from, std::nullopt, SocketAddress{ipv4Loopback(), sourcePort}, to, false, payload);
        return NetError::None;
    }

    std::optional<SegmentId> out;
    bool broadcast = false;
    if (to.address == Ipv4Address::allOnes()) {
        // The limited broadcast leaves on the tied interface, else on the host's first one (the
        // default route).
        broadcast = true;
        if (tiedSegment) {
            out = tiedSegment;
        } else if (!from.addresses().empty()) {
            out = from.addresses().front().segment;
        }
    } else {
        for (const auto& entry : from.addresses()) {
            if (tiedSegment && entry.segment != *tiedSegment) {
                continue;
            }
            const SimSegment& segment = world.segment(entry.segment);
            if (segment.broadcast() == to.address) {
                out = entry.segment;
                broadcast = true;
                break;
            }
            if (segment.contains(to.address) && !out) {
                out = entry.segment;
            }
        }
    }
    if (!out) {
        return NetError::Unreachable;
    }
    if (broadcast && !broadcastAllowed) {
        return NetError::AccessDenied;
    }

    const SocketAddress source{*from.addressOn(*out), sourcePort};
    if (broadcast) {
        for (std::size_t i = 0; i < world.hostCount(); ++i) {
            SimHost& host = world.host(i);
            if (host.addressOn(*out)) {
                sendOver(from, host, out, source, to, true, payload);
            }
        }
        return NetError::None;
    }
    SimHost* target = world.hostAt(to.address);
    if (!target || target->segmentOf(to.address) != out) {
        // Nobody answers for the address: the datagram goes nowhere, and UDP does not say so.
        world.trace([&] {
            return "t=" + std::to_string(world.nowMs()) + " udp " + describe(source) + ">" + describe(to) +
                   " dropped: no host holds the address";
        });
        return NetError::None;
    }
    sendOver(from, *target, out, source, to, false, payload);
    return NetError::None;
}

} // namespace veskar::sim
