#pragma once

#include "chat/peer_chat_budget.h"
#include "core/chat_feed.h"
#include "core/packet.h"
#include "core/room.h"
#include "core/serial.h"
#include "core/user_id.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace veskar::permissions {
class RequestSender;
struct RequestActions;
} // namespace veskar::permissions

namespace veskar::core {
class ChatViews;
class Dispatcher;
class ModelListener;
class Port;
class Presence;
struct OwnIdentity;
struct PeerUser;
struct Settings;
} // namespace veskar::core

namespace veskar::chat {

// Rooms of the ports and what happens in them: creating, joining and leaving rooms, chat text and
// action lines, private chats, instant messages and their receipts, away, and the owner's and
// members' rights. The command parser and the windows call the operations; the packet handlers
// are installed with installRoomHandlers.
class Rooms {
public:
    // The create command takes one character less than a room name may have.
    static constexpr std::size_t createNameCharsMax = 14;
    static constexpr std::size_t roomNameCharsMax = 15;
    // core::Room numbers of one creator on one port.
    static constexpr std::size_t roomNumbersCount = 256;
    // Rooms one port keeps at most: many users may each create 256, but a flood of made-up
    // rooms must not grow without end.
    static constexpr std::size_t portRoomsMax = 4096;

    static constexpr std::string_view notConnectedText = "You are not connected!";
    // A private chat whose partner has gone: said when it happens and to every line typed then.
    // Closing the chat is for good; leaving the port is not, and the chat asks them to go on with
    // it when they come back.
    static constexpr std::string_view partnerGoneText =
        "Your partner has left this private chat: nothing you type here reaches them.";
    static constexpr std::string_view partnerAwayText =
        "Your partner has left the port: nothing you type is sent until they are back.";
    static constexpr std::string_view partnerAskedText =
        "Your partner is back and was asked to go on with this chat: nothing you type is sent until "
        "they agree.";
    // After the partner's display name: they came back to the port and are asked to go on.
    static constexpr std::string_view partnerBackText = " is back: asking them to go on with this chat";
    static constexpr std::string_view parameterRequiredText = "Parameter required";
    static constexpr std::string_view unknownUserText = "Unknown user name";
    static constexpr std::string_view permissionDeniedText = "Permission denied";

    // What messaging offers the rooms: sending a message (through the messaging server when it
    // must), the compose window, and what becomes of an arriving message.
    class InstantMessages {
    public:
        virtual ~InstantMessages() = default;
        virtual void sendMessage(core::Port&, const core::PeerUser& to, const std::string& subject,
                                 const std::string& text, bool wantsReceipt) = 0;
        virtual void openCompose(core::Port&, const core::PeerUser* to) = 0;
        virtual void messageArrived(core::Port&, const core::PeerUser& from, const std::string& subject,
                                    const std::string& text, bool wantsReceipt) = 0;
    };
    struct Uses {
        const core::Settings& settings;
        core::OwnIdentity& own;
        core::ModelListener& listener;
        core::ChatViews& view;
        core::ChatFeed& feed;
        core::Presence& presence;
        permissions::RequestSender& requestSender;
        InstantMessages& messages;
    };
    explicit Rooms(Uses uses) : m_uses(uses), m_feed(uses.feed) {}
    Rooms(const Rooms&) = delete;
    Rooms& operator=(const Rooms&) = delete;

    // Puts the packet handlers into the dispatcher (RoomCreate, RoomJoin, RoomText, MemberState,
    // RoomPolicy, PrivateChat, InstantMessage plain and large, Notice, Kick) and fills in what
    // granted private chats and the room rights picker lead to.
    void install(core::Dispatcher& dispatcher, permissions::RequestActions& actions);

    // --- rooms and room chat (typedIn: the room where the command was typed, if any) ---
    // The create command: a name no room of the port has, of at most 14 characters.
    void createRoom(core::Port& port, core::Room* typedIn, std::string_view name);
    // The join command and the create dialog: joins the room of that name, or creates it.
    void joinRoomByName(core::Port& port, core::Room* typedIn, std::string_view name,
                        std::string_view password = {});
    // Opens the room's window and joins it, through its owner when it has one.
    void joinRoom(core::Room& room, std::string_view password = {});
    // Leaves the room (its window closes); a main room closes its port.
    void leaveRoom(core::Room& room, std::string_view reason = {}, bool forced = false);
    // A typed line that is not a command.
    void sayText(core::Room& room, std::string_view text);
    // The "me" command.
    void sayAction(core::Room& room, std::string_view text);

