/*
 * Runs the whole uninstaller against a temporary folder, from command line to final message. Each
 * test lays out files and registry keys, writes a removal script and calls runTidyout(), which
 * reads the script, asks the question, opens the dialog and carries out the steps. A recording
 * frontend plays the user and keeps what it was shown; the last test uses the terminal frontend on
 * string streams instead. Checks then compare the run's end, the step states and what is left on
 * disk and in the registry. The folder has to be in place, and the environment pointed at it,
 * before the registry is created.
 */
#include "platform/registry.h"
#include "uninstaller/removal_script.h"
#include "uninstaller/terminal_frontend.h"
#include "uninstaller/tidyout_app.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace veskar::tidyout {
namespace {

namespace fs = std::filesystem;
using platform::RegRoot;

// Root keys as a script stores them; the tests look at their effect through RegRoot::CurrentUser
// and RegRoot::LocalMachine.
constexpr std::uint32_t userRoot = 0x80000001;
constexpr std::uint32_t machineRoot = 0x80000002;

// Plays the user: answers the question, presses a button in the dialog, and notes what was shown.
class RecordingFrontend final : public Frontend {
public:
    // The text is copied because a view may not outlive the call. Messages and icons grow
    // together, so equal indexes belong to the same message.
    void showMessage(std::string_view text, MessageIcon icon) override
    {
        messages.emplace_back(text);
        icons.push_back(icon);
    }
    bool askYesNo(std::string_view text) override
    {
        questions.emplace_back(text);
        return answerYes;
    }
    // Stands in for a dialog's event loop: it makes one choice and returns the outcome. The
    // outcome is read after cancel() or uninstall(), since it is an optional that has to be filled
    // before it is dereferenced.
    DialogOutcome runDialog(UninstallDialog& dialog) override
    {
        title = dialog.titleLine();
        if (!pressUninstall) {
            dialog.cancel();
            return *dialog.outcome();
        }
        // The callback is run repeatedly while the steps proceed. It checks that the buttons stay
        // disabled throughout and notes the bold label, with -1 for none.
        dialog.uninstall([&] {
            EXPECT_FALSE(dialog.buttonsEnabled());
            bold.push_back(dialog.boldStep() ? static_cast<int>(*dialog.boldStep()) : -1);
        });
        // The outcome must survive this call: the tests still expect RunEnd::Uninstalled
        // afterwards.
        dialog.cancel(); // too late: the steps have run
        for (std::size_t step = 0; step < stepCount; ++step) {
            states.push_back(dialog.stepState(step));
        }
        return *dialog.outcome();
    }

    // The user's two choices, set by a test before it starts a run. By default the user agrees to
    // everything.
    bool answerYes = true;
    bool pressUninstall = true;
    // These lists are not cleared between runs, so a test with several runs sees them one after
    // another or clears them itself. The title is overwritten by each dialog and stays empty if
    // none was opened.
    std::vector<std::string> messages;
    std::vector<MessageIcon> icons;
    std::vector<std::string> questions;
    std::string title;
    std::vector<int> bold;
    std::vector<StepState> states;
};

class TidyoutTest : public ::testing::Test {
protected:
    // mkdtemp() replaces the XXXXXX inside the string it is given, so the pattern has to be a
    // writable string, and it holds the real folder name afterwards.
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tidyout-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // The hives through their environment variables, as the real program finds them.
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv(platform::machineHiveEnvVar, (root / "etc/machine.reg").c_str(), 1);
        // Created after the variables are set, so that it works on the hives in the temporary
        // folder and not on the user's own.
        registry = std::make_unique<platform::Registry>();
        fs::create_directories(root / "app");
    }
    // The hives, the script and the test files all live below root, so this one call clears them
    // away.
    void TearDown() override { fs::remove_all(root); }

    // Creates missing parent folders as well. The stream is a temporary that closes at the end of
    // its statement, so the file is complete on return.
    fs::path touch(const fs::path& path)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path).put('x');
        return path;
    }

    // Uses one fixed file name, so a second call replaces the first script; a test with two
    // scripts has to run the first before it writes the second.
    std::string writeScript(const std::vector<ScriptEntry>& entries)
    {
        const fs::path path = root / "uninstall.vsr";
        const auto data = writeRemovalScript(entries);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        return path.string();
    }

    // The dash before the path has to be the first on the line. The temporary folder's name has
    // one too, but it comes later and stays part of the path. Pauses are recorded instead of slept
    // through, which keeps the tests fast.
    RunEnd run(const std::string& scriptPath)
    {
        return runTidyout("/usr/bin/tidyout -" + scriptPath, frontend, *registry,
                          [this](std::uint32_t ms) { pauses.push_back(ms); });
    }

    fs::path root;
    std::unique_ptr<platform::Registry> registry;
    RecordingFrontend frontend;
    std::vector<std::uint32_t> pauses;
};

