#pragma once

#include "permissions/requests.h"
#include "support/desktop_instance.h"
#include "support/world_fixture.h"

#include <memory>

namespace veskar::testing {

// Ann on the desktop and Bob, simulated, beside her on one LAN, both started: the pair most desktop
// stories are told with.
struct AnnAndBobOnTheDesktop : WorldFixture<> {
    sim::SimHost& annHost = addHost("ann", 1);
    sim::SimHost& bobHost = addHost("bob", 2);
    std::unique_ptr<DesktopInstance> ann = std::make_unique<DesktopInstance>(annHost, named("Ann"));
    SimInstance bob{bobHost, named("Bob")};

    AnnAndBobOnTheDesktop()
    {
        ann->window.resize(760, 520);
        ann->window.show();
        ann->instance.start();
        bob.start();
    }
    ~AnnAndBobOnTheDesktop() override
    {
        ann.reset();
        DesktopInstance::settle();
    }
    // Past every request's wait, with the desktop's events handled.
    void settleRequests()
    {
        world.advance(permissions::requestTimeoutMs + 1000);
        DesktopInstance::settle();
    }
    ui::MainWindow& window() { return ann->window; }
};

} // namespace veskar::testing