    // --- private chat, messages, away ---
    // The chat command: a private chat with the user of that nick on the room's port.
    void chatWith(core::Room& typedIn, std::string_view nick, std::string_view password = {});
    void openPrivateChat(core::Port& port, core::PeerUser& user, std::string_view password = {});
    // The msg command: sends the text to the user, or opens the compose window.
    void sendInstantMessage(core::Room& typedIn, core::PeerUser& to, std::string_view text);
    void toggleAway();
    static bool isPrivateChat(const core::Room& room) { return room.privateChat; }
    // The private chats other users opened here, within their budget.
    const PeerChatBudget& peerChats() const { return m_peerChats; }

    // --- roles and rights ---
    void makeOwner(core::Room& room, core::PeerUser& member);
    void makeAuditor(core::Room& room, core::PeerUser& member);
    void makeReader(core::Room& room, core::PeerUser& member);
    void kick(core::Room& room, core::PeerUser& member, std::string_view reason = {});
    // Gives up both rights in the room.
    void degrade(core::Room& room);
    // Asks the room's first owner for the right to talk (at once when the room has none).
    void requestTalk(core::Room& room, std::string_view password = {});

    // Model changes the application passes on.
    void roomRemoved(core::Room& room);
    void portRemoved(core::Port& port);
    void userChanged(core::PeerUser& user);
    // Told before a member leaves a room: a private chat left without its partner says so.
    void memberRemoved(core::Room& room, core::PeerUser& user);
    // A user came to a port: a private chat whose partner left the port asks them to go on with it.
    void userAdded(core::PeerUser& user);
    // A private chat's partner is in it (another member than this instance).
    static bool partnerPresent(const core::Room& room, const core::PeerUser* leaving = nullptr);

    // core::Packet handlers (installed by install).
    void onRoomCreate(core::Port& port, const core::Packet& packet);
    void onRoomJoin(core::Port& port, const core::Packet& packet);
    void onRoomText(core::Port& port, const core::Packet& packet);
    void onNotice(core::Port& port, const core::Packet& packet);
    void onPrivateChat(core::Port& port, const core::Packet& packet);
    void onInstantMessage(core::Port& port, const core::UserId& sender, std::span<const std::uint8_t> record);
    void onMemberState(core::Port& port, const core::Packet& packet);
    void onRoomPolicy(core::Port& port, const core::Packet& packet);
    void onKick(core::Port& port, const core::Packet& packet);

    // A granted private-chat request: the room key is filled in; the inviter's side of the chat
    // starts here, then the packet goes to the invited user.
    void startPrivateChat(core::Port& port, core::Packet& packet);
    void sendRoomPolicy(core::Port& port, core::Room& room, std::uint8_t accessMode, std::uint8_t chatMode);

private:
    bool active(const core::Port& port) const;
    core::UserId ownId(const core::Port& port) const;
    bool isMe(const core::Port& port, const core::PeerUser& user) const;
    void send(core::Port& port, core::Packet& packet);
    // A message about a typed command: in that room, else in a message box.
    void tell(core::Room* typedIn, std::string_view text);
    void createNamedRoom(core::Port& port, core::Room* typedIn, std::string_view name);
    // A member may talk (and act) in the room as this instance sees it.
    static bool mayTalk(const core::Room& room, const core::PeerUser& user);
    core::Packet memberState(const core::Room& room, const core::UserId& member, std::uint8_t owner,
                             std::uint8_t talk, std::uint8_t away) const;
    void handOver(core::Room& room);

    // Whether a PrivateChat from the inviter may open a chat here: granted (or all users are
    // allowed) and within the budget of windows that peers open.
    bool admitInvitation(core::Port& port, const core::PeerUser& inviter);
    // A PrivateChat for a chat this instance still has, whose partner left the port and came back:
    // the chat goes on with the partner's new record (both sides keep its key).
    void resumePrivateChat(core::Room& room, core::PeerUser& inviter, core::PeerUser& invited, bool inviting);
    // This instance's RoomJoin for a room that has no owner to ask.
    void sendJoin(core::Room& room);
    // What a line typed into a private chat without its partner is told.
    std::string_view partnerAbsentText(const core::Room& room) const;

    // A private chat's partner who left the port with the chat open, as they were known, so the
    // chat knows them when they come back.
    struct AwayPartner {
        std::string nick;
        std::string computerName;
        bool asked = false; // back, and asked to go on
    };
    const AwayPartner* awayPartner(const core::Room& room, const core::PeerUser& user) const;

    Uses m_uses;
    core::ChatFeed& m_feed;
    PeerChatBudget m_peerChats;
    std::map<core::Serial, AwayPartner> m_awayPartners; // by room
};

} // namespace veskar::chat
