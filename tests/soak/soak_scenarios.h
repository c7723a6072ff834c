#pragma once

#include "soak_report.h"

namespace veskar::soak {

// Each scenario builds its own world from the report's seed, runs with faults drawn from it, turns
// the faults off, lets the world settle and records its invariants in the report.

// Three or four instances on one faulty LAN segment: they open a port, chat in a room, one leaves,
// one sends a file of a few hundred KiB to another.
void lanChatAndTransfer(SoakReport& report);

// A messaging server and two users: messages to the absent one are stored, the server leaves (its
// store file) and comes back, then the addressee comes.
void delayedMessages(SoakReport& report);

// An Ovix server and two clients over TCP whose streams arrive in small pieces; one client's
// connection is cut, it is told and joins again.
void ovixRelay(SoakReport& report);

} // namespace veskar::soak
