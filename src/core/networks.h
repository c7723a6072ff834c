#pragma once

#include "core/network.h"
#include "core/serial.h"

#include <memory>
#include <string_view>
#include <vector>

namespace veskar::core {

class ModelListener;
struct Settings;

// The open networks of this instance, in the order they were joined. A deferred command re-finds
// its objects here by serial; any of them gone means the command is dropped.
class Networks {
public:
    Networks(const Settings& settings, ModelListener& listener) : m_settings(settings), m_listener(listener)
    {
    }
    Networks(const Networks&) = delete;
    Networks& operator=(const Networks&) = delete;
    ~Networks();

    const std::vector<std::unique_ptr<Network>>& all() const { return m_networks; }
    bool empty() const { return m_networks.empty(); }
    Network& create(NetworkKind kind);
    // Every port detaches and goes, then the network.
    void remove(Network& network);

    Network* lan() const;
    Network* findByServerAddress(std::string_view address) const;
    Network* find(Serial serial) const;
    Port* findPort(Serial network, Serial port) const;
    Room* findRoom(Serial network, Serial port, Serial room) const;

private:
    const Settings& m_settings;
    ModelListener& m_listener;
    std::vector<std::unique_ptr<Network>> m_networks;
};

} // namespace veskar::core