TEST_F(TidyoutTest, CommandLineWithoutAScriptEndsWithItsMessage)
{
    EXPECT_EQ(runTidyout("/usr/bin/tidyout", frontend, *registry, {}), RunEnd::InvalidUse);
    EXPECT_EQ(frontend.messages, std::vector<std::string>{std::string(invalidUseText)});

    // A "-" in the program's own folder takes the rest of the line, which names no file.
    const std::string script = writeScript({});
    // The frontend still holds the message of the first run; without clearing, the comparison with
    // a single message would fail.
    frontend.messages.clear();
    frontend.icons.clear();
    // The script does exist, but the path taken from this line starts at "apps/tidyout -".
    EXPECT_EQ(runTidyout("/opt/my-apps/tidyout -" + script, frontend, *registry, {}), RunEnd::FileError);
    EXPECT_EQ(frontend.messages, std::vector<std::string>{std::string(fileErrorText)});
    EXPECT_EQ(frontend.icons, std::vector<MessageIcon>{MessageIcon::Error});
    // An unreadable script has to end the run before the user is asked anything.
    EXPECT_TRUE(frontend.questions.empty());

    // A folder is not a script; neither is a script whose end byte is missing.
    EXPECT_EQ(run(root.string()), RunEnd::FileError);
    // The count of 3 leaves out the literal's own closing zero, so the file is a kind byte
    // followed by a text that never ends.
    std::ofstream(root / "cut.vsr", std::ios::binary).write("\x01/a", 3);
    EXPECT_EQ(run((root / "cut.vsr").string()), RunEnd::FileError);
    EXPECT_TRUE(frontend.questions.empty());
}

TEST_F(TidyoutTest, EmptyScriptNamesNoAppAndEveryStepSucceeds)
{
    // With no entries there is nothing a step could fail on, yet the question, the dialog and all
    // steps still take place.
    EXPECT_EQ(run(writeScript({})), RunEnd::Uninstalled);
    EXPECT_EQ(frontend.questions, std::vector<std::string>{std::string(questionText)});
    EXPECT_EQ(frontend.title, "UNKNOWN APP Uninstaller");
    EXPECT_EQ(frontend.states, std::vector<StepState>(stepCount, StepState::Succeeded));
    EXPECT_EQ(frontend.messages, std::vector<std::string>{"Application successfully uninstalled."});
    EXPECT_EQ(frontend.icons, std::vector<MessageIcon>{MessageIcon::Warning});
    // Each label turns bold as its step starts and stays so until the next; none at the end.
    EXPECT_EQ(frontend.bold, (std::vector<int>{0, 0, 1, 1, 2, 2, 3, 3, -1}));
    // Five pauses for four steps, one more than there are steps.
    EXPECT_EQ(pauses, std::vector<std::uint32_t>(5, stepPauseMs));
}

TEST_F(TidyoutTest, RefusingOrCancellingRemovesNothing)
{
    const fs::path file = touch(root / "app/VESKAR.EXE");
    const std::string script = writeScript({{EntryKind::ProgramFile, 0, file.string(), ""}});
    frontend.answerYes = false;
    EXPECT_EQ(run(script), RunEnd::Cancelled);
    // Checked between the two runs, because the second one does open the dialog and sets the
    // title.
    EXPECT_TRUE(frontend.title.empty()) << "no dialog after No";
    frontend.answerYes = true;
    frontend.pressUninstall = false;
    EXPECT_EQ(run(script), RunEnd::Cancelled);
    EXPECT_EQ(frontend.messages, (std::vector<std::string>{"Operation cancelled.", "Operation cancelled."}));
    EXPECT_TRUE(fs::exists(file));
    // No pause was asked for, so no step had begun in either run.
    EXPECT_TRUE(pauses.empty());
}

