#include "request_fixture.h"

#include <filesystem>
#include <fstream>

namespace veskar::permissions::testing {
namespace {

namespace fs = std::filesystem;

// Lays out the path, a zero byte, the parameters and another zero byte. "Docs" with "-x" gives 4 +
// 1 + 2 + 1 = 8 bytes; without parameters it gives 6, the last two of them zero.
std::vector<std::uint8_t> pathExtra(const std::string& path, const std::string& parameters = {})
{
    std::vector<std::uint8_t> extra(path.begin(), path.end());
    extra.push_back(0);
    extra.insert(extra.end(), parameters.begin(), parameters.end());
    extra.push_back(0);
    return extra;
}

// ann shares a guest folder and lets bob fetch, run and list without asking.
struct FileRequestFixture : RequestFixture {
    fs::path base;
    // Pointers, because ann's settings need the directory that SetUp creates first.
    Instance* ann = nullptr;
    Instance* bob = nullptr;

    struct Received {
        std::string folder;
        std::string name;
        std::uint32_t size;
        std::uint32_t handle;
    };
    std::vector<Received> received;
    std::vector<std::pair<std::string, std::string>> runs;
    bool runSucceeds = true;

    void SetUp() override
    {
        // mkdtemp writes the chosen name into this array, so it must be writable, and base can be
        // taken from it only after the call.
        char pattern[] = "/tmp/veskar-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        base = pattern;
        fs::create_directories(base / "guests" / "Docs");
        // The five bytes written here are the size the fetch test expects.
        std::ofstream(base / "guests" / "Docs" / "Report.TXT") << "hello";
        std::ofstream(base / "private.txt") << "secret";

        core::Settings sharing;
        sharing.baseDirectory = (base / "guests").string();
        sharing.fileSendPrivacy = code(PrivacyMode::AllowAll);
        sharing.fileExecPrivacy = code(PrivacyMode::AllowAll);
        sharing.fileDirPrivacy = code(PrivacyMode::AllowAll);
        ann = &add("ann", 1, sharing);
        bob = &add("bob", 2);
        ann->requests.actions.sendRequestedFile = [](Port&, core::PeerUser&, const GrantedFile& file) {
            // The handle 77 is given for the spelling on disk alone, so receiving it proves that
            // the requested path was resolved to the real name first.
            return file.name == "Report.TXT" ? 77u : 0u;
        };
        ann->requests.actions.runFile = [this](const std::string& path, const std::string& parameters) {
            runs.emplace_back(path, parameters);
            return runSucceeds;
        };
        bob->requests.actions.receiveGrantedFile = [this](Port&, core::PeerUser&, const std::string& folder,
                                                          const std::string& name, std::uint32_t size,
                                                          std::uint32_t handle) {
            received.push_back({folder, name, size, handle});
        };
        ann->open(30);
        admissionRunsOut();
        bob->open(30);
        exchange();
        ASSERT_TRUE(bob->active(30));
    }
    void TearDown() override { fs::remove_all(base); }

    void ask(std::uint8_t kind, const std::vector<std::uint8_t>& extra, const std::string& password = {})
    {
        send(kind, extra, password);
        exchange();
    }
    // The request alone, answered within the next few milliseconds.
    void send(std::uint8_t kind, const std::vector<std::uint8_t>& extra, const std::string& password)
    {
        // For the kinds used here, 11, 13 and 33, the request kind has the same number as the
        // packet type it asks for.
        Packet inner(static_cast<PacketType>(kind));
        ASSERT_NE(bob->core.requestSender().send(*bob->port(30), inner, ann->id(30), kind, requestTimeoutMs,
                                                 false, password, extra),
                  0u);
    }
};

TEST_F(FileRequestFixture, FetchingFindsTheFileInAnySpellingAndNothingOutsideTheRoot)
{
    ask(11, pathExtra("docs\\report.txt"));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].name, "Report.TXT");
    EXPECT_EQ(received[0].folder, (base / "guests" / "Docs").string());
    EXPECT_EQ(received[0].size, 5u);
    EXPECT_EQ(received[0].handle, 77u);

    const std::pair<const char*, const char*> refused[] = {
        {"..\\private.txt", "private.txt"},
        {"Docs", "Docs"},
        {"Docs\\missing.txt", "missing.txt"},
        {"C:\\private.txt", "private.txt"},
    };
    for (const auto& [path, name] : refused) {
        SCOPED_TRACE(path);
        const std::string noSuchFile = std::string("No such file: ann has no ") + name;
        const std::size_t before = bob->count(noSuchFile);
        ask(11, pathExtra(path));
        EXPECT_EQ(bob->count(noSuchFile), before + 1);
    }
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(FileRequestFixture, RunningInsideTheRootOnlyAndAFailedRunIsNoSuchFile)
{
    ask(13, pathExtra("..\\private.txt", "-x"));
    EXPECT_TRUE(bob->saw("Permission denied: ann does not let you run ..\\private.txt"));
    EXPECT_TRUE(runs.empty());

    ask(13, pathExtra("DOCS\\Report.txt", "--print now"));
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, (base / "guests" / "Docs" / "Report.TXT").string());
    EXPECT_EQ(runs[0].second, "--print now");
    EXPECT_TRUE(bob->saw("Execution completed: ann ran DOCS\\Report.txt"));

