#include "relay/server_connection.h"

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

ServerConnection::ServerConnection(const RelayUses& uses, RelayConfig config,
                                   std::unique_ptr<platform::TcpStream> stream, GoneHandler gone)
    : m_uses(uses), m_config(config), m_gone(std::move(gone)),
      m_client(std::make_unique<RelayStream>(uses.loop, std::move(stream), true))
{
    m_client->setFrameHandler([this](const RelayFrame& frame) { onFrame(frame); });
    m_client->setEndHandler([this](RelayStream::End end) { onEnd(end, "client"); });
    const std::weak_ptr<bool> alive = m_alive;
    // The callback tests alive before it touches a member, as this object may be gone. It zeroes
    // the id so that a fired timer is not cancelled later.
    m_handshakeTimer = m_uses.loop.startOneShot(handshakeTimeoutMs, [this, alive] {
        if (!alive.expired()) {
            m_handshakeTimer = 0;
            if (m_state == State::Waiting) {
                close();
            }
        }
    });
}

ServerConnection::~ServerConnection()
{
    m_alive.reset();
    if (m_handshakeTimer != 0) {
        m_uses.loop.cancelTimer(m_handshakeTimer);
    }
    // Bridges go before the streams they forward to.
    for (auto& bridge : m_bridges) {
        bridge.reset();
    }
}

std::size_t ServerConnection::bridgeCount() const
{
    std::size_t count = 0;
    for (const auto& bridge : m_bridges) {
        count += bridge ? 1 : 0;
    }
    return count;
}

const RelayBridge* ServerConnection::bridge(std::uint8_t portNumber) const
{
    const std::size_t slot = relayPortSlot(portNumber);
    return slot < m_bridges.size() ? m_bridges[slot].get() : nullptr;
}

// ---- from the client ----

void ServerConnection::onFrame(const RelayFrame& frame)
{
    if (m_closing) {
        return;
    }
    switch (m_state) {
    case State::Waiting:
        onFirstFrame(frame);
        break;
    case State::Serving:
        serve(frame);
        break;
    case State::Relaying:
        if (m_outgoing) {
            m_outgoing->send(frame); // passed on unchanged
        }
        break;
    }
}

void ServerConnection::onFirstFrame(const RelayFrame& frame)
{
    // Only the greetings count here; the reader has already checked their magic.
    if (frame.kind() != RelayFrameKind::Hello && frame.kind() != RelayFrameKind::ProxyHello) {
        return;
    }
    m_peerAddress = m_client->peer().address.toString();
    if (m_handshakeTimer != 0) {
        m_uses.loop.cancelTimer(m_handshakeTimer);
        m_handshakeTimer = 0;
    }
    if (frame.kind() == RelayFrameKind::Hello) {
        if (!m_uses.settings.acceptOvix) {
            answerAndClose(RelayFrame::refused(handshakePortByte));
            return;
        }
        m_state = State::Serving;
        // The server speaks for its LAN: its name goes out as the LAN sends text.
        const core::Network* lan = m_uses.networks.lan();
        const platform::TextEncoding& encoding =
            lan ? lan->encoding() : platform::TextEncoding::windows1252();
        m_client->send(RelayFrame::hello(handshakePortByte, m_uses.own.wireComputerName(encoding)));
        report("Ovix server: Incoming connection from " + m_peerAddress);
        return;
    }
    if (!m_uses.settings.acceptOvixProxy) {
        answerAndClose(RelayFrame::refused(handshakePortByte));
        return;
    }
    m_state = State::Relaying;
    const std::string server = frame.text();
    report("Ovix proxy server: Incoming connection from " + m_peerAddress + " to server " + server);
    startRelaying(server);
}

void ServerConnection::serve(const RelayFrame& frame)
{
    const std::size_t slot = relayPortSlot(frame.port());
    if (slot >= m_bridges.size()) {
        return;
    }
    RelayBridge* bridge = m_bridges[slot].get();
    if (!bridge) {
        // Without a bridge only OpenPort counts; other frames for the port are dropped without an
        // answer.
        if (frame.kind() == RelayFrameKind::OpenPort) {
            openBridge(frame.port());
        }
        return;
    }
    switch (frame.kind()) {
    case RelayFrameKind::Control:
        if (const std::optional<LinkEvent> event = frame.controlEvent()) {
            bridge->control(*event, frame.controlFirst(), frame.controlSecond());
        }
        break;
    case RelayFrameKind::PacketData: {
        core::Packet packet = frame.packet();
        bridge->send(packet);
        break;
    }
    case RelayFrameKind::ClosePort:
        // The slot is empty again, so a later OpenPort can open the port anew.
        m_bridges[slot].reset();
        break;
    // An OpenPort for a port already open lands here and keeps the existing bridge.
    default:
        break;
    }
}

