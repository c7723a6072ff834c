/*
 * Builds the program's core, owns its networks and takes everything down in a fixed order. start()
 * brings up the relay, the LAN and then the presence timer; shutdown() closes them while the event
 * loop can still be pumped, and the destructor removes what is left. Networks live in m_networks,
 * which the find functions walk, returning null when nothing matches. Lines for the user go both
 * to the front end and to the chat feed.
 */
#include "app/app_core.h"

#include <algorithm>

#include "core/wire_text.h"
#include "relay/relay_service.h"

namespace veskar::app {

// The identity is derived from m_settings because the parameter has already been moved from. This
// depends on m_settings being declared before m_own.
AppCore::AppCore(Services services, Settings settings)
    : m_services(services), m_settings(std::move(settings)),
      m_own(core::OwnIdentity::derive(m_settings, services.host.loginName(), services.host.computerName()))
{
    // The callback reads logSink on each call, so a sink set after construction still gets the
    // transports' lines.
    m_transports = std::make_unique<core::LanTransports>(services.loop, services.net, m_own,
                                                         [this](const std::string& text) { logLine(text); });
    installServices();
}

void AppCore::start()
{
    // The relay listener comes before the start-up networks, which may include Ovix networks.
    m_relay = relay::installRelay(*this);
    joinNetwork(core::NetworkKind::Lan);
    // The callback holds this, so the timer has to be cancelled before the core goes; the id is
    // kept for that.
    m_presenceTimer = loop().startPeriodic(core::Presence::keepAliveIntervalMs, [this] { m_presence.tick(); });
}

core::Network& AppCore::joinNetwork(core::NetworkKind kind)
{
    core::Network& network = createNetwork(kind);
    // By now createNetwork has announced the network, so the front end knows it before its port
    // opens.
    m_presence.openPort(network, core::ovixPortNumber);
    return network;
}

void AppCore::shutdown()
{
    // Zero means no timer, as when start() never ran or shutdown() is called again.
    if (m_presenceTimer) {
        loop().cancelTimer(m_presenceTimer);
        m_presenceTimer = 0;
    }
    // Ends only because closeNetwork takes the network out of m_networks; the front one is
    // therefore a new one each time.
    while (!m_networks.empty()) {
        m_presence.closeNetwork(*m_networks.front());
    }
    // Packets this instance sent to itself are dispatched before the core goes.
    std::uint8_t counter = 0;
    while (m_transports->loopbackPending() > 0) {
        loop().pumpOne(counter);
    }
    // Relay connections close and the links of the closed Ovix networks finish.
    if (m_relay) {
        m_relay->shutdown();
    }
}

AppCore::~AppCore()
{
    // Ports detach from their transports before the transports go.
    while (!m_networks.empty()) {
        // Finds work only when networks are still open, for instance without a shutdown(). The
        // removal reports to m_rooms and the front end, so it has to run while the members still
        // exist.
        removeNetwork(*m_networks.back());
    }
    // The relay's bridges are attached to the transports.
    m_relay.reset();
    m_transports.reset();
}

void AppCore::logLine(const std::string& text)
{
    if (logSink) {
        logSink(text);
    }
}

core::Network& AppCore::createNetwork(core::NetworkKind kind)
{
    // Stored before it is announced, so a listener can already find it. The reference stays good
    // when the vector grows, as the vector holds pointers.
    m_networks.push_back(std::make_unique<core::Network>(kind, m_settings, *this));
    core::Network& network = *m_networks.back();
    networkAdded(network);
    return network;
}

void AppCore::removeNetwork(core::Network& network)
{
    auto it = std::find_if(m_networks.begin(), m_networks.end(),
                           [&](const std::unique_ptr<core::Network>& n) { return n.get() == &network; });
    if (it == m_networks.end()) {
        return;
    }
    // Off the list first, so lookups no longer find it, yet kept alive until the ports are removed
    // and the listener told. The caller's reference is dead after the return.
    std::unique_ptr<core::Network> owned = std::move(*it);
    m_networks.erase(it);
    while (!owned->ports().empty()) {
        owned->removePort(*owned->ports().back());
    }
    networkRemoved(*owned);
}

core::Network* AppCore::lan() const
{
    for (const auto& network : m_networks) {
        if (network->isLan()) {
            return network.get();
        }
    }
    return nullptr;
}

core::Network* AppCore::findNetworkByServerAddress(std::string_view address) const
{
    for (const auto& network : m_networks) {
        // The LAN is passed over whatever its serverAddress holds.
        if (!network->isLan() && core::sameName(network->serverAddress, address)) {
            return network.get();
        }
    }
    return nullptr;
}

core::Network* AppCore::findNetwork(core::Serial serial) const
{
    for (const auto& network : m_networks) {
        if (network->serial() == serial) {
            return network.get();
        }
    }
    return nullptr;
}

core::Port* AppCore::findPort(core::Serial network, core::Serial port) const
{
    core::Network* found = findNetwork(network);
    // A network that is gone gives a null port, and through findRoom a null room, so callers need
    // just one check.
    return found ? found->findPortBySerial(port) : nullptr;
}

core::Room* AppCore::findRoom(core::Serial network, core::Serial port, core::Serial room) const
{
    core::Port* found = findPort(network, port);
    return found ? found->findRoomBySerial(room) : nullptr;
}

void AppCore::notice(core::Room& room, std::string_view text, bool popup)
{
    m_rooms->feed().notice(room, text, true);
    // The box is left out when the room is in front, where the line is already in view.
    if (popup && !frontend().isInForeground(room)) {
        frontend().messageBox(text);
    }
}

void AppCore::userLine(core::Room& room, const core::PeerUser* user, std::string_view text)
{
    frontend().userLine(room, user, text);
    m_rooms->feed().notice(room, text, true);
}

}  // namespace veskar::app
