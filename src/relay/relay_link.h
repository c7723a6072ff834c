#pragma once

#include "core/link_event.h"
#include "core/port_link.h"
#include "core/relay_frame.h"
#include "core/serial.h"
#include "relay/relay_config.h"
#include "relay/relay_stream.h"
#include "relay/relay_uses.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace veskar::core {
class Network;
}

namespace veskar::relay {

// The one TCP connection that carries every port of an Ovix network to its server, directly or
// through a proxy. To its ports it behaves like a LAN transport: it passes on the slot the server
// gives, runs request time-outs through the server, and reports progress and failures as link
// events. Created with its network; once the last port has left it closes its connection and
// reports itself finished so its owner can delete it.
class RelayLink final : public core::RelayCarrier {
public:
    using FinishedHandler = std::function<void(RelayLink&)>;

    RelayLink(const RelayUses& uses, core::Network& network, RelayConfig config, FinishedHandler finished);
    ~RelayLink() override;
    RelayLink(const RelayLink&) = delete;
    RelayLink& operator=(const RelayLink&) = delete;

    void attachLink(core::PortLink& link) override;
    void detachLink(core::PortLink& link) override;
    void sendPacket(core::PortLink& link, const core::Packet& packet) override;
    void sendControl(core::PortLink& link, core::LinkEvent event, std::uint32_t a, std::uint32_t b) override;

    core::Serial networkSerial() const { return m_networkSerial; }
    bool viaProxy() const { return m_viaProxy; }
    bool connecting() const { return m_connecting; }
    bool connected() const { return m_connected; }
    bool welcomed() const { return m_welcomed; }
    bool ovixPortActive() const { return m_ovixPortActive; }
    // The last failure told to the ports; none while all is well.
    std::optional<core::LinkEvent> lastStatus() const { return m_lastStatus; }
    std::size_t portsAttached() const;
    // Every port has left: the connection is closing, or closed once finished() holds too.
    bool finishing() const { return m_finishing; }
    bool finished() const { return m_finished; }

private:
    void startConnection();
    void onConnected(platform::NetError outcome);
    void onFrame(const core::RelayFrame& frame);
    void onWelcome(const core::RelayFrame& frame);
    void fail(core::LinkEvent status);
    void reportAll(core::LinkEvent event);
    void sendFrame(const core::RelayFrame& frame);
    void finish();
    void markFinished();
    core::PortLink* linkFor(std::uint8_t portNumber) const;

    RelayUses m_uses;
    core::Network* m_network; // none once the last port has left (the network is going)
    core::Serial m_networkSerial;
    std::string m_serverAddress;
    std::string m_proxyAddress;
    RelayConfig m_config;
    FinishedHandler m_finishedHandler;
    std::unique_ptr<RelayStream> m_stream;
    std::array<core::PortLink*, relayPortSlotCount> m_ports{};
    bool m_viaProxy;
    bool m_connecting = false;
    bool m_connected = false;
    bool m_welcomed = false;
    bool m_ovixPortActive = false;
    bool m_finishing = false;
    bool m_finished = false;
    std::optional<core::LinkEvent> m_lastStatus;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace veskar::relay
