#include "platform/sound_player.h"

#include <string>

#ifdef VESKAR_HAVE_CANBERRA
#include <canberra.h>
#endif

namespace veskar::platform {

#ifdef VESKAR_HAVE_CANBERRA

struct EventSoundPlayer::Context {
    ca_context* context = nullptr;
    bool open = false;
};

EventSoundPlayer::EventSoundPlayer(std::string_view applicationName) : m_context(std::make_unique<Context>())
{
    if (ca_context_create(&m_context->context) != CA_SUCCESS) {
        m_context->context = nullptr;
        return;
    }
    const std::string name(applicationName);
    ca_context_change_props(m_context->context, CA_PROP_APPLICATION_NAME, name.c_str(), nullptr);
}

EventSoundPlayer::~EventSoundPlayer()
{
    if (m_context->context) {
        ca_context_destroy(m_context->context);
    }
}

bool EventSoundPlayer::play(std::initializer_list<std::string_view> names)
{
    if (!m_context->context) {
        return false;
    }
    // A sound server that was missing may have started since (log-on races), so opening is tried
    // again on each sound until it works.
    if (!m_context->open) {
        m_context->open = ca_context_open(m_context->context) == CA_SUCCESS;
        if (!m_context->open) {
            return false;
        }
    }
    for (std::string_view name : names) {
        const std::string id(name);
        // ca_context_play hands the sound over and returns; the theme look-up is done here, so an
        // unknown name comes back as an error at once and the next name is tried.
        const int result = ca_context_play(m_context->context, 0, CA_PROP_EVENT_ID, id.c_str(),
                                           CA_PROP_CANBERRA_CACHE_CONTROL, "volatile", nullptr);
        if (result == CA_SUCCESS) {
            return true;
        }
    }
    return false;
}

#else

struct EventSoundPlayer::Context {};

EventSoundPlayer::EventSoundPlayer(std::string_view) : m_context(std::make_unique<Context>()) {}

EventSoundPlayer::~EventSoundPlayer() = default;

bool EventSoundPlayer::play(std::initializer_list<std::string_view>)
{
    return false;
}

#endif

} // namespace veskar::platform
