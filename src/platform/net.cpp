/*
 * Holds the networking code that needs no system calls of its own: error texts, batch datagram
 * calls and broadcast arithmetic. The batch calls are defaults built on the virtual receiveFrom
 * and sendTo, which a socket may override. For broadcasts, broadcastFor prefers what the interface
 * list says and falls back to address classes.
 */
#include "platform/net.h"

namespace veskar::platform {

const char* describe(NetError error)
{
    switch (error) {
    case NetError::None:
        return "no error";
    case NetError::WouldBlock:
        return "the operation would block";
    case NetError::AccessDenied:
        return "permission denied";
    case NetError::AddressInUse:
        return "address already in use";
    case NetError::AddressNotAvailable:
        return "no such address on this machine";
    case NetError::ConnectionRefused:
        return "connection refused";
    case NetError::ConnectionReset:
        return "connection reset by peer";
    case NetError::NotConnected:
        return "not connected";
    case NetError::Unreachable:
        return "network unreachable";
    case NetError::TimedOut:
        return "timed out";
    case NetError::Closed:
        return "socket closed";
    case NetError::Other:
        return "network error";
    }
    // Reached only by a value outside the enumerators; with no default label, compilers can warn
    // when a new one lacks a text.
    return "network error";
}

std::size_t UdpSocket::receiveMany(std::span<std::uint8_t> area, std::size_t stride, std::span<Datagram> out)
{
    std::size_t read = 0;
    // A slot is used only when its whole stride fits: an area of 3000 bytes with stride 1400 takes
    // two datagrams, however long out is.
    while (read < out.size() && (read + 1) * stride <= area.size()) {
        const auto datagram = receiveFrom(area.subspan(read * stride, stride));
        if (!datagram) {
            break;
        }
        out[read++] = *datagram;
    }
    return read;
}

std::size_t UdpSocket::sendMany(std::span<const OutgoingDatagram> datagrams)
{
    std::size_t sent = 0;
    for (const OutgoingDatagram& datagram : datagrams) {
        // The blocked datagram is not counted, so the returned number is also the index to resume
        // from.
        if (sendTo(datagram.data, datagram.to) == NetError::WouldBlock) {
            break;
        }
        ++sent;
    }
    return sent;
}

Ipv4Address classfulBroadcast(Ipv4Address address)
{
    const std::uint32_t host = address.hostOrder();
    std::uint32_t mask = 0xFFFFFF00u; // class C and above
    if ((host & 0x80000000u) == 0) {
        mask = 0xFF000000u; // class A
    } else if ((host & 0xC0000000u) == 0x80000000u) {
        mask = 0xFFFF0000u; // class B
    }
    return Ipv4Address::fromHostOrder(host | ~mask);
}

Ipv4Address interfaceBroadcast(const InterfaceInfo& info)
{
    if (info.broadcast.isZero()) {
        return {};
    }
    const std::uint32_t mask = info.netmask.hostOrder();
    if (mask == 0 || mask == 0xFFFFFFFFu) {
        return info.broadcast;
    }
    return Ipv4Address::fromHostOrder(info.address.hostOrder() | ~mask);
}

Ipv4Address broadcastFor(Ipv4Address address, const std::vector<InterfaceInfo>& interfaces)
{
    for (const auto& info : interfaces) {
        if (info.address == address) {
            // A match that cannot broadcast does not end the search; another entry with the same
            // address may still answer.
            if (Ipv4Address broadcast = interfaceBroadcast(info); !broadcast.isZero()) {
                return broadcast;
            }
        }
    }
    return classfulBroadcast(address);
}

} // namespace veskar::platform
