#pragma once

#include "core/large_packet.h"
#include "core/link_event.h"
#include "core/packet.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace veskar::core {

class Port;

// When a handler runs: some packets are handled before the port's own announce came back,
// everything else only while the port is active.
enum class HandleWhen : std::uint8_t { Always, ActiveOnly };

using PacketHandler = std::function<void(Port&, const Packet&)>;
using LargePacketHandler = std::function<void(Port&, const LargePacket&)>;
using LinkEventHandler = std::function<void(Port&, LinkEvent, std::uint32_t, std::uint32_t)>;

// The table from packet type to handler. Each room of the program installs its own handlers;
// the dispatcher knows none of them.
class Dispatcher {
public:
    // A slot takes one handler: a second one for the same type is refused (false) and the first
    // stays, so no room can silently take over another room's packets.
    bool on(PacketType type, HandleWhen when, PacketHandler handler);
    // Puts another handler in a slot on purpose and hands back the one it displaced: for standing
    // in a peer built otherwise (a sender that does only what the protocol asks, in a test).
    PacketHandler replace(PacketType type, HandleWhen when, PacketHandler handler);
    // A rebuilt large packet by its own type (fragments are handled only while active); one
    // handler per type, as with on().
    bool onLarge(PacketType type, LargePacketHandler handler);
    // Link events go to every installed handler in installation order: each room follows its
    // ports' lives itself.
    void onLinkEvent(LinkEventHandler handler);

    bool handles(PacketType type) const;
    // Watchers see every packet (and every rebuilt large packet) that goes to a handler, just
    // before it does: a traffic monitor, and tests that write down what arrived. They must not
    // act on the packet.
    void watch(PacketHandler watcher) { m_watchers.push_back(std::move(watcher)); }
    // Called for a packet from a sender the port does not know while the port is active, before
    // the packet's own handler: presence asks such a user who it is. One handler.
    void onUnknownSender(PacketHandler handler) { m_unknownSender = std::move(handler); }
    void watchLarge(LargePacketHandler watcher) { m_largeWatchers.push_back(std::move(watcher)); }

    void dispatch(Port& port, const Packet& packet) const;
    void dispatchLarge(Port& port, const LargePacket& packet) const;
    void dispatchLinkEvent(Port& port, LinkEvent event, std::uint32_t a, std::uint32_t b) const;

    // Points the port's link output at this table.
    void install(Port& port) const;

private:
    struct Entry {
        HandleWhen when = HandleWhen::ActiveOnly;
        PacketHandler handler;
    };
    std::array<Entry, 256> m_entries{};
    std::array<LargePacketHandler, 256> m_large{};
    std::vector<LinkEventHandler> m_linkEvents;
    std::vector<PacketHandler> m_watchers;
    PacketHandler m_unknownSender;
    std::vector<LargePacketHandler> m_largeWatchers;
};

} // namespace veskar::core
