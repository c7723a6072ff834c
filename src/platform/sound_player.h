#pragma once

#include <initializer_list>
#include <memory>
#include <string_view>

namespace veskar::platform {

// Named event sounds of the desktop's sound theme. Playing never waits for the sound: it is
// handed to the sound server and the call returns.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts the first of names that the theme has; false when none could be started (no such
    // sound, no sound server, no device), so the caller can give a plain beep instead.
    virtual bool play(std::initializer_list<std::string_view> names) = 0;
    // True once it is known that no sound can be played at all (no sound system or device), as
    // opposed to one name missing from the theme.
    virtual bool soundOff() const { return false; }
};

// The desktop's event sounds through libcanberra, where the program was built with it, loaded
// when the first sound plays; where it is missing or not built in, every play answers false.
class EventSoundPlayer final : public SoundPlayer {
public:
    explicit EventSoundPlayer(std::string_view applicationName);
    ~EventSoundPlayer() override;
    EventSoundPlayer(const EventSoundPlayer&) = delete;
    EventSoundPlayer& operator=(const EventSoundPlayer&) = delete;

    bool play(std::initializer_list<std::string_view> names) override;
    bool soundOff() const override;

private:
    // Loads the sound library's context on first use; false when it cannot be had.
    bool createContext();

    struct Context;
    std::unique_ptr<Context> m_context;
};

} // namespace veskar::platform
