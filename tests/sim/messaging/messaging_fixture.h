/*
 * Wraps a simulated program instance with shortcuts for messaging and lets several of them meet on
 * one port. Tests add instances, call meet() and then act on them; the shortcuts use port 5 unless
 * told otherwise.
 */
#pragma once

#include "app/program.h"
#include "core/port.h"
#include "messaging/messaging.h"
#include "messaging/port_messages.h"
#include "permissions/request_sender.h"
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_world.h"
#include "support/sim_instance.h"
#include "support/world_fixture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace veskar::messaging::testing {

using platform::Ipv4Address;

// One simulated instance as the program wires it, started, with a fixed arrival time.
struct Instance : veskar::testing::SimInstance {
    explicit Instance(sim::SimHost& host, core::Settings settings = {})
        : SimInstance(host, std::move(settings))
    {
        // Set before start(), so that no message handled by the running program carries the real
        // time.
        messaging().arrivalTime = [] { return std::string("01/02/24 10:00:00"); };
        start();
    }

    Messaging& messaging() { return core.messaging(); }
    MessagesModel& window() { return messaging().messagesWindow(); }
    core::Port& open(int number = 5) { return SimInstance::open(number); }
    // The port must be open, as it is dereferenced. It may also stay open for a while after the
    // call when a server still has messages to hand over.
    void close(int number = 5) { core.presence().closePort(*port(number), false); }
    core::Port* port(int number = 5) const { return SimInstance::port(number); }
    std::size_t stored(int number = 5) const
    {
        // A closed port counts as holding nothing, so tests may ask after closing.
        return port(number) ? messaging::portMessages(*port(number)).stored.size() : 0;
    }
    std::string storePath(int number = 5) { return messaging().storePath(static_cast<std::uint8_t>(number)); }

    std::vector<std::string>& sounds = player.sounds;
};

inline core::Settings server()
{
    core::Settings settings;
    settings.delayedMsgServer = true;
    return settings;
}

struct MessagingFixture : veskar::testing::WorldFixture<Instance> {
    // Every instance given opens port 5 and they meet (the LAN's port 255 waits out its admission).
    void meet(std::initializer_list<Instance*> who)
    {
        for (Instance* instance : who) {
            instance->open(5);
        }
        timeOut();
    }
};

} // namespace veskar::messaging::testing
