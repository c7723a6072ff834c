/*
 * Drives the setup sheet against a running program on a simulated LAN. A test opens a
 * SetupSheetModel on ann's program, changes the fields of its pages directly and calls confirm(),
 * which carries them to the program and to the configuration store. The results are read from the
 * live settings in ann->core, from a fresh load through stored(), or from what bob sees over the
 * network. Message boxes collect in ann's recording frontend. The store has to exist before ann,
 * because she starts with the settings loaded from it.
 */
#include "app/config_store.h"
#include "app/program_host.h"
#include "app/setup_sheet_model.h"
#include "core/port.h"
#include "platform/registry.h"
#include "platform/secret_store.h"
#include "sim/sim_world.h"
#include "support/sim_instance.h"
#include "support/world_fixture.h"
#include "unit/config/config_env.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace veskar::app {
namespace {

using platform::Ipv4Address;
using Page = SetupSheetModel::Page;

// Ann's program with her configuration in a private home, and bob on the same LAN.
class SetupSheetTest : public test::ConfigEnv, public veskar::testing::LanWorld<> {
protected:
    struct Instance : veskar::testing::SimInstance {
        Instance(sim::SimHost& host, core::Settings settings) : SimInstance(host, std::move(settings))
        {
            start();
        }
    };

    // The order follows what each step takes: the secret store needs the registry's paths, the
    // config store needs registry, secrets and host, and ann needs the settings that the store
    // loads. Bob gets default settings instead, so nothing in ann's hive reaches him.
    void SetUp() override
    {
        ConfigEnv::SetUp();
        m_host = std::make_unique<test::FakeHost>(home());
        m_registry = std::make_unique<platform::Registry>();
        m_secrets = std::make_unique<platform::SecretStore>(ConfigStore::secretKeyPath(m_registry->paths()));
        m_store = std::make_unique<ConfigStore>(*m_registry, *m_secrets, *m_host);
        ann = std::make_unique<Instance>(addHost("ann", 1), m_store->load());
        bob = std::make_unique<Instance>(addHost("bob", 2), core::Settings{});
    }

    void TearDown() override
    {
        ann.reset();
        bob.reset();
        ConfigEnv::TearDown();
    }

    // The sheet refers to ann's program and the store, and its callback captures the fixture, so
    // ann must not be reset while a sheet is open. The program path matters only to the tests of
    // the log-on entry.
    SetupSheetModel open(Page page, std::string programPath = "/usr/bin/veskar")
    {
        return SetupSheetModel(SetupSheetModel::Uses{.program = ann->core,
                                                     .store = *m_store,
                                                     .programPath = std::move(programPath),
                                                     .colorsChanged = [this] { ++repaints; }},
                               page);
    }

    // What the next start of the program would read.
    core::Settings stored() const { return ConfigStore(*m_registry, *m_secrets, *m_host).load(); }
    // Handed out by reference so that a test can empty the list between two cases.
    std::vector<std::string>& boxes() { return ann->frontend.boxes; }

    void settle()
    {
        world.runUntilIdle(60000);
        world.advance(6000);
        world.runUntilIdle(60000);
    }

