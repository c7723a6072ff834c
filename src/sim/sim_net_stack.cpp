/*
 * Creates the sockets of one simulated host and answers its questions about names and interfaces
 * from the world's own tables. Nothing is cached: a name lookup walks the hosts of the world, and
 * an interface list is built anew from the host's addresses and their segments. The world is
 * reached through the host reference, the only state kept.
 */
#include "sim/sim_net_stack.h"

#include "sim/sim_host.h"
#include "sim/sim_tcp_listener.h"
#include "sim/sim_tcp_stream.h"
#include "sim/sim_udp_socket.h"
#include "sim/sim_world.h"

#include <strings.h>

namespace veskar::sim {

std::unique_ptr<platform::UdpSocket> SimNetStack::createUdp()
{
    return std::make_unique<SimUdpSocket>(m_host);
}

std::unique_ptr<platform::TcpStream> SimNetStack::createTcp()
{
    return std::make_unique<SimTcpStream>(m_host);
}

std::unique_ptr<platform::TcpListener> SimNetStack::createListener()
{
    return std::make_unique<SimTcpListener>(m_host);
}

std::optional<platform::Ipv4Address> SimNetStack::resolve(const std::string& host)
{
    // Dotted text is returned whether or not a host holds the address.
    if (auto dotted = platform::Ipv4Address::parse(host)) {
        return dotted;
    }
    if (::strcasecmp(host.c_str(), "localhost") == 0) {
        return ipv4Loopback();
    }
    // Host names compare without regard to case, as the name service does.
    SimWorld& world = m_host.world();
    for (std::size_t i = 0; i < world.hostCount(); ++i) {
        SimHost& candidate = world.host(i);
        // A host without addresses is passed over, since address() would give a default address
        // for it. Of two hosts with the same name the lower index wins.
        if (!candidate.addresses().empty() &&
            ::strcasecmp(candidate.computerName().c_str(), host.c_str()) == 0) {
            return candidate.address();
        }
    }
    return std::nullopt;
}

std::vector<platform::InterfaceInfo> SimNetStack::interfaces()
{
    std::vector<platform::InterfaceInfo> result;
    platform::InterfaceInfo loopback;
    loopback.name = "lo";
    loopback.address = ipv4Loopback();
    loopback.netmask = platform::Ipv4Address::fromOctets(255, 0, 0, 0);
    loopback.up = true;
    loopback.loopback = true;
    result.push_back(loopback);
    const SimWorld& world = m_host.world();
    // Numbers follow the order of the addresses, so eth0 carries the one that address() returns.
    int number = 0;
    for (const auto& entry : m_host.addresses()) {
        const SimSegment& segment = world.segment(entry.segment);
        platform::InterfaceInfo info;
        info.name = "eth" + std::to_string(number++);
        info.address = entry.address;
        info.netmask = segment.netmask();
        info.broadcast = segment.broadcast();
        info.up = true;
        result.push_back(info);
    }
    return result;
}

} // namespace veskar::sim
