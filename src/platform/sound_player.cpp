#include "platform/sound_player.h"

#include <atomic>
#include <string>

#ifdef VESKAR_HAVE_CANBERRA
#include <canberra.h>
#include <dlfcn.h>
#endif

namespace veskar::platform {

#ifdef VESKAR_HAVE_CANBERRA

namespace {

// Set when the sound library reported a failure: a device that cannot be opened.
std::atomic<bool> soundLibraryFailed{false};

void quietSoundLibrary(const char*, int, const char*, int, const char*, ...)
{
    soundLibraryFailed = true;
}

// The sound library under the desktop's sound server reports every device it cannot open on the
// terminal ("ALSA lib ... Unknown PCM default"), several lines per sound. Its reports go nowhere:
// a sound that cannot be played comes back as a failed play, and the program says so once.
void silenceSoundLibrary()
{
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    // Kept loaded, so the handler stays in place when the sound backend loads the same library.
    static void* const library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        return;
    }
    if (auto set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"))) {
        set(&quietSoundLibrary);
    }
}

// The sound library's entry points, looked up when the first sound is played: the library, its
// codecs and its device layer are loaded then, not at every start (a server plays no sound).
struct SoundLibrary {
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_destroy) destroy = nullptr;
    decltype(&ca_context_change_props) changeProps = nullptr;
    decltype(&ca_context_open) open = nullptr;
    decltype(&ca_context_play) play = nullptr;
};

// Null where the library is not installed: every sound then fails and the caller beeps.
const SoundLibrary* soundLibrary()
{
    static const SoundLibrary* const loaded = []() -> const SoundLibrary* {
        // Kept loaded until the program ends, as the contexts made from it are.
        void* handle = dlopen("libcanberra.so.0", RTLD_LAZY | RTLD_LOCAL);
        if (handle == nullptr) {
            return nullptr;
        }
        static SoundLibrary library;
        library.create = reinterpret_cast<decltype(library.create)>(dlsym(handle, "ca_context_create"));
        library.destroy = reinterpret_cast<decltype(library.destroy)>(dlsym(handle, "ca_context_destroy"));
        library.changeProps =
            reinterpret_cast<decltype(library.changeProps)>(dlsym(handle, "ca_context_change_props"));
        library.open = reinterpret_cast<decltype(library.open)>(dlsym(handle, "ca_context_open"));
        library.play = reinterpret_cast<decltype(library.play)>(dlsym(handle, "ca_context_play"));
        const bool complete =
            library.create && library.destroy && library.changeProps && library.open && library.play;
        return complete ? &library : nullptr;
    }();
    return loaded;
}

} // namespace

struct EventSoundPlayer::Context {
    std::string applicationName;
    const SoundLibrary* library = nullptr;
    ca_context* context = nullptr;
    bool created = false;
    bool open = false;
    bool openFailed = false;
    bool deviceFailed = false; // the last sound failed because no device could be opened
};

EventSoundPlayer::EventSoundPlayer(std::string_view applicationName) : m_context(std::make_unique<Context>())
{
    m_context->applicationName = applicationName;
}

EventSoundPlayer::~EventSoundPlayer()
{
    if (m_context->context) {
        m_context->library->destroy(m_context->context);
    }
}

bool EventSoundPlayer::createContext()
{
    if (m_context->created) {
        return m_context->context != nullptr;
    }
    m_context->created = true;
    m_context->library = soundLibrary();
    if (m_context->library == nullptr) {
        return false;
    }
    silenceSoundLibrary();
    if (m_context->library->create(&m_context->context) != CA_SUCCESS) {
        m_context->context = nullptr;
        return false;
    }
    m_context->library->changeProps(m_context->context, CA_PROP_APPLICATION_NAME,
                                    m_context->applicationName.c_str(), nullptr);
    return true;
}

bool EventSoundPlayer::play(std::initializer_list<std::string_view> names)
{
    if (!createContext()) {
        return false;
    }
    const SoundLibrary& library = *m_context->library;
    // A sound server that was missing may have started since (log-on races), so opening is tried
    // again on each sound until it works.
    if (!m_context->open) {
        m_context->open = library.open(m_context->context) == CA_SUCCESS;
        m_context->openFailed = !m_context->open;
        if (!m_context->open) {
            return false;
        }
    }
    soundLibraryFailed = false;
    for (std::string_view name : names) {
        const std::string id(name);
        // The play call hands the sound over and returns; the theme look-up is done here, so an
        // unknown name comes back as an error at once and the next name is tried.
        const int result = library.play(m_context->context, 0, CA_PROP_EVENT_ID, id.c_str(),
                                        CA_PROP_CANBERRA_CACHE_CONTROL, "volatile", nullptr);
        if (result == CA_SUCCESS) {
            m_context->deviceFailed = false;
            return true;
        }
    }
    m_context->deviceFailed = soundLibraryFailed;
    return false;
}

bool EventSoundPlayer::soundOff() const
{
    return (m_context->created && !m_context->context) || m_context->openFailed || m_context->deviceFailed;
}

#else

struct EventSoundPlayer::Context {};

EventSoundPlayer::EventSoundPlayer(std::string_view) : m_context(std::make_unique<Context>()) {}

EventSoundPlayer::~EventSoundPlayer() = default;

bool EventSoundPlayer::createContext()
{
    return false;
}

bool EventSoundPlayer::play(std::initializer_list<std::string_view>)
{
    return false;
}

bool EventSoundPlayer::soundOff() const
{
    return true;
}

#endif

} // namespace veskar::platform
