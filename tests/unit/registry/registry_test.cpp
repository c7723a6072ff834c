/*
 * Exercises a registry emulation kept in plain files: two text hives for the user and machine
 * roots, a desktop entry behind one value of the run key, and a read-only value naming the
 * applications folder. Tests reach values through key handles returned by createKey or openKey,
 * then check results both through the API and in the files on disk. Handles are passed between
 * Registry objects on the same paths, so the files are the shared state. The fixture creates only
 * an empty temporary folder, leaving subfolders to the code under test or to the test itself.
 */
#include "platform/registry.h"

#include <array>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veskar::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view veskarKey = "Software\\Brannock Software\\Veskar";

// A missing file gives an empty string, not an error, so a comparison with the result also fails
// when the file was never written.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every test gets its own folder with both hives, the autostart entry and the programs folder.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's in place, which is why the string must be writable and why
        // it holds the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "veskar-registry-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_paths = {(m_dir / "config/veskar/user.reg").string(), (m_dir / "etc/veskar/machine.reg").string(),
                   (m_dir / "config/autostart/veskar.desktop").string(),
                   (m_dir / "data/applications").string()};
    }
    // remove_all throws when it can't delete something, so a test that takes rights away from a
    // folder must give them back before it ends.
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
    RegistryPaths m_paths;
};

TEST_F(RegistryTest, QueryIntoABufferFollowsTheRegistrysSizeRules)
{
    Registry registry(m_paths);
    const auto key = registry.createKey(RegRoot::CurrentUser, veskarKey);
    ASSERT_TRUE(key);
    ASSERT_EQ(registry.setString(*key, "WebURL", "http://www."), RegResult::Ok);

    // The text has 11 characters and the stored form adds a terminating zero, making 12 bytes. A
    // buffer of 11 is therefore one byte short, and the 0xAA fill would show even a partial write.
    std::array<std::uint8_t, 11> small{};
    small.fill(0xAA);
    const RegQuery tooSmall = registry.queryValue(*key, "weburl", small);
    EXPECT_EQ(tooSmall.result, RegResult::MoreData);
    // The size reported on MoreData is the size needed, so a caller can allocate it and ask again.
    EXPECT_EQ(tooSmall.size, 12u);
    EXPECT_EQ(tooSmall.type, RegType::String);
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](std::uint8_t b) { return b == 0xAA; }));

    std::array<std::uint8_t, 500> big{};
    const RegQuery fits = registry.queryValue(*key, "WEBURL", big);
    EXPECT_EQ(fits.result, RegResult::Ok);
    EXPECT_EQ(fits.size, 12u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(big.data())), "http://www.");

    // queryInfo gives type and size without a buffer, and here the size again counts the
    // terminating zero.
    const RegQuery info = registry.queryInfo(*key, "WebURL");
    EXPECT_EQ(info.result, RegResult::Ok);
    EXPECT_EQ(info.size, 12u);
    EXPECT_EQ(registry.queryValue(*key, "Absent", big).result, RegResult::NotFound);

    ASSERT_EQ(registry.setDword(*key, "LogChat", 1), RegResult::Ok);
    EXPECT_EQ(registry.queryInfo(*key, "LogChat").type, RegType::Dword);
    // Names come back in the order they were set and with their original case. Sorted output would
    // put LogChat first.
    EXPECT_EQ(registry.valueNames(*key), (std::vector<std::string>{"WebURL", "LogChat"}));
    EXPECT_EQ(registry.deleteValue(*key, "logchat"), RegResult::Ok);
    EXPECT_EQ(registry.deleteValue(*key, "LogChat"), RegResult::NotFound);
}

