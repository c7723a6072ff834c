#pragma once

#include "platform/ipv4.h"
#include "sim/sim_clock.h"
#include "sim/sim_random.h"
#include "sim/sim_segment.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veskar::platform {
class TcpStream;
}

namespace veskar::sim {

class SimHost;
class SimTcpFabric;

struct SimHostConfig {
    std::string computerName;
    std::string loginName;
    std::vector<platform::Ipv4Address> addresses; // at most one per segment
    bool privileged = true;                       // may bind ports below 1024
};

// One deterministic simulated LAN: hosts with their own loops, sockets and folders on a shared
// virtual clock, broadcast segments with faults, TCP connections. Everything that crosses between
// hosts is a world event ordered by (time, insertion order), and every chance comes from the seed,
// so one seed always replays the same run.
//
// Sockets, streams and listeners created through a host's NetStack must be destroyed before the
// world that made them.
class SimWorld {
public:
    static constexpr std::uint64_t defaultSeed = 0x5EED0F0B1A2C3D4Eull;
    static constexpr const char* seedVariable = "VESKAR_SIM_SEED";
    static constexpr std::uint32_t tcpConnectTimeoutMsDefault = 21000;
    static constexpr std::size_t tcpReceiveBufferBytesDefault = 65536;
    static constexpr std::uint64_t nestedWaitMsMax = 24ull * 60 * 60 * 1000;
    static constexpr std::size_t traceLinesMax = 200000;
    static constexpr std::uint64_t instantMessagesMax = 5000000;

    explicit SimWorld(std::uint64_t seed);
    ~SimWorld();
    SimWorld(const SimWorld&) = delete;
    SimWorld& operator=(const SimWorld&) = delete;

    // The seed from VESKAR_SIM_SEED (decimal or 0x-hex; "random" picks one), else the fallback.
    static std::uint64_t seedFromEnvironment(std::uint64_t fallback = defaultSeed);

    std::uint64_t seed() const { return m_seed; }
    SimClock& clock() { return m_clock; }
    std::uint64_t nowMs() const { return m_clock.monotonicMs(); }

    // --- Building the world -------------------------------------------------------------------
    SegmentId addSegment(platform::Ipv4Address network, int prefixLength, SegmentFaults faults = {});
    void setSegmentFaults(SegmentId segment, const SegmentFaults& faults);
    // Moderate faults of every kind drawn from the seed, for runs that shake a protocol.
    SegmentFaults chaosFaults();
    SimHost& addHost(SimHostConfig config);

    std::size_t segmentCount() const { return m_segments.size(); }
    const SimSegment& segment(SegmentId id) const { return m_segments.at(id); }
    std::size_t hostCount() const { return m_hosts.size(); }
    SimHost& host(std::size_t index) { return *m_hosts.at(index); }
    // The host that holds the address on one of its segments, or nullptr.
    SimHost* hostAt(platform::Ipv4Address address);
    SimHost* hostNamed(const std::string& computerName);

    void setTcpConnectTimeoutMs(std::uint32_t ms) { m_tcpConnectTimeoutMs = ms; }
    std::uint32_t tcpConnectTimeoutMs() const { return m_tcpConnectTimeoutMs; }
    // Applies to connections made from now on.
    void setTcpReceiveBufferBytes(std::size_t bytes) { m_tcpReceiveBufferBytes = bytes == 0 ? 1 : bytes; }
    std::size_t tcpReceiveBufferBytes() const { return m_tcpReceiveBufferBytes; }

    // --- Running ------------------------------------------------------------------------------
    // Moves time forward by ms, handling every event and timer on the way.
    void advance(std::uint64_t ms);
    // Runs until the predicate holds (checked after each instant) or limitMs have passed.
    bool runUntil(const std::function<bool()>& predicate, std::uint64_t limitMs);
    // Runs until nothing is in flight and no loop has work; running timers do not count (a
    // periodic one would keep the world busy for ever). False when the limit came first.
    bool runUntilIdle(std::uint64_t limitMs);

    // --- Faults -------------------------------------------------------------------------------
    // While blocked, every UDP send of the host reports WouldBlock; on release each socket that
    // was refused gets its write handler once.
    void setUdpSendBlocked(SimHost& host, bool blocked);
    // Cuts the connection of this stream: both sides get the close handler with ConnectionReset.
    bool breakConnection(const platform::TcpStream& stream);
    // Cuts every established connection of the host; returns how many.
    std::size_t breakAllConnections(SimHost& host);

    // --- Record of the run --------------------------------------------------------------------
    // One line per delivery and drop, in order; two runs of one seed give the same lines.
    const std::vector<std::string>& trace() const { return m_trace; }
    // A digest of every trace line, also those past the kept maximum.
    std::uint64_t traceDigest() const { return m_traceDigest; }
    std::size_t traceCount() const { return m_traceCount; }
    // A world that runs a great many short scenarios one after another (a fuzz target) may do
    // without the record; it is kept by default.
    void setTracing(bool on) { m_tracing = on; }
    bool tracing() const { return m_tracing; }

    // --- For the simulated sockets and loops --------------------------------------------------
    void schedule(std::uint64_t atMs, std::function<void()> action);
    void scheduleIn(std::uint64_t delayMs, std::function<void()> action)
    {
        schedule(nowMs() + delayMs, std::move(action));
    }
    SimRandom& random() { return m_random; }
    void record(std::string line);
    // Records the line makeLine builds, when the world keeps its record.
    template <class MakeLine> void trace(MakeLine makeLine)
    {
        if (m_tracing) {
            record(makeLine());
        }
    }
    // One-way delay over a segment (or none at all on the own host / loopback).
    std::uint64_t drawLatencyMs(std::optional<SegmentId> segment);
    SimTcpFabric& tcp() { return *m_tcp; }
    std::uint64_t nextObjectId() { return m_nextObjectId++; }
    // Expires when the world goes; sockets that outlive it then leave it alone.
    std::weak_ptr<const bool> lifetime() const { return m_alive; }
    // Called from a loop that has nothing queued and must wait: runs the world until that host's
    // loop has a message, never re-entering a loop that is already pumping.
    void waitForMessage(SimHost& waiter);
    [[noreturn]] void fail(const std::string& message) const;

private:
    bool deliverDueEvents();
    bool pumpIdleHosts(std::uint64_t& messages);
    void settle();
    std::optional<std::uint64_t> nextEventMs(const SimHost* waiter) const;
    void checkTopLevel(const char* what) const;

    std::uint64_t m_seed;
    SimRandom m_random;
    SimClock m_clock;
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
    std::vector<SimSegment> m_segments;
    std::vector<std::unique_ptr<SimHost>> m_hosts;
    std::unique_ptr<SimTcpFabric> m_tcp;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::function<void()>> m_events;
    std::uint64_t m_nextEventSequence = 0;
    std::uint64_t m_nextObjectId = 1;
    std::uint32_t m_tcpConnectTimeoutMs = tcpConnectTimeoutMsDefault;
    std::size_t m_tcpReceiveBufferBytes = tcpReceiveBufferBytesDefault;
    std::vector<std::string> m_trace;
    std::uint64_t m_traceDigest = 0xCBF29CE484222325ull;
    std::size_t m_traceCount = 0;
    bool m_tracing = true;
};

} // namespace veskar::sim
