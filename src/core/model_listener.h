#pragma once

#include <string_view>

namespace veskar::core {

class Network;
class Port;
class Room;
struct PeerUser;

// What the model tells the world about its changes: the trees and chat windows follow it, and
// the chat feed turns lines about users into time-stamped chat lines. Every call is made after the
// change (removals: just before the object goes away, while it can still be read).
class ModelListener {
public:
    virtual ~ModelListener() = default;
    virtual void networkAdded(Network&) {}
    virtual void networkRemoved(Network&) {}
    // A network's name changed (an Ovix server's welcome names it).
    virtual void networkChanged(Network&) {}
    virtual void portAdded(Port&) {}
    virtual void portRemoved(Port&) {}
    virtual void userAdded(PeerUser&) {}
    virtual void userChanged(PeerUser&) {}
    virtual void userRemoved(PeerUser&) {}
    virtual void roomAdded(Room&) {}
    virtual void roomChanged(Room&) {}
    virtual void roomRemoved(Room&) {}
    virtual void memberAdded(Room&, PeerUser&) {}
    virtual void memberChanged(Room&, PeerUser&) {}
    virtual void memberRemoved(Room&, PeerUser&) {}
    // A line about a user in a room ("Ann joins chat room", "Ann is known as Ann (PC1)").
    virtual void userLine(Room&, const PeerUser*, std::string_view) {}
};

} // namespace veskar::core