TEST_F(RegistryTest, KeysOpenWithoutRegardToCaseAndReadHandlesCannotWrite)
{
    Registry registry(m_paths);
    // openKey never creates the key: it comes back empty here until createKey has run.
    EXPECT_FALSE(registry.openKey(RegRoot::CurrentUser, veskarKey));
    ASSERT_TRUE(registry.createKey(RegRoot::CurrentUser, veskarKey));
    // Without an access argument the handle is for reading only, and the write below is refused
    // because of the handle, not the file.
    const auto readOnly = registry.openKey(RegRoot::CurrentUser, "SOFTWARE\\brannock software\\veskar");
    ASSERT_TRUE(readOnly);
    EXPECT_EQ(registry.setString(*readOnly, "NickName", "ann"), RegResult::AccessDenied);
    // Lookup ignores case, but the listing returns the name as it was spelled at creation.
    EXPECT_EQ(registry.subKeyNames(*registry.openKey(RegRoot::CurrentUser, "software\\BRANNOCK SOFTWARE")),
              std::vector<std::string>{"Veskar"});
    EXPECT_FALSE(regRootFromHandle(0x80000000));
    EXPECT_EQ(regRootFromHandle(0x80000002), RegRoot::LocalMachine);
    EXPECT_EQ(::access(m_paths.machineHive.c_str(), F_OK), -1) << "the machine hive was not touched";
}

TEST_F(RegistryTest, SubKeyIsDeletedOnlyWhenItHasNoSubKeys)
{
    Registry registry(m_paths);
    // One call creates the missing parents too, which gives the deletions below a chain of nested
    // keys to work up from.
    ASSERT_TRUE(registry.createKey(RegRoot::LocalMachine, "Software\\Brannock Software\\Veskar\\Deep"));
    const auto software = registry.openKey(RegRoot::LocalMachine, "Software", RegAccess::All);
    ASSERT_TRUE(software);
    EXPECT_EQ(registry.deleteSubKey(*software, "Brannock Software"), RegResult::HasSubKeys);
    // The path is relative to the open handle and may span several levels. Only its last key goes,
    // so the chain has to be taken down from the deepest key: first Deep, then Veskar.
    EXPECT_EQ(registry.deleteSubKey(*software, "brannock software\\veskar\\deep"), RegResult::Ok);
    EXPECT_EQ(registry.deleteSubKey(*software, "Brannock Software\\Veskar"), RegResult::Ok);
    EXPECT_EQ(registry.deleteSubKey(*software, "Brannock Software\\Veskar"), RegResult::NotFound);
    // An empty path would mean the handle's own key, and a key can't be deleted through itself.
    EXPECT_EQ(registry.deleteSubKey(*software, ""), RegResult::InvalidArgument);
    EXPECT_TRUE(registry.openKey(RegRoot::LocalMachine, "Software\\Brannock Software"));

    // The user root's desktop-backed keys are not the hive's to remove.
    const auto user = registry.openKey(RegRoot::CurrentUser, "Software\\Microsoft\\Windows", RegAccess::All);
    // This opens although the test created nothing under the user root: the path leading to the
    // run key exists even with no hive file.
    ASSERT_TRUE(user);
    EXPECT_EQ(registry.deleteSubKey(*user, "CurrentVersion"), RegResult::HasSubKeys);
    EXPECT_EQ(registry.deleteSubKey(*user, "CurrentVersion\\Run"), RegResult::AccessDenied);
}

TEST_F(RegistryTest, TwoWritersOnOneHiveKeepEachOthersValues)
{
    Registry first(m_paths);
    Registry second(m_paths);
    const auto a = first.createKey(RegRoot::CurrentUser, veskarKey);
    const auto b = second.createKey(RegRoot::CurrentUser, veskarKey);
    ASSERT_TRUE(a && b);
    // first reads (and keeps) the hive before second changes it behind its back.
    EXPECT_EQ(first.queryInfo(*a, "Email").result, RegResult::NotFound);
    ASSERT_EQ(second.setString(*b, "Email", "b@x"), RegResult::Ok);
    // first still holds a copy from before Email was set. It has to take in the newer file before
    // saving, or writing its old copy back would drop Email.
    ASSERT_EQ(first.setString(*a, "Notes", "from a"), RegResult::Ok);
    EXPECT_EQ(first.queryInfo(*a, "Email").result, RegResult::Ok);
    EXPECT_EQ(second.queryInfo(*b, "Notes").result, RegResult::Ok);

    // Two processes writing at the same time lose nothing either.
    constexpr int writesPerProcess = 40;
    // After the fork each process has its own copies of both objects, so the two sides can only
    // meet through the hive file. The child writes through first and the parent through second.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    Registry& mine = child == 0 ? first : second;
    const auto key = child == 0 ? *a : *b;
    bool allOk = true;
    for (int i = 0; i < writesPerProcess; ++i) {
        // The prefix keeps the names of the two processes apart, so a lost update shows up as a
        // missing name in the final count.
        allOk &=
            mine.setDword(key, (child == 0 ? "child" : "parent") + std::to_string(i), i) == RegResult::Ok;
    }
    // _exit leaves without returning to the test framework. A normal return would run TearDown in
    // the child and delete the folder while the parent is still using it. The exit status carries
    // the child's result back.
    if (child == 0) {
        ::_exit(allOk ? 0 : 1);
    }
    int status = 0;
    // The count below is only meaningful once the child has finished its writes.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(allOk);
    // A new Registry reads the file afresh: Email and Notes plus 2 * 40 numbered values make 82.
    EXPECT_EQ(Registry(m_paths).valueNames(*a).size(), 2u + 2 * writesPerProcess);
}

