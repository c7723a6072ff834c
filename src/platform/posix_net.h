#pragma once

#include "platform/fd_watcher.h"
#include "platform/net.h"

#include <memory>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <vector>

namespace veskar::platform {

struct PosixNetOptions {
    // A UDP socket for a LAN address is tied to that address's interface with SO_BINDTODEVICE
    // when the process may; otherwise (or when this is off) it filters arriving datagrams by
    // interface itself. Off only to exercise that second way on a machine where the first works.
    bool bindToDevice = true;
};

// The real network: non-blocking BSD sockets whose readiness arrives through the loop's watcher
// (the PollLoop itself, or the watches of a toolkit's loop).
class PosixNetStack final : public NetStack {
public:
    explicit PosixNetStack(FdWatcher& watcher, PosixNetOptions options = {});

    std::unique_ptr<UdpSocket> createUdp() override;
    std::unique_ptr<TcpStream> createTcp() override;
    std::unique_ptr<TcpListener> createListener() override;
    // Dotted text first; then a host-name look-up (IPv4 only), which may block briefly.
    std::optional<Ipv4Address> resolve(const std::string& host) override;
    std::vector<InterfaceInfo> interfaces() override;

private:
    FdWatcher& m_watcher;
    PosixNetOptions m_options;
};

// The NetError for an errno value of a socket call.
NetError netErrorFromErrno(int code);

sockaddr_in toSockaddr(SocketAddress address);
SocketAddress fromSockaddr(const sockaddr_in& address);
Ipv4Address fromInAddr(const in_addr& address);
in_addr toInAddr(Ipv4Address address);

// The IPv4 interfaces of this machine (getifaddrs); empty when they cannot be listed.
std::vector<InterfaceInfo> listInterfaces();

// The kernel's name for the interface holding an address ("eth0" also for an alias label
// "eth0:1"), and its index; nullopt when no interface holds it.
struct InterfaceRef {
    std::string device;
    unsigned index = 0;
};
std::optional<InterfaceRef> interfaceHolding(Ipv4Address address);

} // namespace veskar::platform
