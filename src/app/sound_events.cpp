/*
 * Maps event names to standard sound names through one small table, passes both to the player, and
 * beeps when nothing played. The chat line test stands apart: it depends on its two arguments
 * alone.
 */
#include "app/sound_events.h"

#include "app/frontend.h"
#include "core/log_sink.h"
#include "platform/sound_player.h"

#include <array>
#include <string>
#include <utility>

namespace veskar::app {

namespace {

// Names from the freedesktop sound naming list.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> fallbackSounds = {{
    {soundText, "message-new-instant"},
    {soundFile, "dialog-information"},
    {soundChat, "service-login"},
    {soundMessage, "message"},
    {soundKick, "service-logout"},
    {soundAlert, "window-attention"},
}};

} // namespace

std::string_view fallbackSoundName(std::string_view eventName)
{
    for (const auto& [event, fallback] : fallbackSounds) {
        if (event == eventName) {
            return fallback;
        }
    }
    return {};
}

bool chatLineSoundWanted(std::uint8_t chatBeep, bool chatInForeground)
{
    if ((chatBeep & chatBeepOnBit) == 0) {
        return false;
    }
    // With bit 0 set, a value of 1 sounds in every case, while 3 sounds just when the chat is not
    // in the foreground.
    return (chatBeep & chatBeepBackgroundOnlyBit) == 0 || !chatInForeground;
}

void SoundEvents::playSound(std::string_view eventName)
{
    const std::string_view fallback = fallbackSoundName(eventName);
    const bool played = fallback.empty() ? m_player.play({eventName}) : m_player.play({eventName, fallback});
    if (!played) {
        // A failure while the player does not report sound off beeps without using up the one log
        // line.
        if (!m_toldOff && m_player.soundOff()) {
            m_toldOff = true;
            m_log.logLine(std::string(soundOffText));
        }
        m_frontend.beep();
    }
}

} // namespace veskar::app
