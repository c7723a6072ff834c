/*
 * Carries the ports of one Ovix network over a single TCP stream, acting as their transport. The
 * first port to attach starts the connection, and a hello goes to the server, or a proxy hello to
 * the proxy. Frames from the ports are held back until the server's own Hello arrives; then port
 * 255 is opened, and the others follow once that port reports itself active. Incoming frames are
 * routed by port number through a slot table. Failures reach the ports as link events, and when
 * the last port detaches the stream is flushed, closed and reported finished.
 */
#include "relay/relay_link.h"

#include "core/chat_views.h"
#include "core/lan_transports.h"
#include "core/log_sink.h"
#include "core/network.h"
#include "core/networks.h"
#include "core/own_identity.h"
#include "core/packet.h"
#include "core/presence.h"
#include "core/settings.h"
#include "platform/event_loop.h"
#include "platform/net.h"
#include "relay/relay_views.h"

namespace veskar::relay {

using core::LinkEvent;
using core::RelayFrame;
using core::RelayFrameKind;
using platform::NetError;

RelayLink::RelayLink(const RelayUses& uses, core::Network& network, RelayConfig config,
                     FinishedHandler finished)
    : m_uses(uses), m_network(&network), m_networkSerial(network.serial()),
      m_serverAddress(network.serverAddress), m_proxyAddress(network.proxyAddress), m_config(config),
      m_finishedHandler(std::move(finished)), m_viaProxy(!network.proxyAddress.empty())
{
}

RelayLink::~RelayLink()
{
    // A message posted by finish() holds only a weak reference to this flag, so it does nothing if
    // it runs after the link is gone.
    m_alive.reset();
    // Ports still here (the program is being torn down without a shutdown) lose their carrier
    // quietly rather than keep a pointer to it.
    for (core::PortLink*& slot : m_ports) {
        if (core::PortLink* link = slot) {
            // The slot is emptied first: if detach() comes back through detachLink, it finds no
            // match there and returns before it can send a frame or start finish().
            slot = nullptr;
            link->detach();
        }
    }
    if (m_network && m_network->relayCarrier == this) {
        m_network->relayCarrier = nullptr;
    }
}

std::size_t RelayLink::portsAttached() const
{
    std::size_t count = 0;
    for (const core::PortLink* link : m_ports) {
        count += link ? 1 : 0;
    }
    return count;
}

core::PortLink* RelayLink::linkFor(std::uint8_t portNumber) const
{
    // Port 255 gives slot 0 and port 99 gives slot 100, while port 101 gives 102, which is past
    // the table and yields null.
    const std::size_t slot = relayPortSlot(portNumber);
    return slot < m_ports.size() ? m_ports[slot] : nullptr;
}

// ---- the ports' side ----

void RelayLink::attachLink(core::PortLink& link)
{
    const std::uint8_t number = link.portNumber();
    const std::size_t slot = relayPortSlot(number);
    // Once finish() has begun the link cannot be revived, so a late port is ignored just like a
    // number outside the table.
    if (slot >= m_ports.size() || m_finishing) {
        return;
    }
    m_ports[slot] = &link;
    // m_connecting is never cleared, so a link tries to connect only once. A port that attaches
    // after a failure is told the stored status instead of causing a retry.
    if (!m_connecting) {
        startConnection();
    } else if (m_lastStatus) {
        link.notify(*m_lastStatus);
    }
    // The notifications above may have made the port detach again, hence the second look at the
    // slot. Port 255 may open after the welcome, any other only after 255 is active; a port too
    // early for this is opened later by onWelcome or sendControl.
    if (m_ports[slot] == &link && ((m_welcomed && number == RelayFrame::ovixPort) || m_ovixPortActive)) {
        sendFrame(RelayFrame::openPort(number));
    }
}

void RelayLink::detachLink(core::PortLink& link)
{
    const std::uint8_t number = link.portNumber();
    const std::size_t slot = relayPortSlot(number);
    // Only the link that holds the slot may clear it; a link that was refused or replaced leaves
    // the table and the connection alone.
    if (slot >= m_ports.size() || m_ports[slot] != &link) {
        return;
    }
    m_ports[slot] = nullptr;
    if (m_welcomed) {
        sendFrame(RelayFrame::closePort(number));
    }
    if (portsAttached() == 0) {
        finish();
    }
}

void RelayLink::sendPacket(core::PortLink& link, const core::Packet& packet)
{
    // Packets sent before the welcome are dropped, not queued.
    if (linkFor(link.portNumber()) == &link && m_welcomed) {
        sendFrame(RelayFrame::packetData(link.portNumber(), packet));
    }
}

void RelayLink::sendControl(core::PortLink& link, LinkEvent event, std::uint32_t a, std::uint32_t b)
{
    const std::uint8_t number = link.portNumber();
    if (linkFor(number) != &link || !m_welcomed) {
        return;
    }
    sendFrame(RelayFrame::control(number, event, a, b));
    if (number == RelayFrame::ovixPort && event == LinkEvent::PortActive && !m_ovixPortActive) {
        // The other ports waited for the Ovix port: the server admits them only now.
        m_ovixPortActive = true;
        // Slot 0 is port 255 itself, already open, so the walk starts at 1. The flag set above
        // keeps a repeated PortActive from opening the others twice.
        for (std::size_t slot = 1; slot < m_ports.size(); ++slot) {
            if (core::PortLink* other = m_ports[slot]) {
                sendFrame(RelayFrame::openPort(other->portNumber()));
            }
        }
    }
}

void RelayLink::reportAll(LinkEvent event)
{
    // A port's handler may close ports; each slot is read afresh.
    for (std::size_t slot = 0; slot < m_ports.size(); ++slot) {
        if (core::PortLink* link = m_ports[slot]) {
            link->notify(event);
        }
    }
}

// ---- the connection ----

void RelayLink::startConnection()
{
    // Set before anything can fail, because fail() notifies the ports at once and a handler that
    // attaches another port must not start a second connection.
    m_connecting = true;
    // With a proxy only the proxy's address is resolved here; the server's address travels as text
    // in the proxy hello.
    const std::string& target = m_viaProxy ? m_proxyAddress : m_serverAddress;
    // The user typed this address; a host name is looked up here.
    const std::optional<platform::Ipv4Address> address = m_uses.net.resolve(target);
    if (!address) {
        fail(LinkEvent::ServerNotFound);
        return;
    }
    m_stream = std::make_unique<RelayStream>(m_uses.loop, m_uses.net.createTcp(), false);
    m_stream->setConnectHandler([this](NetError outcome) { onConnected(outcome); });
    m_stream->setFrameHandler([this](const RelayFrame& frame) { onFrame(frame); });
    m_stream->setEndHandler([this](RelayStream::End) { fail(LinkEvent::Disconnected); });
    if (m_stream->connect(platform::SocketAddress{*address, m_config.tcpPort}) != NetError::None) {
        fail(LinkEvent::ServerNotFound);
    }
}

void RelayLink::onConnected(NetError outcome)
{
    if (outcome != NetError::None) {
        fail(LinkEvent::ServerNotFound);
        return;
    }
    // sendFrame drops everything until this is set, so it must precede the hello.
    m_connected = true;
    if (m_viaProxy) {
        reportAll(LinkEvent::ProxyContacted);
        sendFrame(RelayFrame::proxyHello(handshakePortByte, m_serverAddress));
    } else {
        reportAll(LinkEvent::ServerContacted);
        sendFrame(RelayFrame::hello(handshakePortByte));
    }
}

void RelayLink::onFrame(const RelayFrame& frame)
{
    if (!m_welcomed) {
        // Before the welcome only the handshake answers count (the reader has checked the magic).
        switch (frame.kind()) {
        case RelayFrameKind::Hello:
            onWelcome(frame);
            break;
        case RelayFrameKind::ConnectFailed:
            fail(LinkEvent::ServerNotFound);
            break;
        case RelayFrameKind::Refused:
            fail(LinkEvent::AccessDenied);
            break;
        default:
            break;
        }
        return;
    }
    // Frames can still be under way for a port that has just detached; they are dropped here.
    core::PortLink* link = linkFor(frame.port());
    if (!link) {
        return;
    }
    if (frame.kind() == RelayFrameKind::Control) {
        if (const std::optional<LinkEvent> event = frame.controlEvent()) {
            link->notify(*event, frame.controlFirst(), frame.controlSecond());
        }
    } else if (frame.kind() == RelayFrameKind::PacketData) {
        link->deliver(frame.packet());
    }
}

void RelayLink::onWelcome(const RelayFrame& frame)
{
    m_welcomed = true;
    // finish() clears the network pointer, so there may be nothing left to rename.
    if (m_network) {
        m_network->rename(frame.text());
    }
    reportAll(LinkEvent::Welcome);
    if (m_ports[relayPortSlot(RelayFrame::ovixPort)]) {
        sendFrame(RelayFrame::openPort(RelayFrame::ovixPort));
    }
}

void RelayLink::fail(LinkEvent status)
{
    // Stored before the report so that a port attached from a handler, or later, also learns of
    // the failure. The stream is closed but not destroyed, since this can run inside one of its
    // handlers. The ports stay attached, and the link finishes only when they leave.
    m_lastStatus = status;
    if (m_stream) {
        m_stream->close();
    }
    reportAll(status);
}

void RelayLink::sendFrame(const RelayFrame& frame)
{
    if (m_stream && m_connected) {
        m_stream->send(frame);
    }
}

// ---- the end ----

void RelayLink::finish()
{
    // Set first, so attachLink refuses new ports from here on and finish() runs only once.
    m_finishing = true;
    if (m_network && m_network->relayCarrier == this) {
        m_network->relayCarrier = nullptr;
    }
    m_network = nullptr;
    if (m_stream && !m_stream->closed()) {
        // The farewells just queued (leave, inactive, close port) go out before the socket closes.
        m_stream->closeAfterFlush([this] { markFinished(); });
        return;
    }
    // With no stream, as after a failed lookup, or one already closed, there is nothing to flush.
    // The report is still posted, so the finished handler does not run inside detachLink.
    const std::weak_ptr<bool> alive = m_alive;
    m_uses.loop.post([this, alive] {
        if (!alive.expired()) {
            markFinished();
        }
    });
}

void RelayLink::markFinished()
{
    m_finished = true;
    if (m_finishedHandler) {
        m_finishedHandler(*this);
    }
}

} // namespace veskar::relay
