/*
 * Builds the simulated network and keeps the state that a run shares: segments, hosts, the random
 * generator, the event queue and the trace. Segments must be added before the hosts on them,
 * because addHost matches each address to a segment already known. Events are ordered by time and
 * then by a running number, and the random draws share one seeded generator, so the order of calls
 * is part of what a seed replays. Setup mistakes end in fail, which prints the virtual time and
 * the seed.
 */
#include "sim/sim_world.h"

#include "platform/net.h"
#include "sim/sim_fatal.h"
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_tcp_fabric.h"
#include "sim/sim_tcp_stream.h"

#include <cstdlib>
#include <random>
#include <strings.h>

namespace veskar::sim {

// The fabric gets its reference while the members declared after m_tcp, such as the event map and
// the trace, are not constructed yet. Its constructor may keep the reference but must not schedule
// or record anything.
SimWorld::SimWorld(std::uint64_t seed)
    : m_seed(seed), m_random(seed), m_tcp(std::make_unique<SimTcpFabric>(*this))
{
}

SimWorld::~SimWorld()
{
    // From here on sockets that are still alive leave the world alone.
    m_alive.reset();
    // Events and queued messages hold pointers into the world; drop them unrun before the hosts go.
    m_events.clear();
    // Hosts go while the fabric still exists. Left to member order the fabric would go first,
    // since it is declared after the hosts.
    m_hosts.clear();
    m_tcp.reset();
}

std::uint64_t SimWorld::seedFromEnvironment(std::uint64_t fallback)
{
    const char* text = std::getenv(seedVariable);
    // A variable that is set but empty counts as unset.
    if (!text || !*text) {
        return fallback;
    }
    if (::strcasecmp(text, "random") == 0) {
        std::random_device device;
        // One draw yields an unsigned int, so two are combined to fill the upper and lower half of
        // the seed.
        return (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }
    char* end = nullptr;
    // Base 0 lets the prefix choose the notation: "16" is 16, "0x10" is also 16, and a leading
    // zero means octal, so "010" is 8.
    const unsigned long long value = std::strtoull(text, &end, 0);
    // The first test catches text without a number, the second one with a tail, such as "12ab".
    if (end == text || *end != '\0') {
        simFatal(std::string(seedVariable) + " is not a number: " + text);
    }
    return value;
}

void SimWorld::fail(const std::string& message) const
{
    simFatal(message + " (t=" + std::to_string(m_clock.monotonicMs()) + " ms, replay with " + seedVariable +
             "=" + std::to_string(m_seed) + ")");
}

// --- Building ------------------------------------------------------------------------------------

SegmentId SimWorld::addSegment(platform::Ipv4Address network, int prefixLength, SegmentFaults faults)
{
    // A /30 still has two addresses for hosts. Anything longer has none left once addHost refuses
    // the network and broadcast addresses.
    if (prefixLength < 1 || prefixLength > 30) {
        fail("a segment needs a prefix length from 1 to 30, not " + std::to_string(prefixLength));
    }
    SimSegment segment{network, prefixLength, faults};
    if ((network.hostOrder() & ~segment.maskHostOrder()) != 0) {
        fail("segment " + network.toString() + "/" + std::to_string(prefixLength) + " has host bits set");
    }
    for (const SimSegment& other : m_segments) {
        if (other.contains(network) || segment.contains(other.network)) {
            fail("segment " + network.toString() + "/" + std::to_string(prefixLength) + " overlaps another");
        }
    }
    m_segments.push_back(segment);
    // The id is the index in m_segments, so segments must never be removed or reordered.
    return m_segments.size() - 1;
}

void SimWorld::setSegmentFaults(SegmentId segment, const SegmentFaults& faults)
{
    m_segments.at(segment).faults = faults;
}

SegmentFaults SimWorld::chaosFaults()
{
    // The faults are returned, not applied. Each draw advances the world's generator, so adding or
    // reordering draws changes the rest of the run for a given seed.
    SegmentFaults faults;
    faults.lossProbability = static_cast<double>(m_random.between(0, 10)) / 100.0;
    faults.duplicateProbability = static_cast<double>(m_random.between(0, 5)) / 100.0;
    faults.reorderProbability = static_cast<double>(m_random.between(0, 20)) / 100.0;
    faults.reorderDelayMsMax = static_cast<std::uint32_t>(m_random.between(1, 50));
    faults.latencyMsMin = static_cast<std::uint32_t>(m_random.between(0, 5));
    // The maximum is built on the minimum and so cannot fall below it: a minimum of 3 and a draw
    // of 12 give 15.
    faults.latencyMsMax = faults.latencyMsMin + static_cast<std::uint32_t>(m_random.between(0, 20));
    faults.tcpPieceBytesMax = static_cast<std::size_t>(m_random.between(1, 64));
    return faults;
}

SimHost& SimWorld::addHost(SimHostConfig config)
{
    if (config.computerName.empty()) {
        fail("a host needs a computer name");
    }
    std::vector<HostAddress> addresses;
    for (const platform::Ipv4Address address : config.addresses) {
        // Segments do not overlap, so at most one matches and the search need not stop early.
        std::optional<SegmentId> found;
        for (SegmentId id = 0; id < m_segments.size(); ++id) {
            if (m_segments[id].contains(address)) {
                found = id;
            }
        }
        const std::string where = " (host " + config.computerName + ", " + address.toString() + ")";
        if (!found) {
            fail("the address lies on no segment" + where);
        }
        if (address == m_segments[*found].network || address == m_segments[*found].broadcast()) {
            fail("the address is the segment's network or broadcast address" + where);
        }
        // This sees hosts added earlier. An address listed twice in this config is caught by the
        // per-segment check below.
        if (hostAt(address)) {
            fail("another host holds the address" + where);
        }
        for (const HostAddress& entry : addresses) {
            if (entry.segment == *found) {
                fail("a host has one address per segment" + where);
            }
        }
        addresses.push_back(HostAddress{address, *found});
    }
    // The host is given its own index. Holding it by pointer keeps the returned reference valid
    // when the vector grows.
    m_hosts.push_back(std::make_unique<SimHost>(*this, m_hosts.size(), config, std::move(addresses)));
    return *m_hosts.back();
}

SimHost* SimWorld::hostAt(platform::Ipv4Address address)
{
    for (const auto& host : m_hosts) {
        if (host->holds(address)) {
            return host.get();
        }
    }
    return nullptr;
}

SimHost* SimWorld::hostNamed(const std::string& computerName)
{
    for (const auto& host : m_hosts) {
        if (host->computerName() == computerName) {
            return host.get();
        }
    }
    return nullptr;
}

// --- Faults --------------------------------------------------------------------------------------

void SimWorld::setUdpSendBlocked(SimHost& host, bool blocked)
{
    host.setUdpSendBlocked(blocked);
}

bool SimWorld::breakConnection(const platform::TcpStream& stream)
{
    // A stream of another class, or one whose connection number is 0, has nothing to cut here.
    const auto* simulated = dynamic_cast<const SimTcpStream*>(&stream);
    if (!simulated || simulated->connection() == 0) {
        return false;
    }
    return m_tcp->breakConnection(simulated->connection());
}

std::size_t SimWorld::breakAllConnections(SimHost& host)
{
    return m_tcp->breakAllConnections(host);
}

// --- Events and the record -----------------------------------------------------------------------

void SimWorld::schedule(std::uint64_t atMs, std::function<void()> action)
{
    // A time in the past becomes now: an event asked for at 50 when the clock shows 80 is filed
    // under 80, behind those already waiting for 80.
    const std::uint64_t at = std::max(atMs, nowMs());
    m_events.emplace(std::make_pair(at, m_nextEventSequence++), std::move(action));
}

void SimWorld::record(std::string line)
{
    for (const char c : line) {
        // The cast keeps bytes above 127 from being sign-extended where char is signed, which
        // would change the digest between platforms.
        m_traceDigest = (m_traceDigest ^ static_cast<std::uint8_t>(c)) * 0x100000001B3ull;
    }
    // The line end is digested too, so the lines "ab", "c" and "a", "bc" give different input.
    m_traceDigest = (m_traceDigest ^ '\n') * 0x100000001B3ull;
    ++m_traceCount;
    if (m_trace.size() < traceLinesMax) {
        m_trace.push_back(std::move(line));
    }
}

std::uint64_t SimWorld::drawLatencyMs(std::optional<SegmentId> segment)
{
    // Loopback traffic returns before the draw and so leaves the random sequence untouched.
    if (!segment) {
        return 0;
    }
    const SegmentFaults& faults = m_segments.at(*segment).faults;
    // A maximum set below the minimum is raised to it: 10 and 4 draw between 10 and 10.
    return m_random.between(faults.latencyMsMin, std::max(faults.latencyMsMin, faults.latencyMsMax));
}

} // namespace veskar::sim