    // Declared before the store and so destroyed after it, were it not that TearDown() resets both
    // programs first.
    std::unique_ptr<Instance> ann;
    std::unique_ptr<Instance> bob;
    int repaints = 0;
    std::unique_ptr<test::FakeHost> m_host;
    std::unique_ptr<platform::Registry> m_registry;
    std::unique_ptr<platform::SecretStore> m_secrets;
    std::unique_ptr<ConfigStore> m_store;
};

TEST_F(SetupSheetTest, AnnTriesColoursThenSetsUpSoundLoggingAndHerName)
{
    // A copy, not a reference: it must keep the old values while the program's own settings
    // change.
    const core::Settings original = ann->core.settings();
    {
        // A swatch showed a new colour, then she cancelled: nothing changes, nothing is written.
        SetupSheetModel sheet = open(Page::General);
        // The sheet goes out of scope without confirm(), which is all that cancelling means here.
        sheet.general().colors.local = {1, 2, 3};
    }
    EXPECT_EQ(ann->core.settings(), original);
    // The hive file appears only with a first save, so its absence shows that neither loading nor
    // cancelling wrote anything.
    EXPECT_FALSE(std::filesystem::exists(userHivePath()));

    SetupSheetModel sheet = open(Page::General);
    EXPECT_TRUE(sheet.onlyInBackgroundEnabled());
    sheet.general().colors.system = {10, 20, 30};
    sheet.general().soundOnLine = false; // 1020 stays ticked but greyed
    EXPECT_FALSE(sheet.onlyInBackgroundEnabled());
    EXPECT_TRUE(sheet.general().onlyInBackground);
    // An earlier log is put in place before the OK, so that the last two checks can tell a log
    // begun anew from one that was appended to.
    writeFile(original.logChatFile, "[old] Begin of log file\r\n[old] yesterday\r\n");
    sheet.general().logChat = true; // same file name: the log starts anew at once
    sheet.showPage(Page::UserInfo);
    sheet.user().realName = "Ann Example";
    sheet.advanced().localIp = "10.0.0.9"; // the Advanced page was never shown: not applied
    ASSERT_TRUE(sheet.confirm().applied);

    // The count runs over both sheets: one repaint for the OK, none for the cancelled one.
    EXPECT_EQ(repaints, 1);
    EXPECT_TRUE(boxes().empty());
    const core::Settings next = stored();
    EXPECT_EQ(next.chatColors.system, (core::ColorRef{10, 20, 30}));
    EXPECT_EQ(next.chatColors.local, original.chatColors.local);
    // With the sound switched off the stored value is 2, not 0, so chatBeep cannot be treated as a
    // plain on/off flag.
    EXPECT_EQ(next.chatBeep, 2);
    EXPECT_TRUE(next.logChat);
    EXPECT_EQ(next.realName, "Ann Example");
    EXPECT_EQ(next.localIp, "");
    EXPECT_EQ(ann->core.settings().chatBeep, 2);
    EXPECT_TRUE(readFile(original.logChatFile).ends_with("] Begin of log file\r\n"));
    EXPECT_EQ(readFile(original.logChatFile).find("yesterday"), std::string::npos);
}

TEST_F(SetupSheetTest, ANewNickIsAnnouncedOnEveryOpenPort)
{
    // Two ports, because a rename sent to only one of them would go unnoticed with a single port.
    for (int number : {5, 7}) {
        ann->open(number);
        bob->open(number);
    }
    settle();
    // Bob must know ann under her old name first; otherwise the later check that "ann" is gone
    // would pass without a rename.
    ASSERT_NE(bob->user("ann", 5), nullptr);

    SetupSheetModel sheet = open(Page::UserInfo);
    sheet.user().nick = "annie";
    ASSERT_TRUE(sheet.confirm().applied);
    settle();

    for (int number : {5, 7}) {
        SCOPED_TRACE(number);
        EXPECT_NE(bob->user("annie", number), nullptr);
        EXPECT_EQ(bob->user("ann", number), nullptr);
    }
    EXPECT_EQ(stored().nickName, "annie");
}

TEST_F(SetupSheetTest, TheRestartNoticeComesOncePerOkForWhatActsOnlyAtTheNextStart)
{
    // The rows share one program and one store, so each starts from what the row before it saved.
    // That is why the second address differs from the first, and why check boxes are flipped
    // rather than set to a fixed value.
    const struct {
        const char* what;
        std::function<void(SetupSheetModel::Advanced&)> change;
        std::size_t notices;
    } cases[] = {
        {"the LAN address", [](auto& a) { a.localIp = "10.0.0.9"; }, 1},
        {"the address and two check boxes",
         [](auto& a) {
             a.localIp = "10.0.0.8";
             a.delayedMsgServer = !a.delayedMsgServer;
             a.acceptOvix = !a.acceptOvix;
         },
         1},
        {"one check box", [](auto& a) { a.internetAccess = !a.internetAccess; }, 1},
        {"the downloads folder alone", [this](auto& a) { a.downloadsDirectory = home() + "/In"; }, 0},
        {"nothing", [](auto&) {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The frontend keeps its boxes from case to case, and the expected number is for a single
        // OK.
        boxes().clear();
        SetupSheetModel sheet = open(Page::Advanced);
        c.change(sheet.advanced());
        ASSERT_TRUE(sheet.confirm().applied);
        ASSERT_EQ(boxes().size(), c.notices);
        if (c.notices > 0) {
            EXPECT_EQ(boxes().front(), ProgramHost::nextStartText);
        }
    }
    // The address from the second row has outlived three further OKs that did not touch it, and
    // the folder from the fourth row has outlived the last one.
    EXPECT_EQ(stored().localIp, "10.0.0.8");
    EXPECT_EQ(stored().downloadsDirectory, home() + "/In");
}

TEST_F(SetupSheetTest, SavingPortsActsAtOnceEvenWhenTheSheetIsCancelled)
{
    ann->open(5);
    ann->open(12);
    settle();
    {
        SetupSheetModel sheet = open(Page::General);
        // The message pads port 5 to "05"; the stored list below holds the plain number.
        EXPECT_EQ(sheet.saveOpenPorts(), "Saved for next startup: LAN ports 05, 12.");
    }
    const std::vector<StartupNetwork> saved = m_store->readStartupNetworks();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved.front().isLan());
    EXPECT_EQ(saved.front().ports, (std::vector<std::uint8_t>{5, 12}));
}

// With a settings file that cannot be written, "O&k" still applies what ann chose, and a box says
// that it lasts only until Veskar ends; so does saving the ports.
TEST_F(SetupSheetTest, ASaveThatFailsSaysSo)
{
    std::filesystem::create_directories(userHivePath()); // nothing can replace a folder
    SetupSheetModel sheet = open(Page::UserInfo);
    sheet.user().realName = "Ann Example";
    ASSERT_TRUE(sheet.confirm().applied);
    EXPECT_EQ(ann->core.settings().realName, "Ann Example");
    sheet.saveOpenPorts();
    world.advance(10);
    // The whole list is compared, so number and order count: one box for the OK, then one for the
    // ports.
    EXPECT_EQ(boxes(), (std::vector<std::string>{"Your settings could not be saved to " + userHivePath() +
                                                     "; the changes last until Veskar ends.",
                                                 std::string(ConfigStore::portsNotSavedText)}));
}

// Guests' paths are resolved beneath the root, so only a full path is kept.
TEST_F(SetupSheetTest, TheGuestRootIsAFullPathOrNothing)
{
    // The refused rows must stay in front: they expect no hive file, and the first accepted row
    // creates it. In that row "share/.." cancels out and the trailing slash is dropped, which
    // leaves "/srv/guests".
    const struct {
        std::string typed;
        std::string kept; // "refused": nothing applied, the Advanced page shown
    } cases[] = {
        {"Shared", "refused"},
        {"../srv/guests", "refused"},
        {"~/Shared", "refused"},
        {"/srv/share/../guests/", "/srv/guests"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const core::Settings before = ann->core.settings();
        SetupSheetModel sheet = open(Page::General);
        // A valid change on another page, to show that a refusal holds back the whole sheet and
        // not just the bad field.
        sheet.general().colors.users = {9, 9, 9};
        sheet.showPage(Page::Advanced);
        sheet.advanced().baseDirectory = c.typed;
        // Leaves the Advanced page again, so that finding it shown after a refusal proves that
        // confirm() turned to it.
        sheet.showPage(Page::General);
        const SetupSheetModel::Outcome outcome = sheet.confirm();
        if (c.kept == "refused") {
            EXPECT_FALSE(outcome.applied);
            EXPECT_EQ(sheet.page(), Page::Advanced);
            EXPECT_EQ(outcome.refusal,
                      "Root folder for guests must be a full path, such as /home/ann/Shared, or nothing.");
            EXPECT_EQ(ann->core.settings(), before);
            EXPECT_FALSE(std::filesystem::exists(userHivePath()));
        } else {
            EXPECT_TRUE(outcome.applied);
            EXPECT_EQ(stored().baseDirectory, c.kept);
            EXPECT_EQ(stored().chatColors.users, (core::ColorRef{9, 9, 9}));
        }
    }
}

// The log-on entry runs the program from where it is, as it is spelled, started hidden.
TEST_F(SetupSheetTest, TheLogOnStartRunsTheProgramAsItIsNamed)
{
    const std::string program = "/opt/Veskar Apps/VeskarChat";
    const std::string entry = home() + "/.config/autostart/veskar.desktop";
    {
        SetupSheetModel sheet = open(Page::Advanced, program);
        EXPECT_FALSE(sheet.advanced().startAtLogOn);
        sheet.advanced().startAtLogOn = true;
        ASSERT_TRUE(sheet.confirm().applied);
    }
    // The line breaks on both sides make this a match of the whole line, with the path in quotes
    // because it contains a space.
    EXPECT_NE(readFile(entry).find("\nExec=\"/opt/Veskar Apps/VeskarChat\" /HIDE\n"), std::string::npos)
        << readFile(entry);
    // The box is ticked for the path that the entry names and not for another, so the mere
    // presence of the file does not decide it.
    EXPECT_TRUE(open(Page::Advanced, program).advanced().startAtLogOn);
    EXPECT_FALSE(open(Page::Advanced, "/usr/bin/veskar").advanced().startAtLogOn)
        << "an entry for another program is not ours";
    {
        SetupSheetModel sheet = open(Page::Advanced, program);
        sheet.advanced().startAtLogOn = false;
        ASSERT_TRUE(sheet.confirm().applied);
    }
    EXPECT_FALSE(std::filesystem::exists(entry));
}

} // namespace
} // namespace veskar::app
