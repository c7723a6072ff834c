/*
 * Runs ChatLog against real files and compares them byte by byte. A settable clock and the UTC
 * time zone make the stamps predictable. openLog decides whether the file is replaced, appended to
 * or refused, logLine adds stamped lines, and closeLog ends the log. Files are often read while
 * the log is still open, which shows that lines do not wait for the close.
 */
#include "app/chat_log.h"
#include "core/settings.h"
#include "unit/config/config_env.h"

#include <ctime>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace veskar::app {
namespace {

using core::ChatColors;
using core::ColorRef;
using core::ListOptions;
using core::Settings;
using core::WindowOptions;

// Time stands still until a test changes seconds, so a stamp depends on the test alone and not on
// how long it runs.
class FixedClock final : public platform::Clock {
public:
    std::uint64_t monotonicMs() const override { return 0; }
    std::int64_t wallSeconds() const override { return seconds; }
    std::int64_t seconds = 1704067200; // 2024-01-01 00:00:00 UTC
};

class ChatLogTest : public test::ConfigEnv {
protected:
    void SetUp() override
    {
        // The base goes first, since home() is used below for the log's path.
        ConfigEnv::SetUp();
        const char* tz = std::getenv("TZ");
        // Copied into a string because the setenv call that follows may invalidate the pointer
        // from getenv.
        m_savedTz = tz ? std::optional<std::string>(tz) : std::nullopt;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        m_settings.logChat = true;
        m_settings.logChatFile = home() + "/Veskar.log";
    }

