#pragma once

#include "core/fragment_assembler.h"
#include "core/large_packet.h"
#include "core/message_id_counter.h"
#include "core/peer_user.h"
#include "core/port_link.h"
#include "core/room.h"
#include "core/serial.h"
#include "core/user_store.h"
#include "platform/clock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veskar::core {

struct Settings;

class Network;
class ModelListener;
class Port;

// Where a port's traffic goes once it has arrived: the dispatcher installs these.
struct PortHandlers {
    std::function<void(Port&, const Packet&)> packet;
    std::function<void(Port&, const LargePacket&)> largePacket;
    std::function<void(Port&, LinkEvent, std::uint32_t, std::uint32_t)> linkEvent;
};

// State that a room above the model keeps per port (outstanding requests, transfers, stored
// messages). The port only holds it, so the model needs to know nothing of those rooms.
class PortExtension {
public:
    virtual ~PortExtension() = default;
};

enum class PortExtensionKind : std::uint8_t { Permissions, Files, Messages };
constexpr std::size_t portExtensionKinds = 3;

// What this instance offers on a port, sent in its user record.
namespace PortFlag {
constexpr std::uint32_t acceptOvix = 0x01;
constexpr std::uint32_t acceptOvixToLan = 0x02;
constexpr std::uint32_t acceptOvixProxy = 0x04;
constexpr std::uint32_t internetAccess = 0x08;
constexpr std::uint32_t delayedMsgServer = 0x10;
} // namespace PortFlag

// A port's users in the order they came, which is its main room's member list. Each element
// reads like an owning pointer to the user (->, *, get()); the port owns them.
class PortUsers {
public:
    struct User {
        PeerUser* user;
        PeerUser* get() const { return user; }
        PeerUser* operator->() const { return user; }
        PeerUser& operator*() const { return *user; }
    };
    class Iterator {
    public:
        explicit Iterator(std::vector<RoomMember>::const_iterator at) : m_at(at) {}
        User operator*() const { return User{m_at->user}; }
        Iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator==(const Iterator&) const = default;

    private:
        std::vector<RoomMember>::const_iterator m_at;
    };

    explicit PortUsers(const std::vector<RoomMember>& members) : m_members(&members) {}
    Iterator begin() const { return Iterator(m_members->begin()); }
    Iterator end() const { return Iterator(m_members->end()); }
    std::size_t size() const { return m_members->size(); }
    bool empty() const { return m_members->empty(); }

private:
    const std::vector<RoomMember>* m_members;
};

constexpr std::uint8_t ovixPortNumber = 255;
constexpr std::uint8_t portNumberMax = 99;
// Ports from this number on are owned by whoever opens them first.
constexpr std::uint8_t firstOwnedPortNumber = 19;

// One open port of a network: its users, its main room and its other rooms.
class Port final : public PortLinkOwner {
public:
    Port(Network& network, std::uint8_t number, const core::Settings& settings, ModelListener& listener);
    ~Port() override;
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;

    Serial serial() const { return m_serial; }
    Network& network() const { return *m_network; }
    std::uint8_t number() const { return m_number; }
    // Nobody owns the main room of a port below firstOwnedPortNumber: a claim of its owner right,
    // in a user record or a MemberState, is not taken.
    bool mainRoomOwnable() const { return m_number >= firstOwnedPortNumber; }
    std::uint32_t portFlags = 0;
    std::uint8_t roomNumberCounter = 0;
    PeerUser* me = nullptr; // this instance's own record, once its user record came back
    bool isMe(const PeerUser& user) const { return me == &user; }
    // The state a room of the program keeps for this port, created on first use and gone with
    // the port; T derives from PortExtension.
    template <class T> T& extension(PortExtensionKind kind) const
    {
        std::unique_ptr<PortExtension>& slot = m_extensions[static_cast<std::size_t>(kind)];
        if (!slot) {
            slot = std::make_unique<T>();
        }
        return static_cast<T&>(*slot);
    }

    // Attaches the port to its transport (LAN) or relay link (Ovix).
    void attachLink(LanTransports& transports, const platform::Clock& clock, RelayCarrier* relay = nullptr);
    PortLink* link() const { return m_link.get(); }
    // Expires when the port is gone: whoever runs several handlers in a row for the port checks it
    // after each, since a handler may close the port.
    std::weak_ptr<const bool> lifetime() const { return m_lifetime; }
    void detachLink();
    PortHandlers handlers;
    FragmentAssembler& assembler() { return m_assembler; }
    MessageIdCounter& messageIds() { return m_messageIds; }
    // Sends a large packet as fragments under a new message id.
    void sendLarge(LargePacket& packet);

