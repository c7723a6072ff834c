#pragma once

#include "core/link_event.h"
#include "core/serial.h"
#include "platform/ipv4.h"

#include <cstdint>

namespace veskar::core {

class Packet;
class PortLink;
class LanTransport;
class LanTransports;

enum class LinkKind : std::uint8_t {
    LanPort = 1,     // a LAN port of this instance
    RelayBridge = 2, // a relay server's bridge for one remote client
    OvixPort = 3,    // a port of an Ovix network, carried by a relay link
};

// Whoever a link hands its packets and events to: the port (kinds 1 and 3) or the relay server
// connection (kind 2).
class PortLinkOwner {
public:
    virtual ~PortLinkOwner() = default;
    virtual void linkDeliver(const Packet& packet) = 0;
    virtual void linkNotify(LinkEvent event, std::uint32_t a, std::uint32_t b) = 0;
};

// The relay link as a carrier of ports (kind 3).
class RelayCarrier {
public:
    virtual ~RelayCarrier() = default;
    virtual void attachLink(PortLink& link) = 0;
    virtual void detachLink(PortLink& link) = 0;
    virtual void sendPacket(PortLink& link, const Packet& packet) = 0;
    virtual void sendControl(PortLink& link, LinkEvent event, std::uint32_t a, std::uint32_t b) = 0;
};

// The attachment of one port (or one relay bridge) to its transport.
class PortLink {
public:
    PortLink(LanTransports& transports, PortLinkOwner& owner);
    ~PortLink();
    PortLink(const PortLink&) = delete;
    PortLink& operator=(const PortLink&) = delete;

    Serial serial() const { return m_serial; }

    // Kinds 1 and 2 find or create the transport for the number and take a slot; kind 3 joins
    // the relay link.
    void attach(std::uint8_t portNumber, LinkKind kind, RelayCarrier* relay = nullptr);
    // Stamps the own slot and sends through the transport or the relay link.
    void send(Packet& packet);
    // Codes 1 to 4: active on/off, request timer start/cancel.
    void control(LinkEvent event, std::uint32_t token = 0, std::uint32_t argument = 0);
    void deliver(const Packet& packet);
    void notify(LinkEvent event, std::uint32_t a = 0, std::uint32_t b = 0);
    void detach();

    platform::Ipv4Address ownAddress() const { return m_ownAddress; }
    std::uint8_t ownSlot() const { return m_ownSlot; }
    bool active() const { return m_active; }
    bool attached() const { return m_transport != nullptr || m_relay != nullptr; }
    std::uint8_t portNumber() const { return m_portNumber; }
    LinkKind kind() const { return m_kind; }

private:
    friend class LanTransport;

    Serial m_serial = nextSerial();
    LanTransports* m_transports;
    PortLinkOwner* m_owner;
    LanTransport* m_transport = nullptr;
    RelayCarrier* m_relay = nullptr;
    platform::Ipv4Address m_ownAddress;
    std::uint8_t m_ownSlot = 0;
    bool m_active = false;
    std::uint8_t m_portNumber = 0;
    LinkKind m_kind = LinkKind::LanPort;
};

} // namespace veskar::core
