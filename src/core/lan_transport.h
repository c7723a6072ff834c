#pragma once

#include "core/packet.h"
#include "core/serial.h"
#include "platform/event_loop.h"
#include "platform/net.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace veskar::core {

class LanTransports;
class PortLink;

// Carries the packets of one port number of the LAN: one UDP socket on 950 + N shared by every
// link of that number inside this instance. Port 255 has no socket: everything sent on it loops
// back inside the instance.
class LanTransport {
public:
    static constexpr std::size_t slotCount = 201;
    static constexpr std::size_t recentSendersCount = 100;
    static constexpr std::uint16_t udpBasePort = 950;
    static constexpr std::uint32_t closeDelayMs = 10;
    // Datagrams kept while the socket would block; beyond that the newest are dropped, as a
    // congested network would.
    static constexpr std::size_t sendQueueDatagramsMax = 256;
    static constexpr std::size_t nickOffset = 31;
    static constexpr std::size_t computerNameOffset = 47;
    static constexpr std::size_t nameFieldBytes = 16;
    // Datagrams read in one go when the socket reports data: a burst of chat is taken off the
    // socket at the pace it comes, not one datagram per turn of the loop.
    static constexpr std::size_t receiveBatchDatagramsMax = 64;
    // The socket's receive buffer: a burst the loop cannot keep up with for a moment waits there
    // instead of being dropped. The system may grant less.
    static constexpr int receiveBufferBytes = 1 << 20;
    // Addressees whose last sequence number is remembered (see nextSequence).
    static constexpr std::size_t addresseesRememberedMax = 64;

    LanTransport(LanTransports& registry, std::uint8_t number);
    ~LanTransport();
    LanTransport(const LanTransport&) = delete;
    LanTransport& operator=(const LanTransport&) = delete;

    Serial serial() const { return m_serial; }
    std::uint8_t number() const { return m_number; }
    bool isClosed() const { return m_closed; }
    bool openFailed() const { return m_openFailed; }
    platform::NetError openError() const { return m_openError; }
    bool addressKnown() const { return !m_ownAddress.isZero(); }
    platform::Ipv4Address ownAddress() const { return m_ownAddress; }
    platform::Ipv4Address broadcastAddress() const { return m_broadcast; }
    std::size_t linksAttached() const;

    // Opens the socket (or, for 255, starts the internal probe). Called by the registry once no
    // older transport of the same number is closing.
    void open();
    bool opened() const { return m_opened; }

    // Gives the link the lowest free slot; false (and event 255) when all are taken.
    bool attach(PortLink& link);
    void detach(PortLink& link);
    void send(Packet& packet);
    void startRequestTimer(std::uint32_t token, std::uint32_t ms, std::uint8_t slot);
    void cancelRequestTimer(std::uint32_t token, std::uint8_t slot);

    // A packet that arrived (from the socket or looped back): duplicate filter, probe rule,
    // delivery to the links its target fields select.
    void receive(const Packet& packet);

    // Stops notifications and shuts the socket; the registry deletes the transport shortly after.
    void beginClose();
    void finishClose();

private:
    struct RecentSender {
        platform::Ipv4Address address;
        std::uint16_t sequence = 0;
    };
    struct RequestTimer {
        platform::TimerId timer = 0;
        std::uint32_t token = 0;
        std::uint8_t slot = 0;
    };

    void openSocket();
    void notifyAddressKnown();
    void sendProbe();
    bool isOwnProbe(const Packet& packet) const;
    void adoptDetectedAddress(platform::Ipv4Address address);
    bool passesDuplicateFilter(const Packet& packet);
    std::uint16_t nextSequence(bool toAll, platform::Ipv4Address addressee);
    void transmit(std::span<const std::uint8_t> datagram, platform::Ipv4Address to);
    void flushSendQueue();
    void flushBatch();
    void onReadable();
    void retireSocket();

    Serial m_serial = nextSerial();
    LanTransports* m_registry;
    std::uint8_t m_number;
    std::unique_ptr<platform::UdpSocket> m_socket;
    std::uint16_t m_sequence = 0;
    std::array<PortLink*, slotCount> m_slots{};
    platform::Ipv4Address m_ownAddress;
    // The names the address probe went out with.
    std::string m_probeNick;
    std::string m_probeComputerName;
    platform::Ipv4Address m_broadcast; // zero: 255.255.255.255 (or each interface's, see transmit)
    bool m_addressFixed = false;
    bool m_openFailed = false;
    platform::NetError m_openError = platform::NetError::None;
    bool m_opened = false;
    bool m_closed = false;
    std::array<RecentSender, recentSendersCount> m_recent{};
    std::size_t m_recentWrite = 0;
    std::size_t m_recentOldest = 0;
    std::vector<RequestTimer> m_timers;
    // The sequence numbers each receiver saw from us last: the last one sent to all, and, since
    // then, the last one sent to each addressee.
    std::optional<std::uint16_t> m_lastToAll;
    std::vector<std::pair<platform::Ipv4Address, std::uint16_t>> m_lastToAddressee;
    struct QueuedDatagram {
        std::vector<std::uint8_t> bytes;
        platform::SocketAddress to;
    };
    std::deque<QueuedDatagram> m_sendQueue;
    // Datagrams sent while a batch of received ones is handled; they leave together after it.
    bool m_batching = false;
    std::vector<QueuedDatagram> m_batch;
};

} // namespace veskar::core
