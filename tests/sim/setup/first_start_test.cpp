#include "app/config_store.h"
#include "app/program_host.h"
#include "core/network.h"
#include "core/port.h"
#include "platform/net.h"
#include "platform/registry.h"
#include "platform/secret_store.h"
#include "relay/relay_config.h"
#include "support/recording_frontend.h"
#include "support/world_fixture.h"
#include "unit/config/config_env.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veskar::app {
namespace {

using veskar::testing::LanWorld;

// A person's program as it starts from a home folder of its own: settings and start-up ports from
// its hives, as both front ends start it.
struct HomeInstance {
    HomeInstance(sim::SimHost& simHost, const std::string& home) : host(simHost)
    {
        useHome(home);
        program = std::make_unique<ProgramHost>(
            ProgramHost::Platform{
                .loop = host.loop(), .net = host.net(), .host = host.info(), .frontend = frontend},
            nullptr);
        program->start();
    }
    ~HomeInstance()
    {
        if (program) {
            program->program().shutdown();
        }
    }

    // Points the environment at the home, as the login of its user would.
    static void useHome(const std::string& home)
    {
        std::filesystem::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        ::setenv("VESKAR_MACHINE_HIVE", (home + "/machine.reg").c_str(), 1);
    }

    Program& core() { return program->program(); }
    std::vector<int> openLanPorts()
    {
        std::vector<int> numbers;
        for (const auto& port : core().lan()->ports()) {
            numbers.push_back(port->number());
        }
        return numbers;
    }
    std::size_t usersOn(int number)
    {
        core::Port* port = core().lan()->findPort(static_cast<std::uint8_t>(number));
        return port != nullptr ? port->users().size() : 0;
    }

    sim::SimHost& host;
    veskar::testing::RecordingFrontend frontend;
    std::unique_ptr<ProgramHost> program;
};

class FirstStartTest : public test::ConfigEnv, public LanWorld<HomeInstance> {
protected:
    std::string homeOf(const std::string& login) const { return root() + "/" + login; }
    HomeInstance& start(const std::string& login, std::uint8_t octet)
    {
        return add(login, octet, homeOf(login));
    }
    // The LAN ports the next start of the user's program opens.
    std::vector<int> savedLanPorts(const std::string& login, const platform::HostInfo& info) const
    {
        HomeInstance::useHome(homeOf(login));
        platform::Registry registry;
        platform::SecretStore secrets(ConfigStore::secretKeyPath(registry.paths()));
        std::vector<int> numbers;
        for (const StartupNetwork& network : ConfigStore(registry, secrets, info).readStartupNetworks()) {
            numbers.insert(numbers.end(), network.ports.begin(), network.ports.end());
        }
        return numbers;
    }
    void settle()
    {
        exchange();
        timeOut();
    }
};

TEST_F(FirstStartTest, FreshInstancesMeetOnLanPort0WithNothingTyped)
{
    HomeInstance& ann = start("ann", 1);
    HomeInstance& bob = start("bob", 2);
    settle();
    EXPECT_EQ(ann.openLanPorts(), (std::vector<int>{core::ovixPortNumber, 0}));
    EXPECT_EQ(ann.usersOn(0), 2u) << "ann and bob";
    EXPECT_EQ(bob.usersOn(0), 2u);
}

// Ports opened and closed are there again at the next start, and a list saved without any LAN
// port stays so: port 0 comes only with a first start.
TEST_F(FirstStartTest, TheNextStartOpensThePortsLeftOpen)
{
    const struct {
        const char* what;
        std::vector<int> open, close;
        std::vector<int> nextStart;
    } cases[] = {
        {"nothing changed", {}, {}, {0}},
        {"one more opened", {5}, {}, {0, 5}},
        {"port 0 closed, two opened", {7, 9}, {0}, {7, 9}},
        {"every port closed", {}, {0}, {}},
    };
    std::uint8_t octet = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string login = "user" + std::to_string(octet);
        HomeInstance& first = start(login, octet++);
        settle();
        for (int number : c.open) {
            first.core().presence().openPort(*first.core().lan(), number);
        }
        for (int number : c.close) {
            first.core().presence().closePort(
                *first.core().lan()->findPort(static_cast<std::uint8_t>(number)), false);
        }
        settle();
        first.core().shutdown();
        settle();
        first.program.reset();

        EXPECT_EQ(savedLanPorts(login, first.host.info()), c.nextStart);
    }
}

// A new configuration serves nobody from outside: no Ovix server, proxy or LAN access, and no
// listener on the relay's TCP port; values stored on the machine are kept.
TEST_F(FirstStartTest, ANewConfigurationRefusesOvixConnections)
{
    HomeInstance& ann = start("ann", 1);
    const core::Settings& settings = ann.core().settings();
    EXPECT_FALSE(settings.acceptOvix);
    EXPECT_FALSE(settings.acceptOvixProxy);
    EXPECT_FALSE(settings.acceptOvixToLan);

    std::unique_ptr<platform::TcpStream> caller = addHost("eve", 9).net().createTcp();
    std::optional<platform::NetError> outcome;
    caller->setConnectHandler([&](platform::NetError error) { outcome = error; });
    caller->connect({platform::Ipv4Address::fromOctets(10, 0, 0, 1), relay::relayTcpPortDefault});
    world.runUntil([&] { return outcome.has_value(); }, exchangeMs);
    EXPECT_EQ(outcome, platform::NetError::ConnectionRefused);

    // Turned on as the console's :set does it: kept for the next start, which listens.
    EXPECT_TRUE(ann.program->changeSetting("AcceptOvix", "on").ok);
    sim::SimHost& annHost = ann.host;
    ann.program->program().shutdown();
    settle();
    ann.program.reset();
    HomeInstance again(annHost, homeOf("ann"));
    EXPECT_TRUE(again.core().settings().acceptOvix);
    EXPECT_TRUE(again.core().relay().server().listening());

    ConfigEnv::writeFile(homeOf("bob") + "/machine.reg",
                         "REGEDIT4\n\n[Software\\Brannock Software\\Veskar]\n\"AcceptOvix\"=dword:00000001\n"
                         "\"AcceptOvixtoLAN\"=dword:00000001\n");
    HomeInstance& bob = start("bob", 2);
    EXPECT_TRUE(bob.core().settings().acceptOvix);
    EXPECT_TRUE(bob.core().settings().acceptOvixToLan);
    EXPECT_FALSE(bob.core().settings().acceptOvixProxy);
    EXPECT_TRUE(bob.core().relay().server().listening());
}

} // namespace
} // namespace veskar::app
