#pragma once

#include "core/packet.h"
#include "core/serial.h"
#include "platform/event_loop.h"
#include "platform/net.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace veskar::core {

class LanTransport;
struct OwnIdentity;

// The application core's registries for the LAN: open transports, transports finishing their
// close, and packets this instance sent to itself that wait to be dispatched (command 153).
class LanTransports {
public:
    using LogLine = std::function<void(const std::string&)>;

    LanTransports(platform::EventLoop& loop, platform::NetStack& net, OwnIdentity& own, LogLine logLine);
    ~LanTransports();
    LanTransports(const LanTransports&) = delete;
    LanTransports& operator=(const LanTransports&) = delete;

    platform::EventLoop& loop() const { return *m_loop; }
    platform::NetStack& net() const { return *m_net; }
    OwnIdentity& own() const { return *m_own; }
    void logLine(const std::string& text) const;

    // The open transport for the number, or a new one (which opens its socket at once unless an
    // older transport of that number is still closing).
    LanTransport& acquire(std::uint8_t number);
    LanTransport* findOpen(std::uint8_t number) const;
    const std::vector<std::unique_ptr<LanTransport>>& openTransports() const { return m_open; }
    std::size_t closingCount() const { return m_closing.size(); }
    bool isClosing(std::uint8_t number) const;

    // The last link left: the transport moves to the closing list and is deleted 10 ms later.
    void release(LanTransport& transport);

    // Where the sequence of a new transport for the number starts: where the previous one for that
    // number stopped, so peers whose duplicate filter still holds its last sequence do not drop
    // the new transport's first packet.
    std::uint16_t sequenceStart(std::uint8_t number) const { return m_lastSequence[number]; }
    void rememberSequence(std::uint8_t number, std::uint16_t next) { m_lastSequence[number] = next; }

    // Queues a copy of the packet and posts command 153 for it.
    void loopBack(const LanTransport& transport, const Packet& packet);
    std::size_t loopbackPending() const { return m_loopback.size(); }

    // A socket replaced inside its own handler is destroyed once that handler has returned.
    void retire(std::unique_ptr<platform::UdpSocket> socket);

private:
    struct LoopbackEntry {
        std::uint64_t id = 0;
        Serial transport = 0;
        Packet packet;
    };

    void dispatchLoopback(std::uint64_t id);
    void finishClosing(Serial transport);
    LanTransport* findOpenBySerial(Serial serial) const;

    platform::EventLoop* m_loop;
    platform::NetStack* m_net;
    OwnIdentity* m_own;
    LogLine m_logLine;
    std::vector<std::unique_ptr<LanTransport>> m_open;
    std::vector<std::unique_ptr<LanTransport>> m_closing;
    std::vector<platform::TimerId> m_closeTimers;
    std::deque<LoopbackEntry> m_loopback;
    std::array<std::uint16_t, 256> m_lastSequence{};
    std::uint64_t m_nextLoopbackId = 1;
    std::vector<std::unique_ptr<platform::UdpSocket>> m_retired;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace veskar::core
