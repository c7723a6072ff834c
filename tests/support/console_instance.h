#pragma once

#include "app/program.h"
#include "console/console_frontend.h"
#include "core/network.h"
#include "core/packet.h"
#include "core/port.h"
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_net_stack.h"
#include "support/recording_frontend.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::testing {

// One instance of the program with the console front end on a simulated host: what it prints is
// kept, what the user types goes through the console as from the terminal.
struct ConsoleInstance {
    ConsoleInstance(sim::SimHost& host, core::Settings settings)
        : frontend([this](std::string_view line) { out.emplace_back(line); }),
          core(app::Program::Platform{.loop = host.loop(),
                                      .net = host.net(),
                                      .host = host.info(),
                                      .sound = player,
                                      .frontend = frontend},
               std::move(settings))
    {
        frontend.attach(core);
        frontend.roomInput = [this](core::Room& room, std::string_view text) {
            return core.commands().handleTypedLine(room, text);
        };
        core.messaging().arrivalTime = [] { return std::string("01/02/24 10:00:00"); };
        core.start();
    }
    void type(const std::string& line) { frontend.handleInput(line); }
    // Sends a packet from this instance's LAN port as it is, bypassing every local check: a peer
    // that speaks the wire as it likes.
    void sendRaw(core::Packet packet, int number = 5)
    {
        core.lan()->findPort(static_cast<std::uint8_t>(number))->link()->send(packet);
    }
    bool printed(const std::string& line) const
    {
        return std::find(out.begin(), out.end(), line) != out.end();
    }
    // Whether a printed line holds the text.
    bool printedPart(const std::string& text) const
    {
        return std::any_of(out.begin(), out.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    // The number of the newest question whose text holds the text.
    std::string questionFor(const std::string& text) const
    {
        for (auto it = out.rbegin(); it != out.rend(); ++it) {
            if (it->starts_with("?") && it->find(text) != std::string::npos) {
                return it->substr(1, it->find(' ') - 1);
            }
        }
        return {};
    }

    std::vector<std::string> out;
    console::ConsoleFrontend frontend;
    RecordingSoundPlayer player;
    app::Program core;
};

} // namespace veskar::testing
