#pragma once

#include "core/chat_feed.h"
#include "core/chat_views.h"
#include "core/dispatcher.h"
#include "core/lan_transports.h"
#include "core/network.h"
#include "core/networks.h"
#include "core/own_identity.h"
#include "core/packet.h"
#include "core/settings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::platform {
class EventLoop;
class HostInfo;
} // namespace veskar::platform

namespace veskar::core {

// Presence on the ports: opening and announcing a port, learning about the other users, keeping
// them known with keep-alives, nick changes, user information and leaving.
class Presence {
public:
    static constexpr std::uint32_t keepAliveIntervalMs = 60000;
    static constexpr std::uint32_t admissionTimeoutMs = 5000;
    static constexpr const char* pingTimeoutReason = "Ping timeout!";
    static constexpr const char* connectionFailedReason = "Connection failed";

    // Polling step while a network waits for a port that hands its stored messages over.
    static constexpr std::uint32_t closeRecheckIntervalMs = 50;
    // How long the answer to a user-information query is awaited, and how many queries may wait
    // at once: an answer nobody asked for, or one that comes later, is dropped, so a peer cannot
    // open windows here at will.
    static constexpr std::uint32_t whoisReplyWaitMs = 30000;
    static constexpr std::size_t whoisQueriesWaitingMax = 32;
    // A user that speaks on an active port while this instance does not know it (a forged Bye
    // removed it, or its record was lost) is sent an announce, so it answers with its record. Each
    // user is asked at most once in this time, and no more users than this in that time together.
    static constexpr std::uint32_t reaskIntervalMs = 10000;
    static constexpr std::size_t reaskedUsersMax = 64;

    // What the rooms above presence add to a port's life. The program hands one in; every
    // operation is required.
    class PortServices {
    public:
        virtual ~PortServices() = default;
        // Sends the announce as an admission request to the port's owners; false: send it bare.
        virtual bool admissionRequest(Port&, const Packet& announce) = 0;
        // A LAN port was just created: takes back the delayed messages it left in its store file.
        virtual void loadStoredMessages(Port&) = 0;
        // Delivers stored delayed messages whose recipient is now known (messaging server).
        virtual void deliverStoredMessages(Port&) = 0;
        // Starts handing stored messages over before the port closes (how it was being closed is
        // kept, so the close can be finished afterwards); true when the port closes later.
        virtual bool handOverStoredMessages(Port&, bool forced, std::string_view reason) = 0;
    };
    struct Uses {
        platform::EventLoop& loop;
        platform::HostInfo& host;
        Settings& settings;
        OwnIdentity& own;
        Networks& networks;
        LanTransports& transports;
        Dispatcher& dispatcher;
        ChatViews& view;
        ChatFeed& feed;
        PortServices& services;
    };
    explicit Presence(Uses uses) : m_uses(uses) {}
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
    // Closes every port of the network (forced), then the network itself; done runs once the
    // network is gone (later, when a port first hands its stored messages over).
    void closeNetwork(Network& network, std::function<void()> done = {});
    // The user's new nick (UTF-8), told to every port in its network's encoding.
    void changeNick(std::string_view newNick);
    void toggleAway();
    void requestWhois(Port& port, const PeerUser& user);
    // Asks a user known only by address and slot (the asker of a request) for its information.
    void requestWhois(Port& port, const UserId& user);

    // Builds and sends this instance's user record, to one user or to all.
    void sendOwnRecord(Port& port, std::optional<UserId> to);
    void sendMembershipRecord(Port& port, const Room& room, std::optional<UserId> to);
    // A MemberState about a member of a room: bytes of 112 leave that part unchanged.
    void sendMemberState(Port& port, const Room& room, const UserId& member, std::uint8_t owner,
                         std::uint8_t talk, std::uint8_t away);

private:
    void onAnnounce(Port& port, const Packet& packet);
    void onUserInfo(Port& port, const Packet& packet);
    // The owner check of a user or membership record: when this instance is the room's first
    // owner, a claim of the owner right, or of a talk right the member was not given, is answered
    // with a MemberState that takes it back.
    void checkClaimedRights(Port& port, Room& room, const PeerUser& sender, std::uint8_t claimsOwner,
                            std::uint8_t claimsTalk, bool arriving, bool answersMyAnnounce);
    void onAlive(Port& port, const Packet& packet);
    void onRoomLeave(Port& port, const Packet& packet);
    void onBye(Port& port, const Packet& packet);
    void onNickChange(Port& port, const Packet& packet);
    void onWhoisQuery(Port& port, const Packet& packet);
    void onWhoisReply(Port& port, const Packet& packet);
    void onUnknownSender(Port& port, const Packet& packet);
    void onLinkEvent(Port& port, LinkEvent event, std::uint32_t a, std::uint32_t b);

    bool isOwn(const Port& port, const UserId& id) const;
    UserId ownId(const Port& port) const;
    void send(Port& port, Packet& packet);
    void closeLocally(Port& port);
    void waitForPortThenClose(Serial networkSerial, Serial portSerial, std::function<void()> done);
    void explainOpenFailure(Port& port);

    // A user-information query this instance sent: its answer comes in two parts.
    struct WhoisAsked {
        Serial port = 0;
        UserId user;
        std::uint64_t sentMs = 0;
        bool partSeen[2] = {false, false};
    };
    // True when the answer part was asked for and not seen yet; forgets queries that are done.
    bool takeWhoisPart(const Port& port, const UserId& from, int part);

    struct Reasked {
        Serial port = 0;
        UserId user;
        std::uint64_t atMs = 0;
    };

    Uses m_uses;
    std::vector<WhoisAsked> m_whoisAsked;
    std::vector<Reasked> m_reasked; // oldest first
    bool m_closingNetwork = false;
    // Lets a wait that outlives presence (the loop may outlive the program) find it gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

UserId senderOf(const Packet& packet);

} // namespace veskar::core