void ServerConnection::openBridge(std::uint8_t portNumber)
{
    // The table has room for a port 100, which no one may open.
    if (!core::Network::isValidPortNumber(portNumber)) {
        return;
    }
    // With acceptOvixToLan off, only ovixPortNumber gets a bridge. Another port is answered
    // LanUnreachable and its slot stays empty, so serve() drops later data for it.
    if (portNumber != core::ovixPortNumber && !m_uses.settings.acceptOvixToLan) {
        m_client->send(RelayFrame::control(portNumber, LinkEvent::LanUnreachable));
        return;
    }
    auto& bridge = m_bridges[relayPortSlot(portNumber)];
    bridge = std::make_unique<RelayBridge>(m_uses.transports, *this, portNumber);
    // The transport reports the slot (or why there is none) at once or once it knows its address.
    bridge->attach();
}

// ---- proxy ----

void ServerConnection::startRelaying(const std::string& serverAddress)
{
    // Only a dotted address: looking up a name a remote peer chose would stall the loop.
    const std::optional<platform::Ipv4Address> address = platform::Ipv4Address::parse(serverAddress);
    if (!address) {
        answerAndClose(RelayFrame::connectFailed(handshakePortByte));
        return;
    }
    m_outgoing = std::make_unique<RelayStream>(m_uses.loop, m_uses.net.createTcp(), false);
    m_outgoing->setConnectHandler([this](NetError outcome) { onOutgoingConnected(outcome); });
    m_outgoing->setFrameHandler([this](const RelayFrame& frame) {
        if (!m_closing) {
            m_client->send(frame); // the server's frames go back unchanged
        }
    });
    m_outgoing->setEndHandler([this](RelayStream::End end) { onEnd(end, "server"); });
    if (m_outgoing->connect(platform::SocketAddress{*address, m_config.tcpPort}) != NetError::None) {
        answerAndClose(RelayFrame::connectFailed(handshakePortByte));
    }
}

void ServerConnection::onOutgoingConnected(NetError outcome)
{
    if (m_closing) {
        return;
    }
    if (outcome != NetError::None) {
        answerAndClose(RelayFrame::connectFailed(handshakePortByte));
        return;
    }
    // The greeting on the client's behalf; the server's welcome or refusal comes back through.
    m_outgoing->send(RelayFrame::hello(handshakePortByte));
}

void ServerConnection::answerAndClose(const RelayFrame& answer)
{
    // Sent before close(), because the client stream takes no new frames once closeAfterFlush()
    // has begun.
    m_client->send(answer);
    close();
}

// ---- to the client ----

void ServerConnection::forwardPacket(std::uint8_t portNumber, const core::Packet& packet)
{
    // close() resets the bridges while the client stream may still be connected; this check keeps
    // anything they report on the way out from reaching the client.
    if (!m_closing) {
        m_client->send(RelayFrame::packetData(portNumber, packet));
    }
}

void ServerConnection::forwardEvent(std::uint8_t portNumber, LinkEvent event, std::uint32_t a,
                                    std::uint32_t b)
{
    if (!m_closing) {
        m_client->send(RelayFrame::control(portNumber, event, a, b));
    }
}

// ---- closing ----

void ServerConnection::report(const std::string& text)
{
    m_uses.log.logLine(text);
    m_uses.view.relayConnectionEvent(text);
}

void ServerConnection::onEnd(RelayStream::End end, std::string_view side)
{
    // Only these two endings get a line of their own; PeerClosed and Broken go straight to
    // close(). An overflowing client that was being served thus gives two lines, the drop and then
    // the closing.
    if (!m_closing && end == RelayStream::End::Overflow) {
        report("Ovix server: Dropping connection from " + m_peerAddress + ": the " + std::string(side) +
               " stopped reading and its send queue is full");
    } else if (!m_closing && end == RelayStream::End::BadLength) {
        report("Ovix server: Dropping connection from " + m_peerAddress + ": the " + std::string(side) +
               " sent a frame of impossible length");
    }
    // If the client stream ended, it is already closed and the gone handler is posted at once; if
    // the server side ended, the client still gets what is queued.
    close();
}

void ServerConnection::close()
{
    if (m_closing) {
        return;
    }
    // Set first, so that anything below that leads back here returns at once.
    m_closing = true;
    if (m_handshakeTimer != 0) {
        m_uses.loop.cancelTimer(m_handshakeTimer);
        m_handshakeTimer = 0;
    }
    if (m_state == State::Serving) {
        report("Ovix server: Closing connection from " + m_peerAddress);
    } else if (m_state == State::Relaying) {
        report("Ovix proxy server: Closing connection from " + m_peerAddress);
    }
    if (m_outgoing) {
        // Closed rather than destroyed, since this may run inside one of its handlers. That close
        // reports no end, so it does not lead to onEnd().
        m_outgoing->close();
    }
    for (auto& bridge : m_bridges) {
        bridge.reset();
    }
    // The callback needs no alive check: m_client belongs to this object and drops it when
    // destroyed. The linger timer bounds the wait to closeLingerMs, 5000 ms.
    m_client->closeAfterFlush([this] {
        if (m_gone) {
            m_gone(*this);
        }
    });
}

} // namespace veskar::relay
