/*
 * Follows a sound event from its name to what the user hears. SoundEvents offers the player the
 * program's own sound name and then a standard one, and beeps through the front end when neither
 * plays. A fake player stands in where the order of attempts matters, while the real one is used
 * to show that a machine without sound causes neither output nor failure. The last rule tested
 * decides from a setting and the window's state whether a chat line sounds.
 */
#include "app/sound_events.h"
#include "platform/sound_player.h"
#include "support/recording_frontend.h"
#include "support/sim_instance.h"

#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace veskar::app {
namespace {

// Plays only the names it was told exist, and remembers every attempt.
class FakeSoundPlayer final : public platform::SoundPlayer {
public:
    // Notes a name before looking it up, so the one that plays is in the list too, and stops at
    // the first hit; names after it are not recorded.
    bool play(std::initializer_list<std::string_view> names) override
    {
        for (std::string_view name : names) {
            tried.emplace_back(name);
            if (std::find(available.begin(), available.end(), name) != available.end()) {
                return true;
            }
        }
        return false;
    }

    // Set apart from the list of available names, so a test can tell a missing sound from sound
    // that is switched off.
    bool soundOff() const override { return off; }

    std::vector<std::string> available;
    std::vector<std::string> tried;
    bool off = false;
};

TEST(SoundEvents, OwnSoundThenStandardSoundThenBeep)
{
    veskar::testing::RecordingFrontend frontend;
    FakeSoundPlayer player;
    veskar::testing::RecordingLog log;
    SoundEvents sounds(player, frontend, log);

    player.available = {"VskKick"};
    sounds.playSound(soundKick);
    // One entry only: the standard name was not tried once the own sound had played.
    EXPECT_EQ(player.tried, std::vector<std::string>{"VskKick"});

    player.available = {"message-new-instant"};
    player.tried.clear();
    sounds.playSound(soundText);
    EXPECT_EQ(player.tried, (std::vector<std::string>{"VskText", "message-new-instant"}));
    EXPECT_EQ(frontend.beeps, 0);

    player.available.clear();
    // With nothing available, each of the six events runs through its names and ends in a beep,
    // hence six below.
    for (std::string_view event : {soundText, soundFile, soundChat, soundMessage, soundKick, soundAlert}) {
        EXPECT_FALSE(fallbackSoundName(event).empty()) << event;
        sounds.playSound(event);
    }
    EXPECT_EQ(frontend.beeps, 6);
}

TEST(SoundEvents, WithoutAnySoundTheLogSaysSoOnce)
{
    veskar::testing::RecordingFrontend frontend;
    FakeSoundPlayer player;
    veskar::testing::RecordingLog log;
    SoundEvents sounds(player, frontend, log);

    sounds.playSound(soundChat); // a theme without the name is no reason to say anything
    EXPECT_TRUE(log.lines.empty());
    player.off = true;
    for (int i = 0; i < 3; ++i) {
        sounds.playSound(soundChat);
    }
    EXPECT_EQ(log.lines, std::vector<std::string>{std::string(SoundEvents::soundOffText)});
    // One beep from the play before sound went off and three from the loop: the log line comes
    // once, the beep comes each time.
    EXPECT_EQ(frontend.beeps, 4);
}

// On a machine without a sound device the desktop's sound library writes its complaints to the
// terminal unless it is told not to: nothing may reach standard error.
TEST(SoundEvents, RealPlayerWritesNothingToTheTerminal)
{
    char path[] = "/tmp/veskar-stderr-XXXXXX";
    const int capture = mkstemp(path);
    ASSERT_GE(capture, 0);
    // Text still buffered from earlier goes out before the switch, or it would be counted as the
    // player's.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(capture, STDERR_FILENO);
    {
        // The inner block destroys the player while standard error is still redirected, so
        // anything written during its shutdown counts as well.
        platform::EventSoundPlayer player("Veskar test");
        for (int i = 0; i < 2; ++i) {
            player.play({"message-new-instant", "bell"});
        }
    }
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // The offset of the file's end is the number of bytes captured.
    const off_t written = lseek(capture, 0, SEEK_END);
    close(capture);
    unlink(path);
    EXPECT_EQ(written, 0);
}

TEST(SoundEvents, ChatBeepSetting)
{
    struct Case {
        std::uint8_t chatBeep;
        bool foreground;
        bool sound;
    };
    // 0 and 2 keep a background line silent, 1 sounds in both states, and 3 sounds only while the
    // window is in the background.
    const std::vector<Case> cases = {
        {0, false, false}, {2, false, false}, {1, true, true},
        {1, false, true},  {3, true, false},  {3, false, true},
    };
    for (const Case& c : cases) {
        // Without the cast the eight-bit value would be printed as a character.
        EXPECT_EQ(chatLineSoundWanted(c.chatBeep, c.foreground), c.sound)
            << int(c.chatBeep) << (c.foreground ? " foreground" : " background");
    }
}

TEST(SoundEvents, RealPlayerNeverFailsWithoutASoundServer)
{
    // Whatever this machine has (often no sound server at all), playing returns at once.
    platform::EventSoundPlayer player("Veskar");
    // The result is ignored on purpose, as it depends on the machine; the test asks only that the
    // call comes back.
    player.play({"VskTest-no-such-sound"});
    SUCCEED();
}

} // namespace
} // namespace veskar::app
