/*
 * Ties one port or relay bridge to whatever carries its packets: a LAN transport, or a relay
 * carrier for the OvixPort kind. The kind chosen in attach decides the path of outgoing packets
 * and controls, while incoming ones go straight on to the owner. The slot learned from
 * SlotAssigned is kept here and stamped on each packet sent.
 */
#include "core/port_link.h"

#include "core/lan_transport.h"
#include "core/lan_transports.h"
#include "core/packet.h"

namespace veskar::core {

PortLink::PortLink(LanTransports& transports, PortLinkOwner& owner)
    : m_transports(&transports), m_owner(&owner)
{
}

PortLink::~PortLink()
{
    // The carrier was handed this object in attach, so it must let go before the members are
    // destroyed.
    detach();
}

void PortLink::attach(std::uint8_t portNumber, LinkKind kind, RelayCarrier* relay)
{
    m_portNumber = portNumber;
    m_kind = kind;
    m_ownAddress = {};
    m_active = false;
    if (kind == LinkKind::OvixPort) {
        m_relay = relay;
        if (m_relay) {
            m_relay->attachLink(*this);
        }
        return;
    }
    // The transport may report the slot at once when it knows its address already (a port opened
    // again, a fixed LAN address); the announce that follows must find the transport in place.
    LanTransport& transport = m_transports->acquire(portNumber);
    m_transport = &transport;
    if (!transport.attach(*this)) {
        // A refused attach leaves the link unattached; send and control then do nothing.
        m_transport = nullptr;
    }
}

void PortLink::send(Packet& packet)
{
    packet.setSenderSlot(m_ownSlot);
    if (m_kind == LinkKind::OvixPort) {
        if (m_relay) {
            m_relay->sendPacket(*this, packet);
        }
    } else if (m_transport) {
        m_transport->send(packet);
    }
}

void PortLink::control(LinkEvent event, std::uint32_t token, std::uint32_t argument)
{
    // On a LAN kind this flag is the whole effect; a relay is also told of the change below.
    if (event == LinkEvent::PortActive) {
        m_active = true;
    } else if (event == LinkEvent::PortInactive) {
        m_active = false;
    }
    if (m_kind == LinkKind::OvixPort) {
        if (m_relay) {
            m_relay->sendControl(*this, event, token, argument);
        }
        return;
    }
    if (!m_transport) {
        return;
    }
    if (event == LinkEvent::StartRequestTimer) {
        m_transport->startRequestTimer(token, argument, m_ownSlot);
    } else if (event == LinkEvent::CancelRequestTimer) {
        m_transport->cancelRequestTimer(token, m_ownSlot);
    }
}

void PortLink::deliver(const Packet& packet)
{
    m_owner->linkDeliver(packet);
}

void PortLink::notify(LinkEvent event, std::uint32_t a, std::uint32_t b)
{
    // Stored before the owner hears of it, because its handler reads the address and slot to build
    // the announce.
    if (event == LinkEvent::SlotAssigned) {
        m_ownAddress = platform::Ipv4Address::fromWire(a);
        m_ownSlot = static_cast<std::uint8_t>(b);
    } else if (event == LinkEvent::Disconnected) {
        m_active = false;
    }
    m_owner->linkNotify(event, a, b);
}

void PortLink::detach()
{
    if (m_relay) {
        RelayCarrier* relay = m_relay;
        // Cleared before the call, so a detach entered again from there finds nothing left to do.
        m_relay = nullptr;
        relay->detachLink(*this);
    }
    if (m_transport) {
        LanTransport* transport = m_transport;
        m_transport = nullptr;
        transport->detach(*this);
    }
    m_active = false;
}

} // namespace veskar::core
