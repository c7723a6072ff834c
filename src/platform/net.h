#pragma once

#include "platform/ipv4.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veskar::platform {

enum class NetError : std::uint8_t {
    None,
    WouldBlock,
    AccessDenied, // a port below 1024 without the right to bind it
    AddressInUse,
    AddressNotAvailable, // no interface holds the address
    ConnectionRefused,
    ConnectionReset,
    NotConnected,
    Unreachable,
    TimedOut,
    Closed,
    Other,
};

// A short English description of the cause, for diagnostics lines.
const char* describe(NetError error);

using ReadyHandler = std::function<void()>;
using ErrorHandler = std::function<void(NetError)>;

struct UdpOptions {
    bool reuseAddress = true;
    bool broadcast = true;
    // When set, the socket hears and speaks for this LAN address only: it is bound to the port on
    // all addresses (so broadcasts reach it) and tied to the interface that holds the address.
    Ipv4Address lanAddress;
    // Asks for a receive buffer of this size (0: the system's default). The system may grant less.
    int receiveBufferBytes = 0;
};

struct IoResult {
    NetError error = NetError::None;
    std::size_t bytes = 0;
};

struct Datagram {
    std::size_t size = 0; // bytes copied into the caller's buffer
    SocketAddress source;
};

struct OutgoingDatagram {
    std::span<const std::uint8_t> data;
    SocketAddress to;
};

// Readiness handlers are called from the event loop as network events. A read handler is called
// once per readiness report: it reads what it wants and is called again while data waits.
class UdpSocket {
public:
    virtual ~UdpSocket() = default;
    virtual NetError open(std::uint16_t port, const UdpOptions& options) = 0;
    virtual NetError sendTo(std::span<const std::uint8_t> data, SocketAddress to) = 0;
    // Reads one datagram; nullopt when none waits (or the socket is closed).
    virtual std::optional<Datagram> receiveFrom(std::span<std::uint8_t> buffer) = 0;
    // Reads up to out.size() waiting datagrams at once: datagram i into the stride bytes of area
    // at i * stride. Returns how many were read. A socket may do it in one system call.
    virtual std::size_t receiveMany(std::span<std::uint8_t> area, std::size_t stride,
                                    std::span<Datagram> out);
    // Sends in order until one would block; returns how many went (errors other than blocking
    // count as gone, as with sendTo nobody is told). A socket may do it in one system call.
    virtual std::size_t sendMany(std::span<const OutgoingDatagram> datagrams);
    virtual void setReadHandler(ReadyHandler handler) = 0;
    // Called once when a send that reported WouldBlock may be tried again.
    virtual void setWriteHandler(ReadyHandler handler) = 0;
    virtual void shutdown() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

class TcpStream {
public:
    virtual ~TcpStream() = default;
    // Starts a non-blocking connect; the connect handler reports the outcome (None: connected).
    virtual NetError connect(SocketAddress to) = 0;
    virtual void setConnectHandler(ErrorHandler handler) = 0;
    virtual IoResult send(std::span<const std::uint8_t> data) = 0;
    // bytes 0 with error None means the peer closed its side.
    virtual IoResult receive(std::span<std::uint8_t> buffer) = 0;
    virtual IoResult peek(std::span<std::uint8_t> buffer) = 0;
    virtual void setReadHandler(ReadyHandler handler) = 0;
    virtual void setWriteHandler(ReadyHandler handler) = 0;
    // The connection ended (peer closed, reset); called once.
    virtual void setCloseHandler(ErrorHandler handler) = 0;
    virtual void shutdownSend() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual SocketAddress peer() const = 0;
    virtual SocketAddress local() const = 0;
};

class TcpListener {
public:
    virtual ~TcpListener() = default;
    virtual NetError listen(SocketAddress on, int backlog) = 0;
    virtual void setAcceptHandler(ReadyHandler handler) = 0;
    // The next waiting connection, or nullptr.
    virtual std::unique_ptr<TcpStream> accept() = 0;
    virtual void close() = 0;
};

struct InterfaceInfo {
    std::string name;
    Ipv4Address address;
    Ipv4Address netmask;
    Ipv4Address broadcast; // zero when the interface cannot broadcast
    bool up = false;
    bool loopback = false;
};

// Creates sockets and answers questions about this machine's network.
class NetStack {
public:
    virtual ~NetStack() = default;
    virtual std::unique_ptr<UdpSocket> createUdp() = 0;
    virtual std::unique_ptr<TcpStream> createTcp() = 0;
    virtual std::unique_ptr<TcpListener> createListener() = 0;
    // Dotted text or a host name.
    virtual std::optional<Ipv4Address> resolve(const std::string& host) = 0;
    virtual std::vector<InterfaceInfo> interfaces() = 0;
};

// The broadcast address for a LAN address: the broadcast address of the interface that holds it,
// else the classful rule (class A /8, B /16, C /24).
Ipv4Address broadcastFor(Ipv4Address address, const std::vector<InterfaceInfo>& interfaces);
// The directed broadcast address of an interface, from its address and netmask: what the system
// reports as the broadcast address may be missing or wrong (an address added without "brd"
// reports the address itself). Zero when the interface cannot broadcast.
Ipv4Address interfaceBroadcast(const InterfaceInfo& info);
Ipv4Address classfulBroadcast(Ipv4Address address);

} // namespace veskar::platform
