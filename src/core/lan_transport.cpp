#include "core/lan_transport.h"

#include "core/lan_transports.h"
#include "core/own_identity.h"
#include "core/port_link.h"
#include "platform/byte_io.h"
#include "platform/text_encoding.h"

#include <algorithm>

namespace veskar::core {

namespace {

using platform::Ipv4Address;

constexpr std::uint8_t probeSlot = 255;

std::string fieldText(const Packet& packet, std::size_t offset, std::size_t width)
{
    platform::ByteReader reader(packet.bytes());
    reader.seek(offset);
    return reader.fixedText(width);
}

} // namespace

LanTransport::LanTransport(LanTransports& registry, std::uint8_t number)
    : m_registry(&registry), m_number(number), m_sequence(registry.sequenceStart(number))
{
}

LanTransport::~LanTransport()
{
    beginClose();
    finishClose();
}

std::size_t LanTransport::linksAttached() const
{
    return static_cast<std::size_t>(
        std::count_if(m_slots.begin(), m_slots.end(), [](PortLink* l) { return l; }));
}

void LanTransport::open()
{
    m_opened = true;
    if (m_number == 255) {
        // Port 255 of the LAN lives inside this instance; the probe loops back and names every
        // user FF.FF.FF.FF.
        m_addressFixed = true;
        sendProbe();
        return;
    }
    openSocket();
    if (m_openFailed) {
        // Links attach before a transport that waited for an older one of its number opens; they
        // learn of the failure here rather than at attach time.
        for (std::size_t slot = 0; slot < slotCount && !m_closed; ++slot) {
            if (PortLink* link = m_slots[slot]) {
                link->notify(LinkEvent::LanUnreachable);
            }
        }
    } else if (addressKnown()) {
        notifyAddressKnown();
    } else {
        sendProbe();
    }
}

void LanTransport::openSocket()
{
    OwnIdentity& own = m_registry->own();
    platform::UdpOptions options;
    if (auto lan = Ipv4Address::parse(own.currentLanAddress); lan && !lan->isZero()) {
        m_addressFixed = true;
        m_ownAddress = *lan;
        m_broadcast = platform::broadcastFor(*lan, m_registry->net().interfaces());
        own.broadcastAddress = m_broadcast.toString();
        options.lanAddress = *lan;
    }
    options.receiveBufferBytes = receiveBufferBytes;
    m_socket = m_registry->net().createUdp();
    m_openError = m_socket->open(static_cast<std::uint16_t>(udpBasePort + m_number), options);
    if (m_openError != platform::NetError::None) {
        m_openFailed = true;
        m_socket.reset();
        return;
    }
    m_openFailed = false;
    m_socket->setReadHandler([this] { onReadable(); });
    m_socket->setWriteHandler([this] { flushSendQueue(); });
}

void LanTransport::notifyAddressKnown()
{
    for (std::size_t slot = 0; slot < slotCount && !m_closed; ++slot) {
        if (PortLink* link = m_slots[slot]) {
            link->notify(LinkEvent::SlotAssigned, m_ownAddress.wire(), static_cast<std::uint32_t>(slot));
        }
    }
}

namespace {

// The address probe only has to know itself again when it comes back; it goes out in the
// protocol's own encoding whatever the LAN's is.
const platform::TextEncoding& probeEncoding()
{
    return platform::TextEncoding::windows1252();
}

} // namespace

void LanTransport::sendProbe()
{
    const OwnIdentity& own = m_registry->own();
    Packet probe(PacketType::Announce);
    probe.setTarget(Ipv4Address::allOnes(), probeSlot);
    probe.setSenderSlot(probeSlot);
    probe.setRoomKey(RoomKey{Ipv4Address::allOnes(), probeSlot, probeSlot});
    // Known again by the names it went out with: the user may change the nick before it is back.
    m_probeNick = own.wireNick(probeEncoding());
    m_probeComputerName = own.wireComputerName(probeEncoding());
    platform::ByteWriter writer(probe.bytes());
    writer.seek(nickOffset);
    writer.fixedText(m_probeNick, nameFieldBytes);
    writer.seek(computerNameOffset);
    writer.fixedText(m_probeComputerName, nameFieldBytes);
    send(probe);
}

bool LanTransport::isOwnProbe(const Packet& packet) const
{
    return packet.type() == PacketType::Announce && packet.targetAddress() == Ipv4Address::allOnes() &&
           packet.targetSlot() == probeSlot && fieldText(packet, nickOffset, nameFieldBytes) == m_probeNick &&
           fieldText(packet, computerNameOffset, nameFieldBytes) == m_probeComputerName;
}

void LanTransport::adoptDetectedAddress(Ipv4Address address)
{
    m_ownAddress = address;
    if (!m_addressFixed) {
        OwnIdentity& own = m_registry->own();
        own.currentLanAddress = address.toString();
        m_registry->logLine("Automatic IP detection. Your IP is " + own.currentLanAddress);
        // Re-open bound to the address found, so the socket speaks for that LAN only.
        retireSocket();
        openSocket();
    }
    notifyAddressKnown();
}

bool LanTransport::attach(PortLink& link)
{
    auto free = std::find(m_slots.begin(), m_slots.end(), nullptr);
    if (free == m_slots.end()) {
        link.notify(LinkEvent::TooManyConnections);
        return false;
    }
    const auto slot = static_cast<std::uint8_t>(free - m_slots.begin());
    *free = &link;
    link.m_ownSlot = slot;
    if (m_openFailed) {
        link.notify(LinkEvent::LanUnreachable);
    } else if (addressKnown()) {
        link.notify(LinkEvent::SlotAssigned, m_ownAddress.wire(), slot);
    }
    return true;
}

void LanTransport::detach(PortLink& link)
{
    auto it = std::find(m_slots.begin(), m_slots.end(), &link);
    if (it == m_slots.end()) {
        return;
    }
    const auto slot = static_cast<std::uint8_t>(it - m_slots.begin());
    if (link.active()) {
        Packet bye(PacketType::Bye);
        bye.setSenderSlot(slot);
        send(bye);
    }
    *it = nullptr;
    // The link's timers go with it; another link may take the slot.
    for (auto timer = m_timers.begin(); timer != m_timers.end();) {
        if (timer->slot == slot) {
            m_registry->loop().cancelTimer(timer->timer);
            timer = m_timers.erase(timer);
        } else {
            ++timer;
        }
    }
    if (linksAttached() == 0) {
        m_registry->release(*this);
    }
}

// Receivers drop a packet whose sequence number equals the last one they took from the same
// address. Once addressed packets reach their addressee only, a receiver no longer sees every
// number we use, and after a run of packets to others the counter may come round to the very
// number it saw last; such a number is passed over. Skipping numbers costs nothing: receivers
// only ever compare for equality.
std::uint16_t LanTransport::nextSequence(bool toAll, Ipv4Address addressee)
{
    auto clashes = [&](std::uint16_t sequence) {
        if (m_lastToAll && *m_lastToAll == sequence) {
            return true;
        }
        return std::any_of(m_lastToAddressee.begin(), m_lastToAddressee.end(), [&](const auto& entry) {
            return (toAll || entry.first == addressee) && entry.second == sequence;
        });
    };
    std::uint16_t sequence = m_sequence++;
    while (clashes(sequence)) {
        sequence = m_sequence++;
    }
    if (toAll) {
        m_lastToAll = sequence;
        m_lastToAddressee.clear(); // everyone has seen this one last now
        return sequence;
    }
    auto known = std::find_if(m_lastToAddressee.begin(), m_lastToAddressee.end(),
                              [&](const auto& entry) { return entry.first == addressee; });
    if (known != m_lastToAddressee.end()) {
        m_lastToAddressee.erase(known);
    } else if (m_lastToAddressee.size() >= addresseesRememberedMax) {
        m_lastToAddressee.erase(m_lastToAddressee.begin());
    }
    m_lastToAddressee.emplace_back(addressee, sequence);
    return sequence;
}

void LanTransport::send(Packet& packet)
{
    if (m_closed) {
        return;
    }
    if (m_number == 255) {
        packet.setSequence(m_sequence++);
        packet.setSenderAddress(Ipv4Address::allOnes());
        m_registry->loopBack(*this, packet);
        return;
    }
    // A packet for one user (its address in the target; zero means everyone, and all ones is
    // the address-detection probe) goes to that user's machine only: the others would drop it
    // unread anyway, and on a wireless LAN a broadcast travels at the slowest rate and is never
    // repeated by the link when lost.
    const Ipv4Address target = packet.targetAddress();
    const bool toAll = !addressKnown() || target.isZero() || target == Ipv4Address::allOnes();
    packet.setSequence(nextSequence(toAll, target));
    if (addressKnown() && target == m_ownAddress) {
        packet.setSenderAddress(m_ownAddress);
        m_registry->loopBack(*this, packet);
        return;
    }
    if (!m_socket) {
        return;
    }
    const auto datagram = packet.datagram();
    if (!toAll) {
        transmit(datagram, target);
        return;
    }
    if (!m_broadcast.isZero()) {
        transmit(datagram, m_broadcast);
        return;
    }
    // No broadcast address yet: Linux often has no route for 255.255.255.255, so speak on every
    // interface that can broadcast.
    bool sent = false;
    for (const auto& info : m_registry->net().interfaces()) {
        if (info.up && !info.loopback && !platform::interfaceBroadcast(info).isZero()) {
            transmit(datagram, platform::interfaceBroadcast(info));
            sent = true;
        }
    }
    if (!sent) {
        transmit(datagram, Ipv4Address::allOnes());
    }
}

void LanTransport::transmit(std::span<const std::uint8_t> datagram, Ipv4Address to)
{
    const platform::SocketAddress target{to, static_cast<std::uint16_t>(udpBasePort + m_number)};
    if (m_batching && m_sendQueue.empty()) {
        m_batch.push_back(QueuedDatagram{{datagram.begin(), datagram.end()}, target});
        return;
    }
    if (m_sendQueue.empty()) {
        const platform::NetError error = m_socket->sendTo(datagram, target);
        if (error != platform::NetError::WouldBlock) {
            return; // other send errors are not reported
        }
    }
    // Never block the loop: keep the datagram until the socket can take it again.
    if (m_sendQueue.size() < sendQueueDatagramsMax) {
        m_sendQueue.push_back(QueuedDatagram{{datagram.begin(), datagram.end()}, target});
    }
}

void LanTransport::flushSendQueue()
{
    while (m_socket && !m_sendQueue.empty()) {
        const QueuedDatagram& next = m_sendQueue.front();
        if (m_socket->sendTo(next.bytes, next.to) == platform::NetError::WouldBlock) {
            return;
        }
        m_sendQueue.pop_front();
    }
}

void LanTransport::onReadable()
{
    if (!m_socket) {
        return;
    }
    // Read what waits, up to a batch, in one go; the readiness report comes again for the rest.
    // What the handlers send meanwhile goes out together at the end: on a busy transfer each
    // block read is answered by a request sent, and a system call per datagram would cost more
    // than the datagram. A handler may close the transport or, on address detection, replace its
    // socket: then the rest of the batch is dropped, as the old socket's queue would be.
    std::array<std::uint8_t, receiveBatchDatagramsMax * Packet::datagramBytesMax> area;
    std::array<platform::Datagram, receiveBatchDatagramsMax> datagrams;
    const std::size_t count = m_socket->receiveMany(area, Packet::datagramBytesMax, datagrams);
    const platform::UdpSocket* socket = m_socket.get();
    m_batching = true;
    for (std::size_t i = 0; i < count && !m_closed && m_socket.get() == socket; ++i) {
        const auto bytes = std::span(area).subspan(i * Packet::datagramBytesMax, datagrams[i].size);
        if (const auto packet = Packet::fromDatagram(bytes, datagrams[i].source.address)) {
            receive(*packet);
        }
    }
    m_batching = false;
    flushBatch();
}

void LanTransport::flushBatch()
{
    if (m_batch.empty()) {
        return;
    }
    std::vector<platform::OutgoingDatagram> outgoing;
    outgoing.reserve(m_batch.size());
    for (const QueuedDatagram& datagram : m_batch) {
        outgoing.push_back(platform::OutgoingDatagram{datagram.bytes, datagram.to});
    }
    const std::size_t sent = m_socket ? m_socket->sendMany(outgoing) : m_batch.size();
    // What would have blocked waits for the socket like any other send.
    for (std::size_t i = sent; i < m_batch.size() && m_sendQueue.size() < sendQueueDatagramsMax; ++i) {
        m_sendQueue.push_back(std::move(m_batch[i]));
    }
    m_batch.clear();
}

bool LanTransport::passesDuplicateFilter(const Packet& packet)
{
    if (packet.magic() != packetMagic) {
        return false;
    }
    const Ipv4Address sender = packet.senderAddress();
    const std::size_t count = (m_recentWrite + recentSendersCount - m_recentOldest) % recentSendersCount;
    for (std::size_t k = 0; k < count; ++k) {
        RecentSender& entry = m_recent[(m_recentWrite + recentSendersCount - 1 - k) % recentSendersCount];
        if (entry.address == sender) {
            if (entry.sequence == packet.sequence()) {
                return false;
            }
            entry.sequence = packet.sequence();
            return true;
        }
    }
    m_recent[m_recentWrite] = RecentSender{sender, packet.sequence()};
    m_recentWrite = (m_recentWrite + 1) % recentSendersCount;
    if (m_recentWrite == m_recentOldest) {
        m_recentOldest = (m_recentOldest + 1) % recentSendersCount;
    }
    return true;
}

void LanTransport::receive(const Packet& packet)
{
    if (m_closed || !passesDuplicateFilter(packet)) {
        return;
    }
    if (!addressKnown()) {
        if (isOwnProbe(packet) && !packet.senderAddress().isZero()) {
            adoptDetectedAddress(packet.senderAddress());
        }
        return;
    }
    const Ipv4Address target = packet.targetAddress();
    for (std::size_t slot = 0; slot < slotCount; ++slot) {
        PortLink* link = m_slots[slot];
        if (!link) {
            continue;
        }
        if (!target.isZero() && !(target == m_ownAddress && packet.targetSlot() == slot)) {
            continue;
        }
        link->deliver(packet);
        if (m_closed) {
            return; // a handler closed the port
        }
    }
}

void LanTransport::startRequestTimer(std::uint32_t token, std::uint32_t ms, std::uint8_t slot)
{
    RequestTimer record;
    record.token = token;
    record.slot = slot;
    record.timer = m_registry->loop().startOneShot(ms, [this, token, slot] {
        // Find by value: the list may have changed since the timer started.
        auto it = std::find_if(m_timers.begin(), m_timers.end(), [&](const RequestTimer& t) {
            return t.token == token && t.slot == slot && !m_registry->loop().timerActive(t.timer);
        });
        if (it == m_timers.end()) {
            return;
        }
        m_timers.erase(it);
        if (!m_closed && m_slots[slot]) {
            m_slots[slot]->notify(LinkEvent::RequestTimedOut, token, 0);
        }
    });
    m_timers.push_back(record);
}

void LanTransport::cancelRequestTimer(std::uint32_t token, std::uint8_t slot)
{
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if (it->token == token && it->slot == slot) {
            m_registry->loop().cancelTimer(it->timer);
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
}

void LanTransport::retireSocket()
{
    flushBatch();
    if (m_socket) {
        m_socket->setReadHandler({});
        m_socket->setWriteHandler({});
        m_socket->close();
        m_registry->retire(std::move(m_socket));
    }
    m_sendQueue.clear();
}

void LanTransport::beginClose()
{
    if (m_closed) {
        return;
    }
    m_closed = true;
    flushBatch(); // a Bye sent while handling a datagram still goes out
    m_registry->rememberSequence(m_number, m_sequence);
    for (const RequestTimer& timer : m_timers) {
        m_registry->loop().cancelTimer(timer.timer);
    }
    m_timers.clear();
    if (m_socket) {
        m_socket->setReadHandler({});
        m_socket->setWriteHandler({});
        m_socket->shutdown();
    }
}

void LanTransport::finishClose()
{
    if (m_socket) {
        m_socket->close();
        m_socket.reset();
    }
    m_sendQueue.clear();
}

} // namespace veskar::core
