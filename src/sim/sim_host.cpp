/*
 * Holds the parts of one simulated machine together and answers which addresses and segments are
 * its own. The loop, the names and the network stack are built with the host and die with it,
 * while the clock belongs to the world. UDP sockets are listed here by plain pointer and not
 * owned, so one must be taken off the list before it is destroyed.
 */
#include "sim/sim_host.h"

#include "sim/sim_host_info.h"
#include "sim/sim_loop.h"
#include "sim/sim_net_stack.h"
#include "sim/sim_udp_socket.h"
#include "sim/sim_world.h"

#include <algorithm>

namespace veskar::sim {

SimHost::SimHost(SimWorld& world, std::size_t index, const SimHostConfig& config,
                 std::vector<HostAddress> addresses)
    : m_world(world), m_index(index), m_computerName(config.computerName), m_privileged(config.privileged),
      m_addresses(std::move(addresses))
{
    m_loop = std::make_unique<SimLoop>(world, *this);
    m_info = std::make_unique<SimHostInfo>(config.computerName, config.loginName);
    m_net = std::make_unique<SimNetStack>(*this);
}

SimHost::~SimHost() = default;

platform::NetStack& SimHost::net()
{
    return *m_net;
}

platform::HostInfo& SimHost::info()
{
    return *m_info;
}

platform::Clock& SimHost::clock()
{
    return m_world.clock();
}

platform::Ipv4Address SimHost::address() const
{
    // A host without addresses yields a default address; a caller for whom that matters looks at
    // addresses() first, as SimNetStack::resolve does.
    return m_addresses.empty() ? platform::Ipv4Address{} : m_addresses.front().address;
}

std::optional<platform::Ipv4Address> SimHost::addressOn(SegmentId segment) const
{
    for (const auto& entry : m_addresses) {
        if (entry.segment == segment) {
            return entry.address;
        }
    }
    return std::nullopt;
}

std::optional<SegmentId> SimHost::segmentOf(platform::Ipv4Address address) const
{
    for (const auto& entry : m_addresses) {
        if (entry.address == address) {
            return entry.segment;
        }
    }
    return std::nullopt;
}

void SimHost::setUdpSendBlocked(bool blocked)
{
    // Stored before the sockets are told, so a write handler that asks udpSendBlocked() already
    // gets false.
    m_udpSendBlocked = blocked;
    if (blocked) {
        return;
    }
    // Copy: a write handler may open or close sockets.
    const std::vector<SimUdpSocket*> sockets = m_udpSockets;
    for (SimUdpSocket* socket : sockets) {
        socket->sendUnblocked();
    }
}

void SimHost::unregisterUdp(const SimUdpSocket& socket)
{
    std::erase(m_udpSockets, &socket);
}

SimUdpSocket* SimHost::findUdp(std::uint64_t id) const
{
    for (SimUdpSocket* socket : m_udpSockets) {
        if (socket->id() == id) {
            return socket;
        }
    }
    return nullptr;
}

std::uint16_t SimHost::nextEphemeralPort()
{
    const std::uint16_t port = m_nextEphemeralPort;
    // Ports run from 49152 to 65535 and then start again. Whether a port is in use is not looked
    // at here; SimTcpFabric::listen draws again while it is taken.
    m_nextEphemeralPort = m_nextEphemeralPort == 65535 ? ephemeralPortFirst : m_nextEphemeralPort + 1;
    return port;
}

} // namespace veskar::sim
