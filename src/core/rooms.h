#pragma once

#include "core/chat_feed.h"
#include "core/packet.h"
#include "core/room.h"
#include "core/serial.h"
#include "core/user_id.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace veskar::app {
class AppCore;
}

namespace veskar::permissions {
struct RequestActions;
}

namespace veskar::core {

class Port;
struct PeerUser;

// Rooms of the ports and what happens in them: creating, joining and leaving rooms, chat text and
// action lines, private chats, instant messages and their receipts, away, and the owner's and
// members' rights. The command parser and the windows call the operations; the packet handlers
// are installed with installRoomHandlers.
class Rooms {
public:
    // The create command takes one character less than a room name may have.
    static constexpr std::size_t createNameCharsMax = 14;
    static constexpr std::size_t roomNameCharsMax = 15;
    // Room numbers of one creator on one port.
    static constexpr std::size_t roomNumbersCount = 256;
    // Rooms one port keeps at most: many users may each create 256, but a flood of made-up
    // rooms must not grow without end.
    static constexpr std::size_t portRoomsMax = 4096;

    static constexpr std::string_view notConnectedText = "You are not connected!";
    static constexpr std::string_view parameterRequiredText = "Parameter required";
    static constexpr std::string_view unknownUserText = "Unknown user name";
    static constexpr std::string_view permissionDeniedText = "Permission denied";

    explicit Rooms(app::AppCore& app);
    Rooms(const Rooms&) = delete;
    Rooms& operator=(const Rooms&) = delete;

    ChatFeed& feed() { return m_feed; }

    // Puts the packet handlers into the application's dispatcher and, when given, fills in what
    // granted requests of kind 23 and the room rights picker lead to.
    void install(permissions::RequestActions* actions);

    // --- rooms and room chat (typedIn: the room where the command was typed, if any) ---
    // The create command: a name no room of the port has, of at most 14 characters.
    void createRoom(Port& port, Room* typedIn, std::string_view name);
    // The join command and the create dialog: joins the room of that name, or creates it.
    void joinRoomByName(Port& port, Room* typedIn, std::string_view name, std::string_view password = {});
    // Opens the room's window and joins it, through its owner when it has one.
    void joinRoom(Room& room, std::string_view password = {});
    // Leaves the room (its window closes); a main room closes its port.
    void leaveRoom(Room& room, std::string_view reason = {}, bool forced = false);
    // A typed line that is not a command.
    void sayText(Room& room, std::string_view text);
    // The "me" command.
    void sayAction(Room& room, std::string_view text);

    // --- private chat, messages, away ---
    // The chat command: a private chat with the user of that nick on the room's port.
    void chatWith(Room& typedIn, std::string_view nick, std::string_view password = {});
    void openPrivateChat(Port& port, PeerUser& user, std::string_view password = {});
    // The msg command: sends the text to the user, or opens the compose window.
    void sendInstantMessage(Room& typedIn, std::string_view nick, std::string_view text);
    void toggleAway();
    bool isPrivateChat(const Room& room) const { return m_privateChats.contains(room.serial()); }

    // --- roles and rights ---
    void makeOwner(Room& room, PeerUser& member);
    void makeAuditor(Room& room, PeerUser& member);
    void makeReader(Room& room, PeerUser& member);
    void kick(Room& room, PeerUser& member, std::string_view reason = {});
    // Gives up both rights in the room.
    void degrade(Room& room);
    // Asks the room's first owner for the right to talk (at once when the room has none).
    void requestTalk(Room& room, std::string_view password = {});

    // What messaging offers here (sending, the compose window, the messages window). Left empty,
    // a message to a present user goes out directly and an arriving one is only acknowledged.
    struct MessagingHooks {
        std::function<void(Port&, const PeerUser& to, const std::string& subject, const std::string& text,
                           bool wantsReceipt)>
            sendMessage;
        std::function<void(Port&, const PeerUser* to)> openCompose;
        std::function<void(Port&, const PeerUser& from, const std::string& subject, const std::string& text,
                           bool wantsReceipt)>
            messageArrived;
    };
    MessagingHooks messaging;

    // Model changes the application passes on.
    void roomRemoved(Room& room);
    void portRemoved(Port& port);
    void userChanged(PeerUser& user);

    // Packet handlers (installed by install).
    void onRoomCreate(Port& port, const Packet& packet);
    void onRoomJoin(Port& port, const Packet& packet);
    void onRoomText(Port& port, const Packet& packet);
    void onNotice(Port& port, const Packet& packet);
    void onPrivateChat(Port& port, const Packet& packet);
    void onInstantMessage(Port& port, const UserId& sender, std::span<const std::uint8_t> record);
    void onMemberState(Port& port, const Packet& packet);
    void onRoomPolicy(Port& port, const Packet& packet);
    void onKick(Port& port, const Packet& packet);

    // A granted private-chat request: the room key is filled in; the inviter's side of the chat
    // starts here, then the packet goes to the invited user.
    void startPrivateChat(Port& port, Packet& packet);
    void sendRoomPolicy(Port& port, Room& room, std::uint8_t accessMode, std::uint8_t chatMode);

private:
    bool active(const Port& port) const;
    UserId ownId(const Port& port) const;
    bool isMe(const Port& port, const PeerUser& user) const;
    void send(Port& port, Packet& packet);
    // A message about a typed command: in that room, else in a message box.
    void tell(Room* typedIn, std::string_view text);
    void createNamedRoom(Port& port, Room* typedIn, std::string_view name);
    // A member may talk (and act) in the room as this instance sees it.
    static bool mayTalk(const Room& room, const PeerUser& user);
    Packet memberState(const Room& room, const UserId& member, std::uint8_t owner, std::uint8_t talk,
                       std::uint8_t away) const;
    void handOver(Room& room);
    void sendDirectMessage(Port& port, const PeerUser& to, const std::string& subject,
                           const std::string& text, bool wantsReceipt);

    app::AppCore& m_app;
    ChatFeed m_feed;
    // Private chats are never announced, also after their peer has left the port.
    std::set<Serial> m_privateChats;
};

// Installs the room handlers into the application's dispatcher (RoomCreate, RoomJoin, RoomText,
// MemberState, RoomPolicy, PrivateChat, InstantMessage plain and large, Notice, Kick). With the
// request actions given (those of installRequestHandlers), granted private chats open their room
// here and the room rights picker sends its policies.
void installRoomHandlers(app::AppCore& app, permissions::RequestActions* actions = nullptr);

} // namespace veskar::core
