#pragma once

#include "platform/ipv4.h"
#include "sim/sim_segment.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veskar::platform {
class Clock;
class HostInfo;
class NetStack;
} // namespace veskar::platform

namespace veskar::sim {

class SimWorld;
class SimLoop;
class SimHostInfo;
class SimNetStack;
class SimUdpSocket;
struct SimHostConfig;

struct HostAddress {
    platform::Ipv4Address address;
    SegmentId segment = 0;
};

// One simulated machine: its loop, its network stack, its names and folders, and the addresses it
// holds on the world's segments.
class SimHost {
public:
    static constexpr std::uint16_t ephemeralPortFirst = 49152;
    static constexpr std::uint16_t privilegedPortsBelow = 1024;

    SimHost(SimWorld& world, std::size_t index, const SimHostConfig& config,
            std::vector<HostAddress> addresses);
    ~SimHost();
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    std::size_t index() const { return m_index; }
    const std::string& computerName() const { return m_computerName; }
    bool privileged() const { return m_privileged; }
    SimWorld& world() { return m_world; }

    SimLoop& loop() { return *m_loop; }
    platform::NetStack& net();
    platform::HostInfo& info();
    SimHostInfo& simInfo() { return *m_info; }
    platform::Clock& clock();

    const std::vector<HostAddress>& addresses() const { return m_addresses; }
    // The first address (the host's main interface).
    platform::Ipv4Address address() const;
    std::optional<platform::Ipv4Address> addressOn(SegmentId segment) const;
    // The segment on which the host holds this address.
    std::optional<SegmentId> segmentOf(platform::Ipv4Address address) const;
    bool holds(platform::Ipv4Address address) const { return segmentOf(address).has_value(); }

    // --- For the world and the simulated sockets ----------------------------------------------
    int pumpDepth() const { return m_pumpDepth; }
    void enterPump() { ++m_pumpDepth; }
    void leavePump() { --m_pumpDepth; }

    bool udpSendBlocked() const { return m_udpSendBlocked; }
    void setUdpSendBlocked(bool blocked);

    // Open UDP sockets in the order they were bound.
    const std::vector<SimUdpSocket*>& udpSockets() const { return m_udpSockets; }
    void registerUdp(SimUdpSocket& socket) { m_udpSockets.push_back(&socket); }
    void unregisterUdp(const SimUdpSocket& socket);
    SimUdpSocket* findUdp(std::uint64_t id) const;

    // A local port for an outgoing connection or a socket bound to port 0.
    std::uint16_t nextEphemeralPort();

private:
    SimWorld& m_world;
    std::size_t m_index;
    std::string m_computerName;
    bool m_privileged;
    std::vector<HostAddress> m_addresses;
    std::unique_ptr<SimLoop> m_loop;
    std::unique_ptr<SimHostInfo> m_info;
    std::unique_ptr<SimNetStack> m_net;
    std::vector<SimUdpSocket*> m_udpSockets;
    int m_pumpDepth = 0;
    bool m_udpSendBlocked = false;
    std::uint16_t m_nextEphemeralPort = ephemeralPortFirst;
};

} // namespace veskar::sim