    runSucceeds = false;
    ask(13, pathExtra("Docs\\Report.TXT"));
    EXPECT_TRUE(bob->saw("No such file: ann could not run Docs\\Report.TXT"));
}

TEST_F(FileRequestFixture, ABrowsingGrantAdmitsThatUserUntilItLeaves)
{
    std::vector<Packet> listings;
    ann->core.dispatcher().watch([&](Port&, const Packet& packet) {
        if (packet.type() == PacketType::FolderList) {
            listings.push_back(packet);
        }
    });
    ask(33, pathExtra("Docs"));
    // On a grant the requester sends its FolderList, and ann now admits bob's listings.
    EXPECT_EQ(listings.size(), 1u);
    Port& port = *ann->port(30);
    core::PeerUser* asker = port.findUser(bob->id(30));
    ASSERT_NE(asker, nullptr);
    // The grant is stored under the serial ann's port gave this user, not under an address or
    // name.
    EXPECT_EQ(permissions::portPermissions(port).browseGranted.count(asker->serial), 1u);
}

// A refused fetch tells the requester nothing of the file: neither its size nor the owner's folder.
TEST_F(FileRequestFixture, ARefusalSaysNothingOfTheFile)
{
    core::Settings& settings = ann->core.settings();
    settings.fileSendPassword = "hush";
    auto saysNothing = [&] {
        const auto answer = bob->lastAnswer();
        EXPECT_FALSE(answer.granted());
        EXPECT_EQ(answer.fileSize(), 0u);
        // A folder field that cannot be read becomes "?" and fails the check, so the field must be
        // present and empty.
        EXPECT_EQ(answer.fileFolder().value_or("?"), "");
        EXPECT_EQ(answer.transferToken(), 0u);
    };
    // QueryMe comes last because its query stays open for the deny below. The first two modes
    // raise none, which the count of 1 confirms.
    const struct {
        PrivacyMode mode;
        core::RefusalReason reason;
    } refusals[] = {
        {PrivacyMode::DoNotAllow, core::RefusalReason::PermissionDenied},
        {PrivacyMode::AllowWithPassword, core::RefusalReason::InvalidPassword},
        {PrivacyMode::QueryMe, core::RefusalReason::AwaitingConfirmation},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(static_cast<int>(refusal.mode));
        settings.fileSendPrivacy = code(refusal.mode);
        ask(11, pathExtra("docs\\report.txt"), "wrong");
        EXPECT_EQ(bob->lastAnswer().reason(), refusal.reason);
        saysNothing();
    }
    // The owner denies: the answer it kept for a grant goes without the file.
    ASSERT_EQ(ann->frontend.queries.size(), 1u);
    ann->frontend.queries[0]->deny();
    exchange();
    EXPECT_EQ(bob->lastAnswer().reason(), core::RefusalReason::PermissionDenied);
    saysNothing();
    EXPECT_TRUE(received.empty());
}

// Wrong passwords slow their sender down: after each, its next password is heard only once a delay
// has passed that doubles every time (1, 2, 4, 8 s...). A person who mistypes once gets in a moment
// later; a program guessing ten times a second is heard four times in ten seconds.
TEST_F(FileRequestFixture, WrongPasswordsSlowTheirSenderDown)
{
    core::Settings& settings = ann->core.settings();
    settings.fileSendPrivacy = code(PrivacyMode::AllowWithPassword);
    settings.fileSendPassword = "hush";
    ask(11, pathExtra("docs\\report.txt"), "husj");
    EXPECT_EQ(bob->lastAnswer().reason(), core::RefusalReason::InvalidPassword);
    // One wrong password costs the first delay and no more. Without this step even the right
    // password would be turned down.
    world.advance(PasswordGate::firstDelayMs);
    ask(11, pathExtra("docs\\report.txt"), "hush");
    ASSERT_EQ(received.size(), 1u) << "a mistyped password costs a moment";

    constexpr std::uint64_t guessEveryMs = 100;
    for (int guess = 0; guess < 145; ++guess) {
        // send is used instead of ask because exchange moves the clock as well. This way 145
        // guesses, 100 ms apart, take exactly 14.5 s. The success above has reset the delay, so
        // the waits start again at one second: 0 + 1 + 2 + 4 + 8 = 15 s.
        send(11, pathExtra("docs\\report.txt"), "guess" + std::to_string(guess));
        world.advance(guessEveryMs);
    }
    // Heard at 0, 1, 3 and 7 s; the next one is heard at 15 s.
    send(11, pathExtra("docs\\report.txt"), "hush");
    exchange();
    // The password is right but comes early, and the answer is the same as for a wrong one, so the
    // sender cannot tell that it was not heard.
    EXPECT_EQ(bob->lastAnswer().reason(), core::RefusalReason::InvalidPassword)
        << "sent at 14.5 s, before its turn";
    EXPECT_EQ(received.size(), 1u);
    // This is heard although 141 guesses came before their turn: early attempts do not lengthen
    // the delay, otherwise the right password would still be waiting here.
    ask(11, pathExtra("docs\\report.txt"), "hush");
    EXPECT_EQ(received.size(), 2u) << "sent at 15.5 s";
}

} // namespace
} // namespace veskar::permissions::testing
