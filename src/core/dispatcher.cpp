#include "core/dispatcher.h"

#include "core/peer_user.h"
#include "core/port.h"

namespace veskar::core {

bool Dispatcher::on(PacketType type, HandleWhen when, PacketHandler handler)
{
    Entry& entry = m_entries[code(type)];
    if (entry.handler) {
        return false;
    }
    entry = Entry{when, std::move(handler)};
    return true;
}

PacketHandler Dispatcher::replace(PacketType type, HandleWhen when, PacketHandler handler)
{
    Entry& entry = m_entries[code(type)];
    PacketHandler displaced = std::move(entry.handler);
    entry = Entry{when, std::move(handler)};
    return displaced;
}

bool Dispatcher::onLarge(PacketType type, LargePacketHandler handler)
{
    LargePacketHandler& slot = m_large[code(type)];
    if (slot) {
        return false;
    }
    slot = std::move(handler);
    return true;
}

void Dispatcher::onLinkEvent(LinkEventHandler handler)
{
    m_linkEvents.push_back(std::move(handler));
}

bool Dispatcher::handles(PacketType type) const
{
    return static_cast<bool>(m_entries[code(type)].handler);
}

void Dispatcher::dispatch(Port& port, const Packet& packet) const
{
    const std::uint8_t type = packet.typeCode();
    if (!isWireType(type)) {
        return;
    }
    const bool active = port.link() && port.link()->active();
    if (active) {
        // Anything a known user sends shows that it is still there, not only its keep-alive. On a
        // lossy LAN three or four keep-alives in a row go missing now and then while the user's
        // other traffic (a file's blocks, every few milliseconds) keeps arriving; a user dropped
        // then stays unknown to this port for good, and so does everything it sends.
        if (PeerUser* user = port.findUser(UserId{packet.senderAddress(), packet.senderSlot()})) {
            user->pingCounter = PeerUser::pingCounterStart;
        } else if (m_unknownSender) {
            m_unknownSender(port, packet);
        }
    }
    const Entry& entry = m_entries[type];
    if (!entry.handler) {
        return;
    }
    if (entry.when == HandleWhen::ActiveOnly && !active) {
        return;
    }
    for (const auto& watcher : m_watchers) {
        watcher(port, packet);
    }
    entry.handler(port, packet);
}

void Dispatcher::dispatchLarge(Port& port, const LargePacket& packet) const
{
    if (const auto& handler = m_large[packet.typeCode()]) {
        for (const auto& watcher : m_largeWatchers) {
            watcher(port, packet);
        }
        handler(port, packet);
    }
}

void Dispatcher::dispatchLinkEvent(Port& port, LinkEvent event, std::uint32_t a, std::uint32_t b) const
{
    const std::weak_ptr<const bool> alive = port.lifetime();
    for (const auto& handler : m_linkEvents) {
        handler(port, event, a, b);
        if (alive.expired()) {
            return; // the handler closed the port (a request's end may)
        }
    }
}

void Dispatcher::install(Port& port) const
{
    port.handlers.packet = [this](Port& p, const Packet& packet) { dispatch(p, packet); };
    port.handlers.largePacket = [this](Port& p, const LargePacket& packet) { dispatchLarge(p, packet); };
    port.handlers.linkEvent = [this](Port& p, LinkEvent e, std::uint32_t a, std::uint32_t b) {
        dispatchLinkEvent(p, e, a, b);
    };
}

} // namespace veskar::core
