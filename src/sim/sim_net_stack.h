#pragma once

#include "platform/net.h"

namespace veskar::sim {

class SimHost;

// A simulated host's network stack: its sockets, its interfaces (the loopback and one per segment)
// and a name service that knows dotted text and the computer names of the world's hosts.
class SimNetStack final : public platform::NetStack {
public:
    explicit SimNetStack(SimHost& host) : m_host(host) {}

    std::unique_ptr<platform::UdpSocket> createUdp() override;
    std::unique_ptr<platform::TcpStream> createTcp() override;
    std::unique_ptr<platform::TcpListener> createListener() override;
    std::optional<platform::Ipv4Address> resolve(const std::string& host) override;
    std::vector<platform::InterfaceInfo> interfaces() override;

private:
    SimHost& m_host;
};

} // namespace veskar::sim