TEST_F(TidyoutTest, RemovesFilesHelpIndexesGroupsFoldersAndRegistryEntries)
{
    const fs::path exe = touch(root / "app/VESKAR.EXE");
    const fs::path help = touch(root / "app/VESKAR.HLP");
    // The script below does not name the .GID and .FTS files; they have to go along with the
    // VESKAR.HLP they sit beside.
    touch(root / "app/VESKAR.GID");
    touch(root / "app/VESKAR.FTS");
    // Where the script's group "Brannock\Veskar" lies: below applications in the data folder, with
    // the backslash as folder separator.
    const fs::path group = root / "data/applications/Brannock/Veskar";
    touch(group / "veskar.desktop");
    touch(group / "help.desktop");
    fs::create_directories(root / "app/empty");

    auto user = registry->createKey(RegRoot::CurrentUser, "Software\\Brannock Software\\Veskar");
    ASSERT_TRUE(user);
    ASSERT_EQ(registry->setString(*user, "NickName", "ann"), platform::RegResult::Ok);
    // This local hides the fixture's run(), which is why the call further down is written
    // this->run(script).
    auto run = registry->openKey(RegRoot::CurrentUser, platform::runKeyPath, platform::RegAccess::All);
    // Counterpart of this value on disk is config/autostart/veskar.desktop, which the list of
    // removed paths below includes.
    ASSERT_EQ(registry->setString(*run, "Veskar", exe.string() + " /HIDE"), platform::RegResult::Ok);
    // Also brings the parent "Software\Brannock Software" into being. The script lists the deeper
    // key first, because a key that still has a sub-key is refused.
    ASSERT_TRUE(registry->createKey(RegRoot::LocalMachine, "Software\\Brannock Software\\Veskar"));

    // The application's name comes after the files and is found all the same.
    const std::string script = writeScript({
        {EntryKind::ProgramFile, 0, exe.string(), ""},
        {EntryKind::ProgramFile, 0, help.string(), ""},
        {EntryKind::AppName, 0, "Veskar", ""},
        {EntryKind::ProgramGroup, 0, "Brannock\\Veskar", ""},
        {EntryKind::Folder, 0, (root / "app/empty").string() + "\\", ""},
        {EntryKind::RegistryValue, userRoot, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Veskar"},
        {EntryKind::RegistryValue, userRoot, "Software\\Brannock Software\\Veskar", "NickName"},
        {EntryKind::RegistryKey, userRoot, "Software\\Brannock Software\\Veskar", ""},
        {EntryKind::RegistryKey, machineRoot, "Software\\Brannock Software\\Veskar", ""},
        {EntryKind::RegistryKey, machineRoot, "Software\\Brannock Software", ""},
    });
    EXPECT_EQ(this->run(script), RunEnd::Uninstalled);
    EXPECT_EQ(frontend.title, "Veskar uninstaller");
    EXPECT_EQ(frontend.states, std::vector<StepState>(stepCount, StepState::Succeeded));
    for (const char* gone :
         {"app/VESKAR.EXE", "app/VESKAR.HLP", "app/VESKAR.GID", "app/VESKAR.FTS", "app/empty",
          "data/applications/Brannock/Veskar", "config/autostart/veskar.desktop"}) {
        EXPECT_FALSE(fs::exists(root / gone)) << gone;
    }
    // Just the last folder of a group path is removed; the parent stays even though it is now
    // empty.
    EXPECT_TRUE(fs::exists(root / "data/applications/Brannock"));
    EXPECT_FALSE(registry->openKey(RegRoot::CurrentUser, "Software\\Brannock Software\\Veskar"));
    EXPECT_FALSE(registry->openKey(RegRoot::LocalMachine, "Software\\Brannock Software"));
    EXPECT_TRUE(fs::exists(script)) << "the script itself is never touched";
}

TEST_F(TidyoutTest, FailedStepsAreMarkedAndTheLaterStepsStillRun)
{
    const fs::path kept = root / "data/applications/Group";
    // A dot file beside the group's entry; it keeps the folder from becoming empty.
    touch(kept / ".directory");
    touch(kept / "entry.desktop");
    fs::create_directories(root / "app/empty");
    ASSERT_TRUE(registry->createKey(RegRoot::LocalMachine, "Software\\Brannock Software\\Veskar\\Deep"));

    // The parent key is listed before the deeper one on purpose: at its turn it still has a
    // sub-key and is refused, and it is not tried again after "Deep" is gone.
    const std::string script = writeScript({
        {EntryKind::ProgramFile, 0, (root / "app/MISSING.EXE").string(), ""},
        {EntryKind::ProgramGroup, 0, "Group", ""},
        {EntryKind::ProgramGroup, 0, "..\\..", ""},
        {EntryKind::Folder, 0, (root / "app/empty").string(), ""},
        {EntryKind::RegistryKey, machineRoot, "Software\\Brannock Software", ""},
        {EntryKind::RegistryKey, machineRoot, "Software\\Brannock Software\\Veskar\\Deep", ""},
    });
    // A failed step changes neither the run's end nor the final message; the step states alone
    // show it. The states come in the order files, groups, folders, registry.
    EXPECT_EQ(run(script), RunEnd::Uninstalled);
    EXPECT_EQ(frontend.states, (std::vector<StepState>{StepState::Failed, StepState::Failed,
                                                       StepState::Succeeded, StepState::Failed}));
    EXPECT_EQ(frontend.messages, std::vector<std::string>{"Application successfully uninstalled."});
    // The group keeps its dot entry, so the folder stays; the others went.
    EXPECT_TRUE(fs::exists(kept / ".directory"));
    // A failing step is not rolled back: what it could remove stays removed.
    EXPECT_FALSE(fs::exists(kept / "entry.desktop"));
    EXPECT_FALSE(fs::exists(root / "app/empty"));
    // The key with a sub-key was refused; the deeper key listed after it went.
    EXPECT_TRUE(registry->openKey(RegRoot::LocalMachine, "Software\\Brannock Software\\Veskar"));
    EXPECT_FALSE(registry->openKey(RegRoot::LocalMachine, "Software\\Brannock Software\\Veskar\\Deep"));
}

TEST_F(TidyoutTest, GroupStepNeverLeavesTheProgramsFolderOrFollowsALink)
{
    // Lies in the test's root but not below data/applications, the one place where the group step
    // may delete.
    const fs::path outside = root / "outside";
    touch(outside / "precious");
    fs::create_directories(root / "data/applications");
    fs::create_directory_symlink(outside, root / "data/applications/Linked");
    EXPECT_EQ(run(writeScript({{EntryKind::ProgramGroup, 0, "Linked", ""}})), RunEnd::Uninstalled);
    // Taken from data/applications, "..\..\outside" leads to the same folder as the link, this
    // time by path.
    EXPECT_EQ(run(writeScript({{EntryKind::ProgramGroup, 0, "..\\..\\outside", ""}})), RunEnd::Uninstalled);
    // The states of both runs are in the list; index 1 is the group step of the first run, the one
    // with the link.
    EXPECT_EQ(frontend.states[1], StepState::Failed);
    EXPECT_TRUE(fs::exists(outside / "precious"));
}

TEST_F(TidyoutTest, TerminalAsksReadsTheAnswerAndPrintsEachStep)
{
    const std::string script = writeScript({{EntryKind::AppName, 0, "Veskar", ""}});
    // Stands for the keyboard: one line with the answer to the question.
    std::istringstream yes("yes\n");
    std::ostringstream out;
    TerminalFrontend terminal(yes, out);
    // The empty pause function is accepted, and the run goes through its steps without waiting.
    EXPECT_EQ(runTidyout("/usr/bin/tidyout -" + script, terminal, *registry, {}), RunEnd::Uninstalled);
    const std::string text = out.str();
    EXPECT_NE(text.find("Do you wish continue? [y/N]"), std::string::npos);
    EXPECT_NE(text.find("Brannock software uninstaller - Veskar uninstaller"), std::string::npos);
    for (const std::string_view label : stepLabels) {
        EXPECT_NE(text.find("  " + std::string(label) + ": done\n"), std::string::npos) << label;
    }
    EXPECT_NE(text.find("Application successfully uninstalled."), std::string::npos);

    // No answer at all (input closed) cancels.
    std::istringstream none;
    std::ostringstream out2;
    TerminalFrontend silent(none, out2);
    // The script file survived the first run, so it can be used again. Reading from the empty
    // stream fails at once, which has to count as No.
    EXPECT_EQ(runTidyout("/usr/bin/tidyout -" + script, silent, *registry, {}), RunEnd::Cancelled);
    EXPECT_NE(out2.str().find("Operation cancelled."), std::string::npos);
}

} // namespace
} // namespace veskar::tidyout
