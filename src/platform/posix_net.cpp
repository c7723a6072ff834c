/*
 * Connects the platform's network types to the POSIX socket interface. The conversion functions
 * translate errno values and socket addresses, and the interface functions read the system's list
 * afresh at each call. PosixNetStack creates the sockets, handing each the same watcher, and
 * resolves host names to IPv4 addresses. Only IPv4 is handled: entries of other families are
 * skipped, and a zero address stands for none.
 */
#include "platform/posix_net.h"

#include "platform/posix_tcp.h"
#include "platform/posix_udp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>

namespace veskar::platform {

// Several system codes fold into one NetError, so callers cannot tell, for example, an unreachable
// host from a network that is down.
NetError netErrorFromErrno(int code)
{
    switch (code) {
    case 0:
        return NetError::None;
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where both names have the same value, a second case label would not compile.
    case EWOULDBLOCK:
#endif
    // A non-blocking connect that has started but not finished reports this, so it counts as
    // waiting and not as a failure.
    case EINPROGRESS:
        return NetError::WouldBlock;
    case EACCES:
    case EPERM:
        return NetError::AccessDenied;
    case EADDRINUSE:
        return NetError::AddressInUse;
    case EADDRNOTAVAIL:
        return NetError::AddressNotAvailable;
    case ECONNREFUSED:
        return NetError::ConnectionRefused;
    case ECONNRESET:
    case ECONNABORTED:
        return NetError::ConnectionReset;
    case ENOTCONN:
        return NetError::NotConnected;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
        return NetError::Unreachable;
    case ETIMEDOUT:
        return NetError::TimedOut;
    case EPIPE:
    case ESHUTDOWN:
    case EBADF:
        return NetError::Closed;
    default:
        return NetError::Other;
    }
}

// Copying bytes instead of using the integer keeps the octet order independent of the machine's
// own byte order; toInAddr is the exact reverse.
Ipv4Address fromInAddr(const in_addr& address)
{
    std::uint8_t octets[4];
    static_assert(sizeof(address.s_addr) == sizeof(octets));
    std::memcpy(octets, &address.s_addr, sizeof(octets)); // network order: first octet first
    return Ipv4Address::fromOctets(octets[0], octets[1], octets[2], octets[3]);
}

in_addr toInAddr(Ipv4Address address)
{
    const std::uint8_t octets[4] = {address.octet(0), address.octet(1), address.octet(2), address.octet(3)};
    in_addr result{};
    std::memcpy(&result.s_addr, octets, sizeof(octets));
    return result;
}

sockaddr_in toSockaddr(SocketAddress address)
{
    sockaddr_in result{};
    result.sin_family = AF_INET;
    // SocketAddress keeps the port in host order, unlike its address, so only the port needs
    // swapping here and in fromSockaddr.
    result.sin_port = htons(address.port);
    result.sin_addr = toInAddr(address.address);
    return result;
}

SocketAddress fromSockaddr(const sockaddr_in& address)
{
    return SocketAddress{fromInAddr(address.sin_addr), ntohs(address.sin_port)};
}

namespace {

// A null pointer or another address family gives the zero address, so callers can pass optional
// fields such as a netmask unchecked.
Ipv4Address addressOf(const sockaddr* address)
{
    if (address == nullptr || address->sa_family != AF_INET) {
        return Ipv4Address::any();
    }
    sockaddr_in in{};
    // The copy avoids reading a generic sockaddr through a pointer of another type.
    std::memcpy(&in, address, sizeof(in));
    return fromInAddr(in.sin_addr);
}

// A list from getifaddrs must be released as a whole by freeifaddrs; its entries are not separate
// allocations for the caller to free.
struct IfAddrsDeleter {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

// The caller owns the list, and the strings and addresses in it live only as long. On failure the
// result is null, which listInterfaces turns into an empty vector.
std::unique_ptr<ifaddrs, IfAddrsDeleter> readInterfaces()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        return nullptr;
    }
    return std::unique_ptr<ifaddrs, IfAddrsDeleter>(list);
}

} // namespace

// The result has one element per IPv4 address, not per device, so a device with two addresses
// appears twice. Interfaces that are down are included, with up false.
std::vector<InterfaceInfo> listInterfaces()
{
    std::vector<InterfaceInfo> result;
    const auto list = readInterfaces();
    for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        InterfaceInfo info;
        info.name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        info.address = addressOf(entry->ifa_addr);
        info.netmask = addressOf(entry->ifa_netmask);
        // On a point-to-point link the same field can hold the peer's address, so the flag is
        // tested first. Without it broadcast stays zero, which interfaceBroadcast takes as unable
        // to broadcast.
        if ((entry->ifa_flags & IFF_BROADCAST) != 0) {
            info.broadcast = addressOf(entry->ifa_broadaddr);
        }
        info.up = (entry->ifa_flags & IFF_UP) != 0;
        info.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        result.push_back(std::move(info));
    }
    return result;
}

// The first entry with the address wins, whether or not its interface is up.
std::optional<InterfaceRef> interfaceHolding(Ipv4Address address)
{
    for (const InterfaceInfo& info : listInterfaces()) {
        if (!(info.address == address)) {
            continue;
        }
        InterfaceRef ref;
        // An alias label "eth0:1" names an address, not a device.
        ref.device = info.name.substr(0, info.name.find(':'));
        // Zero means the system knows no such device, as when it vanished after the list was read;
        // the address then counts as held by nobody.
        ref.index = if_nametoindex(ref.device.c_str());
        if (ref.index == 0) {
            return std::nullopt;
        }
        return ref;
    }
    return std::nullopt;
}

PosixNetStack::PosixNetStack(FdWatcher& watcher, PosixNetOptions options)
    : m_watcher(watcher), m_options(options)
{
}

std::unique_ptr<UdpSocket> PosixNetStack::createUdp()
{
    return std::make_unique<PosixUdpSocket>(m_watcher, m_options.bindToDevice);
}

std::unique_ptr<TcpStream> PosixNetStack::createTcp()
{
    return std::make_unique<PosixTcpStream>(m_watcher);
}

std::unique_ptr<TcpListener> PosixNetStack::createListener()
{
    return std::make_unique<PosixTcpListener>(m_watcher);
}

// Dotted text is answered without a lookup. For names getaddrinfo blocks until it has an answer or
// gives up, so the calling thread waits that long.
std::optional<Ipv4Address> PosixNetStack::resolve(const std::string& host)
{
    if (auto dotted = Ipv4Address::parse(host)) {
        return dotted;
    }
    if (host.empty()) {
        return std::nullopt;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the system from listing each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    std::optional<Ipv4Address> result;
    // The first IPv4 entry is taken, in the order the system prefers; further addresses of the
    // host are dropped.
    for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
            result = addressOf(entry->ai_addr);
            break;
        }
    }
    // result holds its own copy of the address, so the list can go before the return.
    freeaddrinfo(found);
    return result;
}

std::vector<InterfaceInfo> PosixNetStack::interfaces()
{
    return listInterfaces();
}

} // namespace veskar::platform
