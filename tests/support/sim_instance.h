#pragma once

#include "app/program.h"
#include "core/log_sink.h"
#include "core/network.h"
#include "core/packet.h"
#include "core/packet_body.h"
#include "core/port.h"
#include "core/port_link.h"
#include "core/room.h"
#include "core/room_bodies.h"
#include "sim/sim_host.h"
#include "sim/sim_host_info.h"
#include "sim/sim_loop.h"
#include "sim/sim_net_stack.h"
#include "sim/sim_world.h"
#include "support/recording_frontend.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace veskar::testing {

// Writes down every chat-log line.
class RecordingLog final : public core::LogSink {
public:
    void logLine(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

// One instance of the program on a simulated host, with the program's real wiring, the
// recording front end, sound player and log. Its verbs read like what a user does.
class SimInstance {
public:
    explicit SimInstance(sim::SimHost& host, core::Settings settings = {},
                         relay::RelayConfig relayConfig = {})
        : SimInstance(host, std::move(settings), nullptr, relayConfig)
    {
    }
    // The same instance shown on another front end (the desktop's windows); the recording front
    // end then records nothing.
    SimInstance(sim::SimHost& host, core::Settings settings, app::Frontend& shownOn,
                relay::RelayConfig relayConfig = {})
        : SimInstance(host, std::move(settings), &shownOn, relayConfig)
    {
    }
    virtual ~SimInstance() = default;
    SimInstance(const SimInstance&) = delete;
    SimInstance& operator=(const SimInstance&) = delete;

    // Starts the program: relay listener, the LAN and its port 255.
    void start() { core.start(); }
    chat::Rooms& rooms() { return core.rooms(); }
    // Opens a LAN port.
    core::Port& open(int number)
    {
        core.presence().openPort(*core.lan(), number);
        return *port(number);
    }
    core::Port* port(int number) const
    {
        core::Network* lan = core.lan();
        return lan ? lan->findPort(static_cast<std::uint8_t>(number)) : nullptr;
    }
    core::Room* room(const std::string& name, int number = 5) const
    {
        return port(number) ? port(number)->findRoomByName(name) : nullptr;
    }
    core::PeerUser* user(const std::string& nick, int number = 5) const
    {
        return port(number) ? port(number)->findUserByNick(nick) : nullptr;
    }
    core::UserId id(int number = 5) const
    {
        const core::PortLink& link = *port(number)->link();
        return core::UserId{link.ownAddress(), link.ownSlot()};
    }
    // Types a line into a room of a port (its main room by default), as into its input line.
    void type(const std::string& line, int number = 5, const std::string& roomName = {})
    {
        core::Room* target =
            roomName.empty() ? (port(number) ? &port(number)->mainRoom() : nullptr) : room(roomName, number);
        if (target) {
            core.commands().handleLine(*target, line);
        }
    }
    // Sends a packet from this instance's port as it is, bypassing every local check.
    void sendRaw(core::Packet packet, int number = 5) { port(number)->link()->send(packet); }
    // Invites another instance into a private chat on port 5 as a peer may, with a PrivateChat and
    // no request before it: in a room of this instance's own numbering.
    void inviteUnasked(const SimInstance& invited, std::uint8_t roomNumber)
    {
        core::Packet invitation(core::PacketType::PrivateChat);
        invitation.setRoomKey(core::RoomKey{id().address, id().slot, roomNumber});
        invitation.setTarget(invited.id().address, invited.id().slot);
        core::BodyWriter body(invitation);
        body.address(core::privateChat::invitedAddressOffset, invited.id().address);
        body.u8(core::privateChat::invitedSlotOffset, invited.id().slot);
        sendRaw(invitation);
    }

    std::vector<std::string> linesIn(const std::string& roomName) const
    {
        std::vector<std::string> texts;
        for (const auto& line : frontend.lines) {
            if (line.room == roomName) {
                texts.push_back(line.text);
            }
        }
        return texts;
    }
    std::size_t count(const std::string& text) const
    {
        return static_cast<std::size_t>(std::count_if(frontend.lines.begin(), frontend.lines.end(),
                                                      [&](const auto& line) { return line.text == text; }));
    }
    bool saw(const std::string& text) const { return count(text) > 0; }
    bool logged(const std::string& line) const
    {
        return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
    }
    const std::vector<std::string>& sounds() const { return player.sounds; }

private:
    SimInstance(sim::SimHost& host, core::Settings settings, app::Frontend* shownOn,
                relay::RelayConfig relayConfig)
        : host(host), core(app::Program::Platform{.loop = host.loop(),
                                                  .net = host.net(),
                                                  .host = host.info(),
                                                  .sound = player,
                                                  .frontend = shownOn != nullptr ? *shownOn : frontend,
                                                  .logTap = &log},
                           std::move(settings), relayConfig)
    {
    }

public:
    sim::SimHost& host;
    RecordingFrontend frontend;
    RecordingSoundPlayer player;
    RecordingLog log;
    app::Program core;
};

} // namespace veskar::testing
