#pragma once

#include "app/app_core.h"
#include "core/port.h"
#include "messaging/messaging.h"
#include "permissions/request_sender.h"
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_world.h"
#include "support/recording_frontend.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace veskar::messaging::testing {

using platform::Ipv4Address;

// The recording front end, with what the messaging windows and boxes tell it.
struct MessagingFrontend : veskar::testing::RecordingFrontend {
    std::vector<std::string> shown; // rooms brought forward
    std::vector<QuestionBox*> questions;
    std::vector<ComposeWindow*> composers;
    std::vector<bool> messagesIcon; // every change of the messages icon
    int messagesToFront = 0;

    void showRoom(core::Room& room) override { shown.push_back(room.name()); }
    void questionOpened(QuestionBox& box) override { questions.push_back(&box); }
    void questionClosed(QuestionBox& box) override { std::erase(questions, &box); }
    void composeOpened(ComposeWindow& window) override { composers.push_back(&window); }
    void composeClosed(ComposeWindow& window) override { std::erase(composers, &window); }
    void showMessagesIcon(bool on) override { messagesIcon.push_back(on); }
    void messagesWindowChanged(MessagesWindow&, bool toFront) override { messagesToFront += toFront ? 1 : 0; }
};

// One simulated instance as the program wires it: AppCore installs every service itself.
struct Instance {
    Instance(sim::SimHost& host, app::Settings settings)
        : host(host),
          core(app::AppCore::Services{host.loop(), host.net(), host.info(), frontend}, std::move(settings))
    {
        core.rooms().feed().playSound = [this](std::string_view name) { sounds.emplace_back(name); };
        messaging().arrivalTime = [] { return std::string("01/02/24 10:00:00"); };
        core.start();
    }

    Messaging& messaging() { return core.messaging(); }
    MessagesWindow& window() { return messaging().messagesWindow(); }
    core::Port& open(int number = 5)
    {
        core.presence().openPort(*core.lan(), number);
        return *port(number);
    }
    void close(int number = 5) { core.presence().closePort(*port(number), false); }
    core::Port* port(int number = 5) const { return core.lan()->findPort(static_cast<std::uint8_t>(number)); }
    core::PeerUser* user(const std::string& nick, int number = 5) const
    {
        return port(number)->findUserByNick(nick);
    }
    std::size_t stored(int number = 5) const
    {
        return port(number) ? port(number)->messages.stored.size() : 0;
    }
    std::string storePath(int number = 5) { return messaging().storePath(static_cast<std::uint8_t>(number)); }
    bool saw(const std::string& text) const
    {
        return std::any_of(frontend.lines.begin(), frontend.lines.end(),
                           [&](const auto& line) { return line.text == text; });
    }
    std::size_t count(const std::string& text) const
    {
        return static_cast<std::size_t>(std::count_if(frontend.lines.begin(), frontend.lines.end(),
                                                      [&](const auto& line) { return line.text == text; }));
    }

    sim::SimHost& host;
    MessagingFrontend frontend;
    app::AppCore core;
    std::vector<std::string> sounds;
};

inline app::Settings server()
{
    app::Settings settings;
    settings.delayedMsgServer = true;
    return settings;
}

struct MessagingFixture : ::testing::Test {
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
    // Long enough for a request to time out.
    void timeOut() { world.advance(permissions::requestTimeoutMs + 1000); }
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