TEST_F(RegistryTest, BatchWritesItsChangesOnceWhenItEnds)
{
    Registry registry(m_paths);
    const auto key = registry.createKey(RegRoot::CurrentUser, veskarKey);
    ASSERT_TRUE(key);
    ASSERT_EQ(registry.setString(*key, "NickName", "ann"), RegResult::Ok);
    const std::string before = readFile(m_paths.userHive);
    {
        // The batch lasts as long as this object, and the closing brace is what writes the changes
        // out. Inside the scope they are visible only through the Registry it was given.
        const Registry::Batch batch(registry);
        EXPECT_EQ(registry.setString(*key, "NickName", "bob"), RegResult::Ok);
        EXPECT_EQ(registry.setDword(*key, "LogChat", 1), RegResult::Ok);
        // A failed call inside the batch doesn't cancel it: the two changes above still reach the
        // file.
        EXPECT_EQ(registry.deleteValue(*key, "Missing"), RegResult::NotFound);
        EXPECT_EQ(registry.readValue(*key, "NickName")->data.size(), 4u) << "reads see the batch";
        EXPECT_EQ(readFile(m_paths.userHive), before) << "nothing written before the end";
    }
    // A separate object has seen none of the batch in memory, so what it reads must come from the
    // file.
    const Registry fresh(m_paths);
    const auto again = fresh.openKey(RegRoot::CurrentUser, veskarKey);
    ASSERT_TRUE(again);
    EXPECT_EQ(fresh.readValue(*again, "NickName")->data, (std::vector<std::uint8_t>{'b', 'o', 'b', 0}));
    EXPECT_TRUE(fresh.readValue(*again, "LogChat"));
    // The lock is free again: another writer gets on.
    const auto writable = Registry(m_paths).openKey(RegRoot::CurrentUser, veskarKey, RegAccess::All);
    ASSERT_TRUE(writable);
    EXPECT_EQ(Registry(m_paths).setString(*writable, "Notes", "n"), RegResult::Ok);
}

TEST_F(RegistryTest, MachineHiveWithoutRightsFailsQuietly)
{
    // A folder that can never be made, even for root: its parent is a plain file.
    std::ofstream(m_dir / "etc").put('x');
    Registry registry(m_paths);
    // Failure to make the folder shows up as an empty result, not as an exception.
    EXPECT_FALSE(registry.createKey(RegRoot::LocalMachine, veskarKey));
    // Full access is refused already at opening, while the same root opens for reading below and
    // looks like an empty hive.
    EXPECT_FALSE(registry.openKey(RegRoot::LocalMachine, "", RegAccess::All));
    const auto readable = registry.openKey(RegRoot::LocalMachine, "");
    ASSERT_TRUE(readable);
    EXPECT_TRUE(registry.subKeyNames(*readable).empty());
    // A full-access handle taken while the folder was writable meets the loss of rights later.
    std::error_code ignored;
    // With the blocking file gone, the same Registry object can create the folder, so the earlier
    // refusal was not remembered.
    fs::remove(m_dir / "etc", ignored);
    const auto key = registry.createKey(RegRoot::LocalMachine, veskarKey);
    ASSERT_TRUE(key);
    fs::remove_all(m_dir / "etc");
    std::ofstream(m_dir / "etc").put('x');
    // The handle still carries full access, but each write depends on the state of the disk at
    // that moment and must report the failure.
    EXPECT_EQ(registry.setString(*key, "LocalIP", "10.0.0.1"), RegResult::AccessDenied);
}

