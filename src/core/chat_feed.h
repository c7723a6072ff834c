#pragma once

#include "core/chat_views.h"
#include "core/serial.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace veskar::platform {
class Clock;
}

namespace veskar::core {

class Port;
class Room;
struct PeerUser;
struct Settings;

// How every event becomes a line of a room's chat: time stamps, line kinds, unread counts, sounds,
// pop-ups and the chat log. The lines themselves are kept by the front end that shows them.
//
// Texts come in as wire text of the room's network, or as local text (UTF-8: a path, a character
// the network cannot carry), which the network's encoding reads as what it is. They go out (to the
// views, the log, the history and the boxes) as UTF-8.
class ChatFeed {
public:
    static constexpr std::string_view ownNameOpen = "<";
    // Colour switches around another user's name: the Users colour, then back to the line's own.
    static constexpr std::string_view othersNameMark = "|K8";
    static constexpr std::string_view othersTextMark = "|KE ";

    // Where the feed's lines go besides the room windows: the sounds, the chat log and the
    // unread state of the notification icon.
    class Outputs {
    public:
        virtual ~Outputs() = default;
        virtual void playSound(std::string_view eventName) = 0;
        virtual void logChatLine(const std::string& chatDescription, const std::string& text) = 0;
        virtual void unreadChanged(Serial room, std::uint32_t unreadCount) = 0;
        // A chat line of a member as it was shown (UTF-8), for the chat's history.
        virtual void chatLineShown(const Room&, LineKind, const std::string&) {}
        // A room other than a main room got its window for the first time.
        virtual void windowOpened(Room&) {}
    };
    struct Uses {
        const platform::Clock& clock;
        const Settings& settings;
        ChatViews& view;
        ModelListener& listener;
        Outputs& outputs;
    };
    explicit ChatFeed(Uses uses);

    // "[%H:%M] " for a line added now; the default reads the loop's clock in local time.
    std::function<std::string()> timeStamp;

    // A main room always has its panel in the main window; any other room has a window from
    // openWindow until closeWindow.
    bool hasWindow(const Room& room) const;
    // Opens the room's window, or brings it forward; the first opening says
    // "Establishing connections for " and the room's name.
    void openWindow(Room& room);
    // Closes the room's window: its unread count goes, "Connection closed" is logged.
    void closeWindow(Room& room);

    // Appends a line (time-stamped when "ShowTimeStamp" is on) to the room's windows.
    void addLine(Room& room, LineKind kind, std::string_view text);
    // A system notice about something this instance did or saw (a refused command, a request's
    // answer); with popupBox it also comes up as the program's OK box unless the room is in front.
    void systemNotice(Room& room, std::string_view text, bool popupBox = false);
    // A system notice that a later one replaces (a request that waits for its owner's click): its
    // tag, 0 when the room has no window and nothing was shown.
    LineTag replaceableNotice(Room& room, std::string_view text);
    // A system notice in place of the tagged one (that request's outcome), or simply a system
    // notice when the tag is 0; popupBox as for systemNotice.
    void replacingNotice(Room& room, LineTag replaced, std::string_view text, bool popupBox = false);
    void playSound(std::string_view eventName) { m_uses.outputs.playSound(eventName); }
    // A notice: only while the room has a window. System notices are drawn as system lines, the
    // others as plain lines. With popup a message box shows the room's description and the text
    // when none of the room's windows is in front.
    void notice(Room& room, std::string_view text, bool system, bool popup = false);
    // The user's display name, a space and the text, as a system notice without pop-up.
    void userLine(Room& room, const PeerUser& user, std::string_view text);
    // A chat line of a member: own text, or another user's with its name marked, with the unread
    // count, the sound, the window pop-up and the log line that go with it.
    void chatText(Room& room, const PeerUser& sender, std::string_view text);

    // The user's attention for something that happened in a room, opening that room.
    void callAttention(const Room& room, std::string title, std::string text);

    // The room's panel got the keyboard focus.
    void markRead(Room& room);
    // The room is going away (its port closing included).
    void forget(Room& room);

private:
    // The line with its time stamp, shown plainly, tagged or in place of a tagged one.
    void putLine(Room& room, LineKind kind, std::string_view text, LineTag tag, LineTag replaced);
    void setUnread(Room& room, int count);
    void log(const Room& room, const std::string& text);
    std::string localTimeStamp() const;

    Uses m_uses;
    std::set<Serial> m_windows;
    LineTag m_lastTag = 0;
};

} // namespace veskar::core