    void TearDown() override
    {
        // TZ belongs to the whole process, so it is put back for later tests. A variable that was
        // not set is removed again instead of being left empty.
        if (m_savedTz) {
            ::setenv("TZ", m_savedTz->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
        ConfigEnv::TearDown();
    }

    FixedClock m_clock;
    Settings m_settings;
    // Without a value TZ was not set at all, which is different from being set to an empty text.
    std::optional<std::string> m_savedTz;
};

TEST_F(ChatLogTest, EachStartReplacesTheLogAndEveryLineIsOnDiskAtOnce)
{
    {
        // The inner scope ends the first log before the second starts, as a log still in use would
        // refuse it.
        ChatLog log(m_clock);
        log.openLog(m_settings);
        ASSERT_TRUE(log.isOpen());
        log.logLine("first run", "lobby @ LAN");
    }
    ChatLog log(m_clock);
    log.openLog(m_settings);
    // 3661 seconds are 1 hour, 1 minute and 1 second, so the next stamps read 01:01:01. The log
    // asks the clock for each line rather than keeping the time of its opening.
    m_clock.seconds += 3661;
    log.logLine("ann: hi", "lobby @ LAN");
    // Without a place the stamp carries the date; with one it carries the place and the time
    // alone.
    log.logLine("Automatic IP detection. Your IP is 10.0.0.5");
    EXPECT_EQ(readFile(m_settings.logChatFile),
              "[01/01/24 00:00:00] Begin of log file\r\n"
              "[lobby @ LAN - 01:01:01] ann: hi\r\n"
              "[01/01/24 01:01:01] Automatic IP detection. Your IP is 10.0.0.5\r\n");
    log.closeLog();
    EXPECT_FALSE(log.isOpen());
    EXPECT_TRUE(readFile(m_settings.logChatFile).ends_with("[01/01/24 01:01:01] End of log file\r\n"));

    struct stat info {};
    ASSERT_EQ(::stat(m_settings.logChatFile.c_str(), &info), 0);
    // The mask covers the group and other bits: chat lines may be private, so the owner alone gets
    // access.
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(ChatLogTest, LogStaysClosedWhenItCannotOrNeedNotBeOpened)
{
    writeFile(m_settings.logChatFile, "kept\r\n");
    struct Case {
        const char* what;
        bool logChat;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"logging off leaves an old log alone", false, m_settings.logChatFile},
        {"a folder that does not exist", true, home() + "/missing/Veskar.log"},
        {"a folder in place of the file", true, home()},
        {"no file name", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings settings = m_settings;
        settings.logChat = c.logChat;
        settings.logChatFile = c.file;
        ChatLog log(m_clock);
        std::vector<std::string> told;
        // Set before openLog, so that a message given while opening is not missed.
        log.problem = [&](const std::string& text) { told.push_back(text); };
        log.openLog(settings);
        EXPECT_FALSE(log.isOpen());
        // Writing to and closing a log that did not open must do nothing, and must not repeat the
        // message.
        log.logLine("lost");
        log.closeLog();
        // A log that was wanted and cannot be written says so, once; one not wanted says nothing.
        const std::vector<std::string> expected =
            c.logChat ? std::vector<std::string>{"The chat log " + c.file +
                                                 " cannot be written; chat lines are not logged."}
                      : std::vector<std::string>{};
        EXPECT_EQ(told, expected);
    }
    // Checked after the whole table: the case with logging off names this file, and its old text
    // has to survive.
    EXPECT_EQ(readFile(m_settings.logChatFile), "kept\r\n");
}

TEST_F(ChatLogTest, ALogInUseIsNotTakenOver)
{
    ChatLog first(m_clock);
    first.openLog(m_settings);
    first.logLine("mine");
    ChatLog second(m_clock);
    // Refused while the first log has the file open; the line "mine" shows that the attempt did
    // not empty it.
    second.openLog(m_settings);
    EXPECT_FALSE(second.isOpen());
    EXPECT_NE(readFile(m_settings.logChatFile).find("mine"), std::string::npos);

    // Reopening after a settings change starts a new log at once.
    first.openLog(m_settings);
    EXPECT_TRUE(first.isOpen());
    EXPECT_EQ(readFile(m_settings.logChatFile), "[01/01/24 00:00:00] Begin of log file\r\n");
}

// A log file chosen by mistake over someone's notes keeps them: only a log of ours starts anew.
TEST_F(ChatLogTest, OnlyALogOfOursIsStartedAnew)
{
    const std::string begin = "[01/01/24 00:00:00] Begin of log file\r\n";
    struct Case {
        const char* what;
        std::string existing;
        std::string after; // the file once the log is open
    };
    // A log of ours has a first line that starts with '[' and ends in "] Begin of log file"; what
    // stands between is not checked, so "[x]" passes. Other content is kept and the log goes after
    // it, with a line end put in first if the last line lacks one. The binary text is built from
    // single characters because a plain literal would stop at its zero byte.
    const std::vector<Case> cases = {
        {"an earlier log of ours", "[12/31/23 09:00:00] Begin of log file\r\n[x] old line\r\n", begin},
        {"our log written with bare line feeds", "[x] Begin of log file\n", begin},
        {"an empty file", "", begin},
        {"notes ending in a line end", "shopping list\n", "shopping list\n" + begin},
        {"notes without a line end", "draft", "draft\r\n" + begin},
        {"a text that only mentions our line", "Begin of log file\r\n", "Begin of log file\r\n" + begin},
        {"a first line that merely ends like ours", "x] Begin of log file\n",
         "x] Begin of log file\n" + begin},
        {"binary bytes", std::string{'\x7f', 'E', 'L', 'F', '\0'},
         std::string{'\x7f', 'E', 'L', 'F', '\0', '\r', '\n'} + begin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(m_settings.logChatFile, c.existing);
        // Made anew for each case and gone at its end, so the next case does not find the file in
        // use.
        ChatLog log(m_clock);
        log.openLog(m_settings);
        ASSERT_TRUE(log.isOpen());
        EXPECT_EQ(readFile(m_settings.logChatFile), c.after);
    }
}

// A peer's nick, room name or line cannot start a line of the log, nor act on a terminal that
// shows it: control bytes are written in caret notation.
TEST_F(ChatLogTest, APeersTextStaysOnItsOwnLine)
{
    ChatLog log(m_clock);
    log.openLog(m_settings);
    // Caret notation adds 0x40 to the byte: 0x0D becomes ^M, 0x0A ^J, 0x1B ^[ and 0x07 ^G. The
    // place is treated like the text, since a room name comes from others too. The line end
    // written by the log itself stays real.
    log.logLine("<ann> fake\r\n[lobby @ LAN - 00:00:00] <qnick> forged\x1B[2J\x07", "lobby\x1B @ LAN");
    EXPECT_TRUE(
        readFile(m_settings.logChatFile)
            .ends_with("\r\n[lobby^[ @ LAN - 00:00:00] <ann> fake^M^J[lobby @ LAN - 00:00:00] <qnick> "
                       "forged^[[2J^G\r\n"));
}

} // namespace
} // namespace veskar::app