TEST_F(RegistryTest, ReadOnlyMachineHiveIsReadButNeverWritten)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes anywhere; the plain-file case above covers it";
    }
    const fs::path folder = fs::path(m_paths.machineHive).parent_path();
    fs::create_directories(folder);
    std::ofstream(m_paths.machineHive)
        << "REGEDIT4\n[Software\\Brannock Software\\Veskar]\n\"LocalIP\"=hex:00\n";
    // Without write permission on the folder no file can be created or replaced in it, although
    // the hive file's own mode is unchanged. That alone must be enough for createKey to refuse,
    // even for a key that already exists.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    Registry registry(m_paths);
    EXPECT_TRUE(registry.openKey(RegRoot::LocalMachine, veskarKey));
    EXPECT_FALSE(registry.createKey(RegRoot::LocalMachine, veskarKey));
    EXPECT_FALSE(registry.createKey(RegRoot::LocalMachine, "Software\\Other"));
    // TearDown could not empty the folder without this. The checks above are EXPECTs, so a failing
    // one still gets here.
    fs::permissions(folder, fs::perms::owner_all);
}

TEST_F(RegistryTest, DamagedHiveIsReadAsFarAsItGoesAndKeptBeforeARewrite)
{
    fs::create_directories(fs::path(m_paths.userHive).parent_path());
    // The last line is the damaged one, since zz is not hexadecimal. The value before it must stay
    // readable.
    const std::string damaged =
        "REGEDIT4\n[Software\\Brannock Software\\Veskar]\n\"NickName\"=\"ann\"\n\"x\"=hex:zz\n";
    std::ofstream(m_paths.userHive, std::ios::binary) << damaged;
    Registry registry(m_paths);
    const auto key = registry.openKey(RegRoot::CurrentUser, veskarKey, RegAccess::All);
    ASSERT_TRUE(key);
    EXPECT_EQ(registry.readValue(*key, "NickName")->data.size(), 4u);
    // The first change rewrites the hive without the unreadable line, so the old bytes have to be
    // copied aside first.
    ASSERT_EQ(registry.setString(*key, "Notes", "n"), RegResult::Ok);
    EXPECT_EQ(readFile(m_paths.userHive + ".damaged"), damaged);
    // Parsing the new file skips nothing, which shows that the bad line was not carried over.
    EXPECT_EQ(RegistryHive::parse(readFile(m_paths.userHive)).skippedLines(), 0u);
}

