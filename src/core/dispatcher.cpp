#include "core/dispatcher.h"

#include "core/port.h"

namespace veskar::core {

void Dispatcher::on(PacketType type, HandleWhen when, PacketHandler handler)
{
    m_entries[code(type)] = Entry{when, std::move(handler)};
}

void Dispatcher::onLarge(PacketType type, LargePacketHandler handler)
{
    m_large[code(type)] = std::move(handler);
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
    const Entry& entry = m_entries[type];
    if (!entry.handler) {
        return;
    }
    const bool active = port.link() && port.link()->active();
    if (entry.when == HandleWhen::ActiveOnly && !active) {
        return;
    }
    entry.handler(port, packet);
}

void Dispatcher::dispatchLarge(Port& port, const LargePacket& packet) const
{
    if (const auto& handler = m_large[packet.typeCode()]) {
        handler(port, packet);
    }
}

void Dispatcher::dispatchLinkEvent(Port& port, LinkEvent event, std::uint32_t a, std::uint32_t b) const
{
    for (const auto& handler : m_linkEvents) {
        handler(port, event, a, b);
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

}  // namespace veskar::core
