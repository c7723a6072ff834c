#pragma once

#include "core/room_key.h"
#include "core/serial.h"

#include <cstdint>
#include <string>
#include <vector>

namespace veskar::core {

class Port;
struct PeerUser;

struct RoomMember {
    PeerUser* user = nullptr;
    std::uint8_t owner = 0;
    std::uint8_t talk = 0;
};

// One chat room of a port; the main room (key 0,0,0) is a room too.
class Room {
public:
    static constexpr std::size_t nameCharsMax = 15;

    Room(Port& port, RoomKey key, std::string name);

    Serial serial() const { return m_serial; }
    Port& port() const { return *m_port; }
    const RoomKey& key() const { return m_key; }
    bool isMain() const { return m_key.ownerAddress.isZero(); }

    const std::string& name() const { return m_name; }
    void setName(std::string name);
    // The name with " (n)" while n chat lines are unread.
    std::string displayName() const;

    int unreadCount = 0;
    PeerUser* privatePeer = nullptr; // set for a private chat
    // A private chat is never announced, also after its peer has left the port.
    bool privateChat = false;
    std::uint8_t owned = 0;      // this instance holds the owner right
    std::uint8_t myTalk = 0;     // this instance may send text
    std::uint8_t accessMode = 0; // privacy mode for entering
    std::uint8_t chatMode = 0;   // privacy mode for the right to talk
    bool joined = false;         // this instance is in the room and its window is open

    const std::vector<RoomMember>& members() const { return m_members; }
    RoomMember* findMember(const PeerUser& user);
    const RoomMember* findMember(const PeerUser& user) const;
    // This instance's membership of the room, while it is a member (its record came back).
    const RoomMember* ownMember() const;
    // This instance is a member holding the owner right: the owner's buttons and menus apply.
    bool ownMemberIsOwner() const
    {
        const RoomMember* own = ownMember();
        return own != nullptr && own->owner != 0;
    }
    // The first member with the owner right.
    RoomMember* owner();
    // The first member with the talk right and without the owner right.
    RoomMember* auditor();

private:
    friend class Port; // membership changes go through the port, which keeps the trees in step

    Serial m_serial = nextSerial();
    Port* m_port;
    RoomKey m_key;
    std::string m_name;
    std::vector<RoomMember> m_members;
};

// "name @ network" for a port's main room, "name (port @ network)" for any other room.
std::string roomDescription(const Room& room);

} // namespace veskar::core
