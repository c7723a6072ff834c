/*
 * Drives the setup sheet of a simulated desktop through its widgets, then compares the running
 * settings with what a newly made store loads. The main fixture builds the registry, secrets and
 * store first, and the desktop starts from the settings that store loads and keeps a pointer to
 * it. The second fixture builds nothing itself, because its test must write a damaged settings
 * file before the program host exists. Widgets are found by accessible name, and whether the sheet
 * is open or gone is checked only after the desktop has settled.
 */
#include "app/config_store.h"
#include "app/program_host.h"
#include "platform/registry.h"
#include "platform/secret_store.h"
#include "support/desktop_instance.h"
#include "support/world_fixture.h"
#include "ui/boxes/message_box_window.h"
#include "ui/desktop/qt_frontend.h"
#include "ui/main/help_window.h"
#include "ui/main/main_window.h"
#include "ui/main/tray_icons.h"
#include "ui/setup/setup_sheet_window.h"
#include "unit/config/config_env.h"
#include "widget_lookup.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

// Ann changes her settings in the setup sheet of her desktop.

namespace veskar::ui {
namespace {

using platform::Ipv4Address;
using testing::countWindows;
using testing::findChild;
using testing::findWindow;
using Page = app::SetupSheetModel::Page;

class SetupSheetWindowTest : public test::ConfigEnv, public ::veskar::testing::LanWorld<> {
protected:
    void SetUp() override
    {
        ConfigEnv::SetUp();
        // The order follows the dependencies: the secret store's key path comes from the
        // registry's paths, the config store is built from all three objects, and the desktop
        // needs both the loaded settings and the store.
        m_host = std::make_unique<test::FakeHost>(home());
        m_registry = std::make_unique<platform::Registry>();
        m_secrets =
            std::make_unique<platform::SecretStore>(app::ConfigStore::secretKeyPath(m_registry->paths()));
        m_store = std::make_unique<app::ConfigStore>(*m_registry, *m_secrets, *m_host);
        ann = std::make_unique<veskar::testing::DesktopInstance>(annHost, m_store->load(), m_store.get());
        ann->window.show();
        ann->instance.start();
    }
    void TearDown() override
    {
        // The desktop goes first, as it was given a raw pointer to the store and runs on the
        // environment that ConfigEnv::TearDown ends.
        ann.reset();
        veskar::testing::DesktopInstance::settle();
        ConfigEnv::TearDown();
    }

    // Takes the same action as the user, so a second call also tests what happens when a sheet is
    // already open. The result is null when no sheet is visible.
    SetupSheetWindow* openSheet()
    {
        ann->window.actions().setup->trigger();
        veskar::testing::DesktopInstance::settle();
        return findWindow<SetupSheetWindow>();
    }
    static void click(QAbstractButton* button)
    {
        // A failed ASSERT leaves only this helper, so the calling test runs on after it.
        ASSERT_NE(button, nullptr);
        // A check box reacts only on its indicator and label, and the middle of a wide one can lie
        // beyond both. Six pixels from the left at half height hits it: (6, 10) for a height of
        // 20.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    // Loads through a second store, so a value changed only in the running program does not pass
    // as saved.
    core::Settings stored() const { return app::ConfigStore(*m_registry, *m_secrets, *m_host).load(); }
    core::Settings& settings() { return ann->instance.core.settings(); }

    sim::SimHost& annHost = addHost("ann", 1);
    std::unique_ptr<test::FakeHost> m_host;
    std::unique_ptr<platform::Registry> m_registry;
    std::unique_ptr<platform::SecretStore> m_secrets;
    std::unique_ptr<app::ConfigStore> m_store;
    std::unique_ptr<veskar::testing::DesktopInstance> ann;
};

TEST_F(SetupSheetWindowTest, AnnTicksTimeInfoOnTheOneSheetAndOkSavesIt)
{
    SetupSheetWindow* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), "Veskar setup");
    EXPECT_TRUE(sheet->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(sheet->tabs()->currentIndex(), static_cast<int>(Page::General));
    // The click below toggles the box, so it turns the option on only if it starts off.
    ASSERT_FALSE(settings().showTimeStamp);

    click(findChild<QCheckBox>(*sheet, "Show time info in chat lines"));
    // The sound switched off greys out "only in background" and keeps its tick.
    auto* background = findChild<QCheckBox>(*sheet, "Only if room is in background");
    ASSERT_NE(background, nullptr);
    click(findChild<QCheckBox>(*sheet, "Generate sound on new chat line:"));
    EXPECT_FALSE(background->isEnabled());
    EXPECT_TRUE(background->isChecked());

    // Asking for the sheet again keeps the open one, on the page she went to.
    sheet->tabs()->setCurrentIndex(static_cast<int>(Page::Advanced));
    // The same pointer and a count of one together show that no second sheet was opened beside the
    // first.
    EXPECT_EQ(openSheet(), sheet);
    EXPECT_EQ(countWindows<SetupSheetWindow>(), 1);
    EXPECT_EQ(sheet->tabs()->currentIndex(), static_cast<int>(Page::Advanced));

    auto* ok = findChild<QPushButton>(*sheet, "Ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->size(), QSize(SetupSheetWindow::buttonWidthPx, SetupSheetWindow::buttonHeightPx));
    click(ok);
    veskar::testing::DesktopInstance::settle();
    EXPECT_EQ(findWindow<SetupSheetWindow>(), nullptr);
    EXPECT_TRUE(settings().showTimeStamp);
    EXPECT_TRUE(stored().showTimeStamp);
    // The sound box switched off with the background box still ticked is stored as 2.
    EXPECT_EQ(stored().chatBeep, 2);
}

TEST_F(SetupSheetWindowTest, ASwatchShowsTheNewColourAtOnceButCancelKeepsTheOld)
{
    // A copy, since settings() returns a reference and comparing that with itself at the end would
    // prove nothing.
    const core::ChatColors before = settings().chatColors;
    SetupSheetWindow* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    auto* swatch = findChild<ColorSwatch>(*sheet, "Local:");
    click(swatch);
    ColorPicker* picker = sheet->picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->size(), QSize(ColorPicker::widthPx, ColorPicker::heightPx));
    auto* red = findChild<QSlider>(*picker, "Red");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->value(), before.local.red);
    red->setValue(7);
    // The swatch follows the slider without any confirmation in the picker.
    EXPECT_EQ(swatch->color().red, 7);