TEST_F(RegistryTest, RunValueIsTheAutostartEntry)
{
    Registry registry(m_paths);
    const auto run = registry.openKey(RegRoot::CurrentUser,
                                      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", RegAccess::All);
    ASSERT_TRUE(run) << "the run key is always there";
    EXPECT_EQ(registry.queryInfo(*run, "Veskar").result, RegResult::NotFound);

    ASSERT_EQ(registry.setString(*run, "Veskar", "/usr/local/bin/veskar /HIDE"), RegResult::Ok);
    const std::string entry = readFile(m_paths.autostartFile);
    // The line breaks on both sides make sure the command fills the whole Exec line.
    EXPECT_NE(entry.find("\nExec=/usr/local/bin/veskar /HIDE\n"), std::string::npos) << entry;
    EXPECT_EQ(registry.valueNames(*run), std::vector<std::string>{"Veskar"});
    std::array<std::uint8_t, 64> buffer{};
    const RegQuery query = registry.queryValue(*run, "veskar", buffer);
    EXPECT_EQ(query.result, RegResult::Ok);
    EXPECT_EQ(query.type, RegType::String);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data())), "/usr/local/bin/veskar /HIDE");

    // Quoting keeps spaces, quotes and field codes as plain parts of the command.
    const std::string odd = R"("/opt/My Apps/v\e" $%f "a b")";
    ASSERT_EQ(registry.setString(*run, "Veskar", odd), RegResult::Ok);
    const auto back = registry.readValue(*run, "Veskar");
    // The stored data ends in a zero byte, which is left out of the comparison.
    EXPECT_EQ(std::string(back->data.begin(), back->data.end() - 1), odd);
    // Two layers of escaping apply. Quoting turns one backslash into two and the desktop file's
    // string rule doubles them to four; likewise $ becomes \$ and then \\$. A percent sign is
    // doubled so that %f isn't taken for a field code.
    EXPECT_NE(readFile(m_paths.autostartFile).find(R"(Exec="/opt/My Apps/v\\\\e" "\\$%%f" "a b")"),
              std::string::npos)
        << readFile(m_paths.autostartFile);
    // A line break in the command would add a second Exec line to the entry, so the value is
    // refused.
    EXPECT_EQ(registry.setString(*run, "Veskar", "/bin/x\nExec=/bin/evil"), RegResult::InvalidArgument);
    EXPECT_EQ(registry.setDword(*run, "Veskar", 1), RegResult::InvalidArgument);

    // Other run values live in the hive as usual.
    ASSERT_EQ(registry.setString(*run, "Other", "x"), RegResult::Ok);
    // Values from the hive are listed first, followed by the one backed by the autostart file.
    EXPECT_EQ(registry.valueNames(*run), (std::vector<std::string>{"Other", "Veskar"}));

    // The value has no copy in the hive: deleting it removes the file, and afterwards it is gone
    // for queries too.
    EXPECT_EQ(registry.deleteValue(*run, "VESKAR"), RegResult::Ok);
    EXPECT_FALSE(fs::exists(m_paths.autostartFile));
    EXPECT_EQ(registry.deleteValue(*run, "Veskar"), RegResult::NotFound);
    EXPECT_EQ(registry.queryInfo(*run, "Veskar").result, RegResult::NotFound);
}

TEST(AutostartExec, WordsSurviveTheExecLine)
{
    // These words hold the characters that need care in an Exec line: spaces, percent signs,
    // quotes, backslashes, backticks and dollars. The empty word must be written as a quoted pair
    // or it would vanish.
    const std::vector<std::vector<std::string>> cases = {
        {"/usr/bin/veskar", "/HIDE"},
        {"/opt/a b/veskar", "50%", "it's", "a\\b", "`x`", "$HOME", "\"q\""},
        {"/x", ""},
    };
    for (const auto& words : cases) {
        const auto back = execToWords(wordsToExec(words));
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, words);
    }
    EXPECT_FALSE(execToWords("\"/bin/unclosed"));
    // A field code such as %U turns into an empty word instead of disappearing, so the words after
    // it keep their positions. %% stands for one percent sign.
    EXPECT_EQ(*execToWords("/bin/app %U --x %%"), (std::vector<std::string>{"/bin/app", "", "--x", "%"}));
}

TEST_F(RegistryTest, ProgramsShellFolderIsTheApplicationsFolder)
{
    Registry registry(m_paths);
    const auto folders = registry.openKey(RegRoot::CurrentUser, std::string(shellFoldersKeyPath));
    ASSERT_TRUE(folders);
    const auto value = registry.readValue(*folders, "programs");
    ASSERT_TRUE(value);
    EXPECT_EQ(std::string(value->data.begin(), value->data.end() - 1), m_paths.programsFolder);
    EXPECT_EQ(value->data.back(), 0);
    // Full access to the key is granted; it is the write to this value that is refused.
    const auto writable =
        registry.openKey(RegRoot::CurrentUser, std::string(shellFoldersKeyPath), RegAccess::All);
    EXPECT_EQ(registry.setString(*writable, "Programs", "/tmp"), RegResult::AccessDenied);
    // The key exists under the user root only.
    EXPECT_FALSE(registry.openKey(RegRoot::LocalMachine, std::string(shellFoldersKeyPath)));
}

} // namespace
} // namespace veskar::platform
