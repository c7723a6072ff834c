#pragma once

#include "app/app_core.h"
#include "core/packet.h"
#include "core/packet_body.h"
#include "core/rooms.h"
#include "permissions/requests.h"
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_world.h"
#include "support/recording_frontend.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace veskar::core::testing {

using platform::Ipv4Address;

// The recording front end, with windows that can be put in front and closed.
struct RoomsFrontend : veskar::testing::RecordingFrontend {
    std::set<std::string> inFront; // names of the rooms whose window is the foreground window
    std::vector<std::string> closed;
    std::vector<std::string> shown;

    bool isInForeground(const Room& room) const override { return inFront.contains(room.name()); }
    void closeRoom(Room& room) override { closed.push_back(room.name()); }
    void showRoom(Room& room) override { shown.push_back(room.name()); }
};

// One simulated instance with presence, requests and rooms in place; sounds and log lines are
// written down.
struct Instance {
    Instance(sim::SimHost& host, app::Settings settings)
        : host(host),
          core(app::AppCore::Services{host.loop(), host.net(), host.info(), frontend}, std::move(settings)),
          requests(permissions::installRequestHandlers(core))
    {
        installRoomHandlers(core, &requests.actions);
        rooms().feed().playSound = [this](std::string_view name) { sounds.emplace_back(name); };
        rooms().feed().logLine = [this](const std::string& chat, const std::string& text) {
            log.push_back(chat + ": " + text);
        };
        core.start();
    }

    Rooms& rooms() { return core.rooms(); }
    Port& open(int number)
    {
        core.presence().openPort(*core.lan(), number);
        return *port(number);
    }
    Port* port(int number) const { return core.lan()->findPort(static_cast<std::uint8_t>(number)); }
    Room* room(const std::string& name, int number = 5) const
    {
        return port(number) ? port(number)->findRoomByName(name) : nullptr;
    }
    PeerUser* user(const std::string& nick, int number = 5) const
    {
        return port(number)->findUserByNick(nick);
    }
    UserId id(int number = 5) const
    {
        const PortLink& link = *port(number)->link();
        return UserId{link.ownAddress(), link.ownSlot()};
    }
    // Sends a packet from this instance's port as it is, bypassing every local check.
    void sendRaw(Packet packet, int number = 5) { port(number)->link()->send(packet); }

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
        return std::any_of(log.begin(), log.end(), [&](const std::string& entry) { return entry == line; });
    }

    sim::SimHost& host;
    RoomsFrontend frontend;
    app::AppCore core;
    permissions::Requests& requests;
    std::vector<std::string> sounds;
    std::vector<std::string> log;
};

struct RoomFixture : ::testing::Test {
    sim::SimWorld world{sim::SimWorld::seedFromEnvironment()};
    sim::SegmentId lan = world.addSegment(Ipv4Address::fromOctets(10, 0, 0, 0), 24);
    std::vector<std::unique_ptr<Instance>> instances;
    ::testing::ScopedTrace seedTrace{
        __FILE__, __LINE__, std::string(sim::SimWorld::seedVariable) + "=" + std::to_string(world.seed())};

    Instance& add(const std::string& login, std::uint8_t lastOctet, app::Settings settings = {})
    {
        sim::SimHost& host = world.addHost(
            {"PC" + std::to_string(lastOctet), login, {Ipv4Address::fromOctets(10, 0, 0, lastOctet)}});
        instances.push_back(std::make_unique<Instance>(host, std::move(settings)));
        return *instances.back();
    }
    // Long enough for any exchange on the segment, short of every request time-out.
    void exchange() { world.advance(1000); }

    // Long enough for a port to open: the LAN's port 255 waits out its admission request.
    void portsOpen() { world.advance(permissions::requestTimeoutMs + 1000); }

    // Every instance opens port 5 (nobody owns it), and they all meet.
    void meetOnPort5()
    {
        for (auto& instance : instances) {
            instance->open(5);
        }
        portsOpen();
    }
    // The first instance creates a room, every other one joins it.
    Room& roomForAll(const std::string& name)
    {
        Instance& creator = *instances.front();
        creator.rooms().joinRoomByName(*creator.port(5), &creator.port(5)->mainRoom(), name);
        exchange();
        for (std::size_t i = 1; i < instances.size(); ++i) {
            Instance& other = *instances[i];
            other.rooms().joinRoom(*other.room(name));
            exchange();
        }
        return *creator.room(name);
    }
};

} // namespace veskar::core::testing
