/*
 * Gives a simulated host UDP sockets that queue incoming datagrams and report them through
 * handlers run from the host's loop. sendTo() hands data to routeDatagram(), while arrive() fills
 * the queue that receiveFrom() empties. Messages carry the socket's id, not its address, and look
 * it up again when they run. open() comes first, and it resets the state left by an earlier use.
 */
#include "sim/sim_udp_socket.h"

#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_world.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace veskar::sim {

using platform::NetError;

SimUdpSocket::SimUdpSocket(SimHost& host)
    : m_host(host), m_worldAlive(host.world().lifetime()), m_id(host.world().nextObjectId())
{
}

SimUdpSocket::~SimUdpSocket()
{
    if (!m_worldAlive.expired()) {
        close();
    }
}

NetError SimUdpSocket::open(std::uint16_t port, const platform::UdpOptions& options)
{
    if (m_open) {
        return NetError::Other;
    }
    std::optional<SegmentId> tied;
    if (!options.lanAddress.isZero()) {
        // A LAN address without a segment on this host ends the call before any member has
        // changed.
        tied = m_host.segmentOf(options.lanAddress);
        if (!tied) {
            return NetError::AddressNotAvailable;
        }
    }
    if (port != 0 && port < SimHost::privilegedPortsBelow && !m_host.privileged()) {
        return NetError::AccessDenied;
    }
    // Sharing a port takes reuseAddress on both sockets; one side alone still conflicts. The tied
    // segment plays no part, so sockets on different segments clash too.
    auto conflicts = [&](std::uint16_t candidate) {
        return std::any_of(
            m_host.udpSockets().begin(), m_host.udpSockets().end(), [&](const SimUdpSocket* other) {
                return other->port() == candidate && !(options.reuseAddress && other->reuseAddress());
            });
    };
    if (port == 0) {
        // Port 0 forces at least one draw, and the loop ends at the first free port. If every try
        // clashes, the check below reports AddressInUse.
        for (int tries = 0; tries < 65536 && (port == 0 || conflicts(port)); ++tries) {
            port = m_host.nextEphemeralPort();
        }
    }
    if (conflicts(port)) {
        return NetError::AddressInUse;
    }
    m_open = true;
    m_shutDown = false;
    m_reuse = options.reuseAddress;
    m_broadcast = options.broadcast;
    m_port = port;
    m_tiedSegment = tied;
    m_tiedAddress = options.lanAddress;
    m_readPosted = false;
    m_writeWanted = false;
    m_received.clear();
    m_host.registerUdp(*this);
    return NetError::None;
}

NetError SimUdpSocket::sendTo(std::span<const std::uint8_t> data, platform::SocketAddress to)
{
    if (!m_open || m_shutDown) {
        return NetError::Closed;
    }
    if (m_host.udpSendBlocked()) {
        // Only a refused send sets this, and without it sendUnblocked() posts nothing. The block
        // is tested before the size, so an oversized datagram also gives WouldBlock while it
        // lasts.
        m_writeWanted = true;
        return NetError::WouldBlock;
    }
    if (data.size() > payloadBytesMax) {
        return NetError::Other;
    }
    return routeDatagram(m_host, m_tiedSegment, m_port, to, data, m_broadcast);
}

std::optional<platform::Datagram> SimUdpSocket::receiveFrom(std::span<std::uint8_t> buffer)
{
    if (!m_open || m_received.empty()) {
        return std::nullopt;
    }
    Received next = std::move(m_received.front());
    m_received.pop_front();
    m_readProgress = true;
    // Like recvfrom: what does not fit in the buffer is lost.
    const std::size_t size = std::min(buffer.size(), next.bytes->size());
    // An empty datagram still comes back as a result of size 0, while nullopt means that nothing
    // was waiting.
    if (size != 0) {
        std::memcpy(buffer.data(), next.bytes->data(), size);
    }
    return platform::Datagram{size, next.source};
}

void SimUdpSocket::setReadHandler(platform::ReadyHandler handler)
{
    m_readHandler = std::move(handler);
    postRead();
}

void SimUdpSocket::setWriteHandler(platform::ReadyHandler handler)
{
    m_writeHandler = std::move(handler);
}

void SimUdpSocket::shutdown()
{
    // The port stays taken until close, as a shut-down socket's does.
    m_shutDown = true;
    m_received.clear();
}

void SimUdpSocket::close()
{
    if (!m_open) {
        return;
    }
    m_host.unregisterUdp(*this);
    m_open = false;
    m_received.clear();
    // Handlers often hold their owner; let go of them now, as the messages still queued are void.
    m_readHandler = nullptr;
    m_writeHandler = nullptr;
}

bool SimUdpSocket::hears(std::optional<SegmentId> via) const
{
    if (!m_open || m_shutDown) {
        return false;
    }
    if (!m_tiedSegment) {
        return true;
    }
    // Loopback datagrams carry no segment, so a tied socket does not hear them.
    return via && *via == *m_tiedSegment;
}

void SimUdpSocket::arrive(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                          platform::SocketAddress source)
{
    // A full queue drops the newest datagram and keeps the older ones. The sender is not told, as
    // its sendTo() has already returned.
    if (m_received.size() >= receiveQueueDatagramsMax) {
        m_host.world().trace([&] {
            return "udp receive queue full at " + m_host.computerName() + ":" + std::to_string(m_port);
        });
        return;
    }
    m_received.push_back(Received{std::move(bytes), source});
    m_readProgress = true;
    postRead();
}

void SimUdpSocket::postRead()
{
    // The flag stays set until the handler has returned, so datagrams that arrive while a message
    // waits or runs add no second one.
    if (m_readPosted || !m_readHandler || m_received.empty() || !m_open) {
        return;
    }
    m_readPosted = true;
    SimHost* host = &m_host;
    const std::uint64_t id = m_id;
    m_host.loop().post([host, id] { runRead(*host, id); }, platform::MessageKind::SocketReady);
}

void SimUdpSocket::runRead(SimHost& host, std::uint64_t id)
{
    SimUdpSocket* socket = host.findUdp(id);
    if (!socket) {
        return; // closed while the message waited
    }
    // arrive() and receiveFrom() set this again, so afterwards it tells whether another message is
    // worth posting. With three datagrams queued and one read per call, the handler runs three
    // times; after the third, postRead() finds the queue empty and stops.
    socket->m_readProgress = false;
    if (platform::ReadyHandler handler = socket->m_readHandler) {
        handler();
    }
    // The handler may have closed or destroyed the socket.
    socket = host.findUdp(id);
    if (!socket) {
        return;
    }
    socket->m_readPosted = false;
    // A handler that neither read nor saw anything new is not called again until the next
    // datagram: calling it again at once would spin for ever.
    if (socket->m_readProgress) {
        socket->postRead();
    }
}

void SimUdpSocket::sendUnblocked()
{
    if (!m_writeWanted || !m_open) {
        return;
    }
    // Cleared on posting, so repeated calls do not add messages. If the handler's own send is
    // refused again, sendTo() sets the flag anew.
    m_writeWanted = false;
    SimHost* host = &m_host;
    const std::uint64_t id = m_id;
    m_host.loop().post(
        [host, id] {
            SimUdpSocket* socket = host->findUdp(id);
            if (!socket) {
                return;
            }
            // The handler is read when the message runs, so one set after the posting is the one
            // called.
            if (platform::ReadyHandler handler = socket->m_writeHandler) {
                handler();
            }
        },
        platform::MessageKind::SocketReady);
}

} // namespace veskar::sim
