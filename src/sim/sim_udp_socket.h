#pragma once

#include "platform/net.h"
#include "sim/sim_segment.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace veskar::sim {

class SimHost;

// A UDP socket of a simulated host. Readiness is reported the way an asynchronous socket layer
// does: at most one read message waits in the loop, and it is re-armed only after the handler has
// run, so a message the loop holds back never turns into two.
class SimUdpSocket final : public platform::UdpSocket {
public:
    static constexpr std::size_t payloadBytesMax = 65507;
    static constexpr std::size_t receiveQueueDatagramsMax = 1024;

    explicit SimUdpSocket(SimHost& host);
    ~SimUdpSocket() override;

    platform::NetError open(std::uint16_t port, const platform::UdpOptions& options) override;
    platform::NetError sendTo(std::span<const std::uint8_t> data, platform::SocketAddress to) override;
    std::optional<platform::Datagram> receiveFrom(std::span<std::uint8_t> buffer) override;
    void setReadHandler(platform::ReadyHandler handler) override;
    void setWriteHandler(platform::ReadyHandler handler) override;
    void shutdown() override;
    void close() override;
    bool isOpen() const override { return m_open; }

    // --- For the world ------------------------------------------------------------------------
    std::uint64_t id() const { return m_id; }
    std::uint16_t port() const { return m_port; }
    bool reuseAddress() const { return m_reuse; }
    // Whether a datagram that came in over this segment (nullopt: the loopback) reaches the socket.
    bool hears(std::optional<SegmentId> via) const;
    void arrive(std::shared_ptr<const std::vector<std::uint8_t>> bytes, platform::SocketAddress source);
    void sendUnblocked();

private:
    struct Received {
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;
        platform::SocketAddress source;
    };

    void postRead();
    static void runRead(SimHost& host, std::uint64_t id);

    SimHost& m_host;
    std::weak_ptr<const bool> m_worldAlive;
    std::uint64_t m_id;
    bool m_open = false;
    bool m_shutDown = false;
    bool m_reuse = false;
    bool m_broadcast = false;
    std::uint16_t m_port = 0;
    std::optional<SegmentId> m_tiedSegment;
    platform::Ipv4Address m_tiedAddress;
    std::deque<Received> m_received;
    platform::ReadyHandler m_readHandler;
    platform::ReadyHandler m_writeHandler;
    bool m_readPosted = false;
    bool m_readProgress = false;
    bool m_writeWanted = false;
};

// Sends one datagram from a host into the world: picks the segment, the receiving hosts and their
// faults, and schedules the arrivals.
// A broadcast needs broadcastAllowed (SO_BROADCAST), else AccessDenied as on Linux.
platform::NetError routeDatagram(SimHost& from, std::optional<SegmentId> tiedSegment,
                                 std::uint16_t sourcePort, platform::SocketAddress to,
                                 std::span<const std::uint8_t> data, bool broadcastAllowed);

} // namespace veskar::sim