    click(findChild<QPushButton>(*sheet, "Cancel"));
    veskar::testing::DesktopInstance::settle();
    EXPECT_EQ(findWindow<SetupSheetWindow>(), nullptr);
    EXPECT_EQ(settings().chatColors, before);
    // Neither the start nor the cancelled sheet has written a settings file.
    EXPECT_FALSE(std::filesystem::exists(userHivePath()));
}

// Ann's settings file has a line nothing can read: her desktop starts with what could be read, and
// a box names the file and the copy kept of it as it was.
class DamagedSettingsAtStart : public test::ConfigEnv, public ::veskar::testing::LanWorld<> {};

TEST_F(DamagedSettingsAtStart, TheDesktopSaysSoInABox)
{
    // The hex escape \x01 ends at the "g", which is no hex digit; a word starting with a to f
    // would be drawn into it. The line before the broken one is well formed and has to survive.
    writeFile(userHivePath(),
              "REGEDIT4\n\n[Software\\Brannock Software\\Veskar]\n\"NickName\"=\"ann\"\n\x01garbage\n");
    sim::SimHost& host = addHost("ann", 1);
    // Locals are destroyed in reverse order, so the tray and notifier outlive the frontend that
    // uses them, and the window goes before the program host and frontend its callbacks capture by
    // reference.
    TrayIcons tray;
    veskar::testing::RecordingNotifier notifier;
    QtFrontend frontend(tray, notifier);
    app::ProgramHost programHost(
        {.loop = host.loop(), .net = host.net(), .host = host.info(), .frontend = frontend},
        [](const std::string&) {});
    MainWindow window(MainWindow::Uses{
        .program = programHost.program(),
        .network = frontend.networkModel(),
        .tray = tray,
        .helpBook = "/nonexistent/help.html",
        .openInBrowser = {},
        .shutdownProgram =
            [&programHost](std::function<void()> done) { programHost.shutdown(std::move(done)); },
        .storeOf = [&frontend](core::Serial room, bool second) { return frontend.storeOf(room, second); },
        .saveWindowOptions = [](const core::Settings&) {},
        .detachRoom = [&frontend](core::Room& room) { frontend.detachRoom(room); },
        .configStore = &programHost.store(),
        .setTextEncoding =
            [&programHost](core::Network& network, std::string_view name) {
                return programHost.setTextEncoding(network, name);
            },
    });
    // Program and window are attached before the start, so both are in place for what it reports.
    frontend.attach(programHost.program(), window);
    programHost.start();
    window.show();
    veskar::testing::DesktopInstance::settle();

    auto* box = findWindow<MessageBoxWindow>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(
        box->text().toStdString(),
        "The settings file " + userHivePath() +
            " is damaged: 1 line(s) could not be read and were left out; the file as it was is kept as " +
            userHivePath() + ".damaged.");
    EXPECT_EQ(programHost.program().settings().nickName, "ann");
    // The frontend outlives the window and the program host, so it has to let go of them while
    // they still exist.
    frontend.detach();
}

TEST_F(SetupSheetWindowTest, HelpAndF1OpenTheGuideAtThePageShown)
{
    SetupSheetWindow* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    // Looks the window up anew at each call; a missing or hidden one gives an empty URL, which
    // fails the comparison instead of dereferencing null.
    auto shownPlace = [this]() -> QUrl {
        HelpWindow* help = ann->window.helpWindow();
        return help != nullptr && help->isVisible() ? help->page() : QUrl();
    };
    // Only the URL is compared, so the page need not exist on disk.
    QUrl general = QUrl::fromLocalFile(QStringLiteral("/nonexistent/settings.html"));
    general.setFragment(QStringLiteral("general"));
    click(findChild<QPushButton>(*sheet, "Help"));
    veskar::testing::DesktopInstance::settle();
    EXPECT_EQ(shownPlace(), general);

    sheet->tabs()->setCurrentIndex(static_cast<int>(Page::Advanced));
    // The key goes to the tabs and not to the Help button, so this covers the second way to the
    // guide, with the page changed in between.
    QTest::keyClick(sheet->tabs(), Qt::Key_F1);
    veskar::testing::DesktopInstance::settle();
    QUrl advanced = general;
    advanced.setFragment(QStringLiteral("advanced"));
    EXPECT_EQ(shownPlace(), advanced);
}

} // namespace
} // namespace veskar::ui
