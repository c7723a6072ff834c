#include "relay/relay_bridge.h"

#include "core/packet.h"
#include "relay/server_connection.h"

namespace veskar::relay {

using core::LinkEvent;

RelayBridge::RelayBridge(core::LanTransports& transports, ServerConnection& connection,
                         std::uint8_t portNumber)
    : m_connection(connection), m_portNumber(portNumber), m_link(transports, *this)
{
}

RelayBridge::~RelayBridge()
{
    // The transport says goodbye for a link that became active; a client that spoke on the LAN
    // without ever telling its port active (or went away before it could) has been heard all the
    // same, so it leaves with the same Bye rather than as a ghost until the ping time-out.
    if (m_spoke && !m_link.active() && m_link.attached()) {
        core::Packet bye(core::PacketType::Bye);
        m_link.send(bye);
    }
    m_link.detach();
}

void RelayBridge::attach()
{
    m_link.attach(m_portNumber, core::LinkKind::RelayBridge);
}

void RelayBridge::control(LinkEvent event, std::uint32_t a, std::uint32_t b)
{
    switch (event) {
    case LinkEvent::PortActive:
        m_link.control(event);
        break;
    case LinkEvent::PortInactive:
        m_spoke = false; // the client has left the port itself
        m_link.control(event);
        break;
    case LinkEvent::StartRequestTimer:
        if (m_timersRunning >= requestTimersMax) {
            return;
        }
        ++m_timers[a];
        ++m_timersRunning;
        m_link.control(event, a, b);
        break;
    case LinkEvent::CancelRequestTimer:
        // The transport cancels every timer of this token on our slot.
        if (auto it = m_timers.find(a); it != m_timers.end()) {
            m_timersRunning -= it->second;
            m_timers.erase(it);
        }
        m_link.control(event, a);
        break;
    default:
        break; // the other codes are the transport's to raise, not the client's
    }
}

void RelayBridge::send(core::Packet& packet)
{
    m_spoke = true;
    m_link.send(packet);
}

void RelayBridge::linkDeliver(const core::Packet& packet)
{
    m_connection.forwardPacket(m_portNumber, packet);
}

void RelayBridge::linkNotify(LinkEvent event, std::uint32_t a, std::uint32_t b)
{
    if (event == LinkEvent::RequestTimedOut) {
        if (auto it = m_timers.find(a); it != m_timers.end()) {
            --m_timersRunning;
            if (--it->second == 0) {
                m_timers.erase(it);
            }
        }
    }
    m_connection.forwardEvent(m_portNumber, event, a, b);
}

} // namespace veskar::relay
