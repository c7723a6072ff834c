#pragma once

#include "core/link_event.h"
#include "core/port_link.h"

#include <cstddef>
#include <cstdint>
#include <map>

namespace veskar::core {
class LanTransports;
class Packet;
} // namespace veskar::core

namespace veskar::relay {

class ServerConnection;

// A remote client's port joined to this instance's LAN transport of that number (link kind 2):
// the client appears under this instance's address with the bridge's slot. What the transport
// delivers or reports goes back to the client through the connection.
class RelayBridge final : public core::PortLinkOwner {
public:
    // Request timers one client may keep running on a port; more would let a client fill the
    // transport's timer list without end.
    static constexpr std::size_t requestTimersMax = 256;

    RelayBridge(core::LanTransports& transports, ServerConnection& connection, std::uint8_t portNumber);
    // Leaves the transport with a Bye when the client was heard on the LAN, so the others see the
    // user leave.
    ~RelayBridge() override;
    RelayBridge(const RelayBridge&) = delete;
    RelayBridge& operator=(const RelayBridge&) = delete;

    void attach();
    std::uint8_t portNumber() const { return m_portNumber; }
    const core::PortLink& link() const { return m_link; }
    std::size_t requestTimersRunning() const { return m_timersRunning; }

    // A Control frame from the client: port active or inactive, start or cancel a request timer.
    void control(core::LinkEvent event, std::uint32_t a, std::uint32_t b);
    // A packet from the client; the link writes the bridge's slot into it.
    void send(core::Packet& packet);

    void linkDeliver(const core::Packet& packet) override;
    void linkNotify(core::LinkEvent event, std::uint32_t a, std::uint32_t b) override;

private:
    ServerConnection& m_connection;
    std::uint8_t m_portNumber;
    core::PortLink m_link;
    std::map<std::uint32_t, std::size_t> m_timers; // requestToken -> timers running for it
    std::size_t m_timersRunning = 0;
    bool m_spoke = false; // the client sent a packet onto the LAN since it last left the port
};

} // namespace veskar::relay
