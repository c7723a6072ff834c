#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/network.h"
#include "core/packet.h"

namespace veskar::app {
class AppCore;
}

namespace veskar::core {

// Presence on the ports: opening and announcing a port, learning about the other users, keeping
// them known with keep-alives, nick changes, user information and leaving.
class Presence {
public:
    static constexpr std::uint32_t keepAliveIntervalMs = 60000;
    static constexpr std::uint32_t admissionTimeoutMs = 5000;
    static constexpr const char* pingTimeoutReason = "Ping timeout!";
    static constexpr const char* connectionFailedReason = "Connection failed";

    explicit Presence(app::AppCore& app);

    // Puts the presence handlers into the application's dispatcher.
    void install();

    // Opens a port of a network; an open port's main room is only brought forward. An invalid
    // number is told to the user and opens nothing.
    OpenPortResult openPort(Network& network, int number);
    void sendAnnounce(Port& port);
    // One keep-alive tick: Alive from every active port, ping counters lowered, silent users dropped.
    void tick();
    // Closing a port's main room. Returns false when the port stays (port 255, hand-over).
    bool closePort(Port& port, bool forced, std::string_view reason = {});
    // Closes every port of the network (forced), then the network itself.
    void closeNetwork(Network& network);
    void changeNick(std::string_view newNick);
    void toggleAway();
    void requestWhois(Port& port, const PeerUser& user);

    // Builds and sends this instance's user record, to one user or to all.
    void sendOwnRecord(Port& port, std::optional<UserId> to);
    void sendMembershipRecord(Port& port, const Room& room, std::optional<UserId> to);
    // A MemberState about a member of a room: bytes of 112 leave that part unchanged.
    void sendMemberState(Port& port, const Room& room, const UserId& member, std::uint8_t owner,
                         std::uint8_t talk, std::uint8_t away);

    // Hooks filled by the rooms that own those operations.
    // Sends the announce as an admission request to the port's owners; false: send it bare.
    std::function<bool(Port&, const Packet&)> admissionRequest;
    // Delivers stored delayed messages whose recipient is now known (messaging server).
    std::function<void(Port&)> deliverStoredMessages;
    // Starts handing stored messages over before the port closes (how it was being closed is
    // kept, so the close can be finished afterwards); true when the port closes later.
    std::function<bool(Port&, bool forced, std::string_view reason)> handOverStoredMessages;
    // A LAN port was just created: takes back the delayed messages it left in its store file.
    std::function<void(Port&)> loadStoredMessages;
    // A request time-out reported by the link.
    std::function<void(Port&, std::uint32_t)> requestTimedOut;

private:
    void onAnnounce(Port& port, const Packet& packet);
    void onUserInfo(Port& port, const Packet& packet);
    void onAlive(Port& port, const Packet& packet);
    void onRoomLeave(Port& port, const Packet& packet);
    void onBye(Port& port, const Packet& packet);
    void onNickChange(Port& port, const Packet& packet);
    void onWhoisQuery(Port& port, const Packet& packet);
    void onWhoisReply(Port& port, const Packet& packet);
    void onLinkEvent(Port& port, LinkEvent event, std::uint32_t a, std::uint32_t b);

    bool isOwn(const Port& port, const UserId& id) const;
    UserId ownId(const Port& port) const;
    void send(Port& port, Packet& packet);
    void closeLocally(Port& port);
    void explainOpenFailure(Port& port);

    app::AppCore& m_app;
    bool m_closingNetwork = false;
};

UserId senderOf(const Packet& packet);

}  // namespace veskar::core
