#pragma once

#include "core/link_event.h"
#include "core/relay_frame.h"
#include "platform/event_loop.h"
#include "platform/net.h"
#include "relay/relay_bridge.h"
#include "relay/relay_config.h"
#include "relay/relay_stream.h"
#include "relay/relay_uses.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace veskar::core {
class Packet;
}

namespace veskar::relay {

// One connection the relay server accepted. Its first frame decides what it is: a client served
// on this instance's ports through bridges, or a client relayed to another Ovix server (proxy).
class ServerConnection {
public:
    enum class State : std::uint8_t { Waiting = 0, Serving = 5, Relaying = 6 };
    // A connection that has not said who it is by then is closed, so silent connections cannot
    // pile up.
    static constexpr std::uint32_t handshakeTimeoutMs = 30000;

    using GoneHandler = std::function<void(ServerConnection&)>;

    ServerConnection(const RelayUses& uses, RelayConfig config, std::unique_ptr<platform::TcpStream> stream,
                     GoneHandler gone);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    State state() const { return m_state; }
    bool closing() const { return m_closing; }
    const std::string& peerAddress() const { return m_peerAddress; }
    std::size_t bridgeCount() const;
    const RelayBridge* bridge(std::uint8_t portNumber) const;

    // Writes the closing line, deletes the outgoing connection and every bridge (their users
    // leave with "Connection failed"), then closes the socket once what is queued has gone out.
    // The gone handler is called from the loop when all is done.
    void close();

    // From the bridges: what the transport delivers or reports goes to the client.
    void forwardPacket(std::uint8_t portNumber, const core::Packet& packet);
    void forwardEvent(std::uint8_t portNumber, core::LinkEvent event, std::uint32_t a, std::uint32_t b);

private:
    void onFrame(const core::RelayFrame& frame);
    void onFirstFrame(const core::RelayFrame& frame);
    void serve(const core::RelayFrame& frame);
    void openBridge(std::uint8_t portNumber);
    void startRelaying(const std::string& serverAddress);
    void onOutgoingConnected(platform::NetError outcome);
    // Answers with a handshake frame and closes; the client reads the answer before the close.
    void answerAndClose(const core::RelayFrame& answer);
    // A stream of this connection ended: a client that stopped reading is dropped with its reason.
    void onEnd(RelayStream::End end, std::string_view side);
    // Written to the chat log and shown.
    void report(const std::string& text);

    RelayUses m_uses;
    RelayConfig m_config;
    GoneHandler m_gone;
    std::unique_ptr<RelayStream> m_client;
    std::unique_ptr<RelayStream> m_outgoing; // proxy only: the connection to the Ovix server
    std::array<std::unique_ptr<RelayBridge>, relayPortSlotCount> m_bridges;
    State m_state = State::Waiting;
    std::string m_peerAddress;
    bool m_closing = false;
    platform::TimerId m_handshakeTimer = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace veskar::relay
