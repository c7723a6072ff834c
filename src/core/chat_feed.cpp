#include "core/chat_feed.h"

#include "core/network.h"
#include "core/peer_user.h"
#include "core/port.h"
#include "core/room.h"
#include "core/settings.h"
#include "platform/clock.h"

#include <algorithm>
#include <ctime>

namespace veskar::core {

namespace {

// A flood of chat lines must not wrap the counter shown after the room's name.
constexpr int unreadCountMax = 99999;
// "[23:59] " is eight characters plus the terminating zero, so the buffer has room to spare.
constexpr std::size_t timeStampBytes = 16;

constexpr std::uint8_t chatBeepOnBit = 0x01;
// Only narrows the bit above: 0x01 beeps for every line from others, 0x03 only while the room is
// not in front, and 0x02 alone stays silent.
constexpr std::uint8_t chatBeepBackgroundOnlyBit = 0x02;

constexpr std::string_view chatSoundEvent = "VskText";

// A room's wire text as its people read it.
std::string readable(const Room& room, std::string_view wire)
{
    return room.port().network().encoding().toUtf8(wire);
}

} // namespace

ChatFeed::ChatFeed(Uses uses) : m_uses(uses)
{
    timeStamp = [this] { return localTimeStamp(); };
}

std::string ChatFeed::localTimeStamp() const
{
    const std::time_t now = static_cast<std::time_t>(m_uses.clock.wallSeconds());
    std::tm local{};
    // A time that cannot be converted gives an empty stamp, so the line still appears, just
    // without one.
    if (!localtime_r(&now, &local)) {
        return {};
    }
    char text[timeStampBytes];
    const std::size_t length = std::strftime(text, sizeof text, "[%H:%M] ", &local);
    return std::string(text, length);
}

bool ChatFeed::hasWindow(const Room& room) const
{
    return room.isMain() || m_windows.contains(room.serial());
}

void ChatFeed::openWindow(Room& room)
{
    // Asked before the insert, which would make the answer true every time. The insert in turn has
    // to precede the notice, since notice() drops text for a room without a window.
    const bool first = !hasWindow(room);
    m_windows.insert(room.serial());
    m_uses.view.showRoom(room);
    if (first) {
        m_uses.outputs.windowOpened(room);
        notice(room, "Establishing connections for " + room.name(), true);
    }
}

void ChatFeed::closeWindow(Room& room)
{
    if (room.isMain() || !m_windows.contains(room.serial())) {
        return;
    }
    m_uses.view.closeRoom(room);
    // Logged directly, not through notice(), because the view has just been told to close the room
    // and can take no more lines.
    log(room, "Connection closed");
    setUnread(room, 0);
    m_windows.erase(room.serial());
}

void ChatFeed::addLine(Room& room, core::LineKind kind, std::string_view text)
{
    putLine(room, kind, text, 0, 0);
}

void ChatFeed::putLine(Room& room, LineKind kind, std::string_view text, LineTag tag, LineTag replaced)
{
    if (!hasWindow(room)) {
        return;
    }
    std::string line;
    if (m_uses.settings.showTimeStamp && timeStamp) {
        line = timeStamp();
    }
    line += readable(room, text);
    if (tag != 0) {
        m_uses.view.showTaggedLine(room, tag, kind, line);
    } else if (replaced != 0) {
        m_uses.view.replaceLine(room, replaced, kind, line);
    } else {
        m_uses.view.showLine(room, kind, line);
    }
}

void ChatFeed::notice(Room& room, std::string_view text, bool system, bool popup)
{
    if (!hasWindow(room)) {
        return;
    }
    addLine(room, system ? core::LineKind::System : core::LineKind::Others, text);
    log(room, std::string(text));
    if (popup && !m_uses.view.isInForeground(room)) {
        m_uses.view.messageBox(readable(room, core::roomDescription(room) + ": " + std::string(text)));
    }
}

void ChatFeed::systemNotice(Room& room, std::string_view text, bool popupBox)
{
    notice(room, text, true);
    if (popupBox && !m_uses.view.isInForeground(room)) {
        m_uses.view.messageBox(readable(room, text));
    }
}

LineTag ChatFeed::replaceableNotice(Room& room, std::string_view text)
{
    if (!hasWindow(room)) {
        return 0;
    }
    const LineTag tag = ++m_lastTag;
    putLine(room, LineKind::System, text, tag, 0);
    log(room, std::string(text));
    return tag;
}

void ChatFeed::replacingNotice(Room& room, LineTag replaced, std::string_view text, bool popupBox)
{
    if (replaced == 0) {
        systemNotice(room, text, popupBox);
        return;
    }
    if (!hasWindow(room)) {
        return;
    }
    putLine(room, LineKind::System, text, 0, replaced);
    log(room, std::string(text));
    if (popupBox && !m_uses.view.isInForeground(room)) {
        m_uses.view.messageBox(text);
    }
}

void ChatFeed::userLine(Room& room, const PeerUser& user, std::string_view text)
{
    notice(room, user.displayName + " " + std::string(text), true);
}

void ChatFeed::chatText(Room& room, const PeerUser& sender, std::string_view text)
{
    if (!room.joined) {
        return;
    }
    const std::string plain = std::string(ownNameOpen) + sender.displayName + "> " + std::string(text);
    if (&sender == room.port().me) {
        addLine(room, core::LineKind::Own, plain);
        m_uses.outputs.chatLineShown(room, core::LineKind::Own, readable(room, plain));
        log(room, plain);
        return;
    }
    const std::string shown = std::string(othersNameMark) + std::string(ownNameOpen) + sender.displayName +
                              "> " + std::string(othersTextMark) + std::string(text);
    addLine(room, core::LineKind::Others, shown);
    m_uses.outputs.chatLineShown(room, core::LineKind::Others, readable(room, shown));
    if (room.privateChat) {
        callAttention(room, roomDescription(room), plain);
    }

    ChatViews& frontend = m_uses.view;
    const bool inFront = frontend.isInForeground(room);
    if (!inFront) {
        setUnread(room, room.unreadCount + 1);
    }
    const std::uint8_t beep = m_uses.settings.chatBeep;
    if ((beep & chatBeepOnBit) && (!(beep & chatBeepBackgroundOnlyBit) || !inFront)) {
        playSound(chatSoundEvent);
    }
    if (m_uses.settings.popupWindow && frontend.otherProgramInForeground()) {
        frontend.showRoom(room);
    }
    log(room, plain);
}

void ChatFeed::callAttention(const Room& room, std::string title, std::string text)
{
    const Port& port = room.port();
    m_uses.view.callAttention(Attention{.opens = Attention::Opens::Room,
                                        .network = port.network().serial(),
                                        .port = port.serial(),
                                        .room = room.serial(),
                                        .title = readable(room, title),
                                        .text = readable(room, text)});
}

void ChatFeed::markRead(Room& room)
{
    setUnread(room, 0);
}

void ChatFeed::forget(Room& room)
{
    // The room goes: the icon state is told, the trees are not asked to repaint it any more.
    if (room.unreadCount != 0) {
        room.unreadCount = 0;
        m_uses.outputs.unreadChanged(room.serial(), 0);
    }
    m_windows.erase(room.serial());
}

void ChatFeed::setUnread(Room& room, int count)
{
    count = std::min(count, unreadCountMax);
    const int before = room.unreadCount;
    if (count == before) {
        return;
    }
    room.unreadCount = count;
    // The icon hears only of a move between none and some: 0 to 1 and 2 to 0 are reported, 1 to 2
    // is not. The listener hears of each change, but at the ceiling a further line changes nothing
    // and returns above.
    if ((before == 0) != (count == 0)) {
        m_uses.outputs.unreadChanged(room.serial(), static_cast<std::uint32_t>(count));
    }
    m_uses.listener.roomChanged(room); // the display name carries the count
}

void ChatFeed::log(const Room& room, const std::string& text)
{
    m_uses.outputs.logChatLine(readable(room, core::roomDescription(room)), readable(room, text));
}

} // namespace veskar::core