    void linkDeliver(const Packet& packet) override;
    void linkNotify(LinkEvent event, std::uint32_t a, std::uint32_t b) override;

    Room& mainRoom() { return *m_mainRoom; }
    const Room& mainRoom() const { return *m_mainRoom; }
    PortUsers users() const { return PortUsers(m_mainRoom->members()); }
    const std::vector<std::unique_ptr<Room>>& rooms() const { return m_rooms; }

    // Look-ups (linear; a port holds at most a few hundred users).
    PeerUser* findUser(const UserId& id, const Room* within = nullptr) const;
    PeerUser* findUserByNick(std::string_view nick) const;
    // An empty criterion matches any.
    PeerUser* findUserByNickAndComputer(std::string_view nick, std::string_view computer) const;
    Room* findRoom(const RoomKey& key) const;
    Room* findRoomByName(std::string_view name) const;
    Room* findRoomBySerial(Serial serial) const;
    PeerUser* findUserBySerial(Serial serial) const;

    // Creates a room of this port (not the main room); its members come later.
    Room& createRoom(const RoomKey& key, std::string name);

    // Adds a user to the main room, creating its entry from the record. Does nothing and returns
    // the existing user when that id is already known.
    // With own set the record is this instance's: it becomes the port's "me" before it joins.
    PeerUser& addUser(const PeerUser& record, std::uint8_t owner, std::uint8_t talk, bool own = false);
    // Adds a known user to a room with its rights; nothing when already a member.
    void addMember(Room& room, PeerUser& user, std::uint8_t owner, std::uint8_t talk);
    // Removes a user from a room with an optional reason. From the main room: the user leaves
    // every room of the port and is deleted. A room other than the main room that loses its last
    // member is deleted.
    void removeMember(Room& room, PeerUser& user, std::optional<std::string_view> reason = std::nullopt);
    // The user whose leaving the port takes them out of its rooms right now (while those removals
    // are told), so a room can tell leaving the port from leaving the room.
    const PeerUser* leavingPort() const { return m_leavingPort; }
    void setMemberRights(Room& room, PeerUser& user, std::uint8_t owner, std::uint8_t talk);
    void setAway(PeerUser& user, std::uint8_t away);
    // A user's new nick, with the display-name announcements.
    void renameUser(PeerUser& user, std::string_view newNick);
    // Removes a room with all its members (used when this instance leaves a room it alone sees).
    void deleteRoom(Room& room);

    // Closing: every user leaves silently and every room goes; the main room stays until the port
    // is deleted.
    void clear();

private:
    // First, so it goes last: a transfer or a stored message may still read the port's users and
    // rooms while it goes. Messages go before files, files before requests.
    mutable std::array<std::unique_ptr<PortExtension>, portExtensionKinds> m_extensions;

    void recomputeDisplayNames(std::string_view nick, bool announce);
    // Shows the user's nick, or keeps text for it to show instead.
    void showNick(PeerUser& user);
    void showText(PeerUser& user, std::string text);
    void joinRoom(Room& room, PeerUser& user, std::uint8_t owner, std::uint8_t talk, bool listed);
    static void appendMember(Room& room, RoomMember member);
    void eraseUser(PeerUser& user);

    Serial m_serial = nextSerial();
    Network* m_network;
    std::uint8_t m_number;
    ModelListener* m_listener;
    std::unique_ptr<Room> m_mainRoom;
    UserStore m_users; // in the order they came: m_mainRoom's members
    const PeerUser* m_leavingPort = nullptr;
    std::unordered_map<Serial, std::string> m_sharedDisplayNames; // by user, while its nick is shared
    std::vector<std::unique_ptr<Room>> m_rooms;
    std::unique_ptr<PortLink> m_link;
    std::shared_ptr<const bool> m_lifetime = std::make_shared<const bool>(true);
    const platform::Clock* m_clock = nullptr;
    FragmentAssembler m_assembler;
    MessageIdCounter m_messageIds;
};

} // namespace veskar::core
