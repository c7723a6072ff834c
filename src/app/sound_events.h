#pragma once

#include <cstdint>
#include <string_view>

namespace veskar::platform {
class SoundPlayer;
}
namespace veskar::core {
class LogSink;
}

namespace veskar::app {

class Frontend;

// The program's sound events. A desktop theme rarely knows these names, so each has a standard
// event sound of the same sense to fall back on.
inline constexpr std::string_view soundText = "VskText";
inline constexpr std::string_view soundFile = "VskFile";
inline constexpr std::string_view soundChat = "VskChat";
inline constexpr std::string_view soundMessage = "VskMessage";
inline constexpr std::string_view soundKick = "VskKick";
inline constexpr std::string_view soundAlert = "VskAlert";

// The standard sound name tried after the event's own; empty for names the program does not use.
std::string_view fallbackSoundName(std::string_view eventName);

inline constexpr std::uint8_t chatBeepOnBit = 0x01;
inline constexpr std::uint8_t chatBeepBackgroundOnlyBit = 0x02;

// Whether a new chat line sounds, by the "ChatBeep" setting and whether the chat's window (or the
// main window showing it) is the foreground window.
bool chatLineSoundWanted(std::uint8_t chatBeep, bool chatInForeground);

// playSound: the event's own sound, else its standard one, else the front end's simple beep.
// Never waits for the sound to finish.
class SoundEvents {
public:
    static constexpr std::string_view soundOffText = "Sound is off: no sound device can be opened";

    SoundEvents(platform::SoundPlayer& player, Frontend& frontend, core::LogSink& log)
        : m_player(player), m_frontend(frontend), m_log(log)
    {
    }

    // Without any sound the log says so once; each sound is then the front end's beep.
    void playSound(std::string_view eventName);

private:
    platform::SoundPlayer& m_player;
    Frontend& m_frontend;
    core::LogSink& m_log;
    bool m_toldOff = false;
};

} // namespace veskar::app
