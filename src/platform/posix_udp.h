#pragma once

#include "platform/fd_watcher.h"
#include "platform/net.h"

#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>

namespace veskar::platform {

// A non-blocking UDP socket whose readiness comes through an FdWatcher.
//
// For a LAN address the socket is bound to the port on all addresses, because on Linux a socket
// bound to a unicast address hears no broadcasts, and then tied to the interface holding that
// address: SO_BINDTODEVICE where permitted, else by dropping datagrams that arrive on another
// interface. Either way it sends with the LAN address as source (IP_PKTINFO), so peers see the
// address the instance announces.
class PosixUdpSocket final : public UdpSocket {
public:
    enum class Tie : std::uint8_t { None, Device, PacketFilter };

    // Datagrams from other interfaces skipped in one receiveFrom before it gives up for now.
    static constexpr int foreignDatagramsPerReadMax = 64;
    // Datagrams one system call sends or receives in sendMany and receiveMany.
    static constexpr std::size_t batchDatagramsMax = 64;

    PosixUdpSocket(FdWatcher& watcher, bool bindToDevice);
    ~PosixUdpSocket() override;
    PosixUdpSocket(const PosixUdpSocket&) = delete;
    PosixUdpSocket& operator=(const PosixUdpSocket&) = delete;

    NetError open(std::uint16_t port, const UdpOptions& options) override;
    NetError sendTo(std::span<const std::uint8_t> data, SocketAddress to) override;
    std::optional<Datagram> receiveFrom(std::span<std::uint8_t> buffer) override;
    std::size_t receiveMany(std::span<std::uint8_t> area, std::size_t stride,
                            std::span<Datagram> out) override;
    std::size_t sendMany(std::span<const OutgoingDatagram> datagrams) override;
    void setReadHandler(ReadyHandler handler) override;
    void setWriteHandler(ReadyHandler handler) override;
    // Stops notifications and shuts both directions; the port stays bound until close().
    void shutdown() override;
    void close() override;
    bool isOpen() const override { return m_fd >= 0; }

    // How the socket keeps to its LAN address (None without one).
    Tie tie() const { return m_tie; }
    SocketAddress local() const;

private:
    NetError tieToInterface(Ipv4Address lanAddress);
    // Whether a received message came in on our interface (always, unless filtering ourselves).
    bool ours(msghdr& message) const;
    void prepareSend(msghdr& message, sockaddr_in& target, iovec& part, unsigned char* control,
                     std::span<const std::uint8_t> data, SocketAddress to) const;
    void updateWatch();
    void onReady(std::uint8_t events);

    FdWatcher& m_watcher;
    bool m_bindToDevice;
    int m_fd = -1;
    WatchId m_watch = 0;
    bool m_shut = false;
    bool m_writeWanted = false;
    Tie m_tie = Tie::None;
    Ipv4Address m_lanAddress;
    unsigned m_ifIndex = 0;
    ReadyHandler m_readHandler;
    ReadyHandler m_writeHandler;
};

} // namespace veskar::platform
