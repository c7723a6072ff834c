/*
 * Owns the joined networks and turns serials back into live objects. Lookups chain from network to
 * port to room, and a null at one step ends the chain with null, so a caller that kept serials
 * learns that its object has gone.
 */
#include "core/networks.h"

#include "core/model_listener.h"
#include "core/port.h"
#include "core/wire_text.h"

#include <algorithm>

namespace veskar::core {

Networks::~Networks()
{
    while (!m_networks.empty()) {
        remove(*m_networks.back());
    }
}

Network& Networks::create(NetworkKind kind)
{
    m_networks.push_back(std::make_unique<Network>(kind, m_settings, m_listener));
    Network& network = *m_networks.back();
    network.takeEncodingSetting(); // the LAN's; an Ovix network's once its server is known
    m_listener.networkAdded(network);
    return network;
}

void Networks::remove(Network& network)
{
    auto it = std::find_if(m_networks.begin(), m_networks.end(),
                           [&](const std::unique_ptr<Network>& n) { return n.get() == &network; });
    if (it == m_networks.end()) {
        return;
    }
    // Ownership moves out before the erase, so listeners called below no longer find the network
    // in the list, yet the object stays readable until this function returns. The caller's
    // reference is dangling after that.
    std::unique_ptr<Network> owned = std::move(*it);
    m_networks.erase(it);
    // Emptied here and not left to the network's destructor, which would report the ports only
    // after networkRemoved.
    while (!owned->ports().empty()) {
        owned->removePort(*owned->ports().back());
    }
    m_listener.networkRemoved(*owned);
}

Network* Networks::lan() const
{
    for (const auto& network : m_networks) {
        if (network->isLan()) {
            return network.get();
        }
    }
    return nullptr;
}

Network* Networks::findByServerAddress(std::string_view address) const
{
    for (const auto& network : m_networks) {
        // The LAN is passed over, so its serverAddress never takes part in the match; the first
        // match in joining order wins.
        if (!network->isLan() && sameWord(network->serverAddress, address)) {
            return network.get();
        }
    }
    return nullptr;
}

Network* Networks::find(Serial serial) const
{
    for (const auto& network : m_networks) {
        if (network->serial() == serial) {
            return network.get();
        }
    }
    return nullptr;
}

Port* Networks::findPort(Serial network, Serial port) const
{
    Network* found = find(network);
    return found ? found->findPortBySerial(port) : nullptr;
}

Room* Networks::findRoom(Serial network, Serial port, Serial room) const
{
    Port* found = findPort(network, port);
    return found ? found->findRoomBySerial(room) : nullptr;
}

} // namespace veskar::core
