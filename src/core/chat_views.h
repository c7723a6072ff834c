#pragma once

#include "core/line_kind.h"
#include "core/model_listener.h"
#include "core/model_windows.h"
#include "core/serial.h"
#include "core/user_id.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::core {

// Names a line a later one replaces (see replaceLine); 0 names none. Unique for the program's run.
using LineTag = std::uint64_t;

// Something that came for the user and deserves a word while they are away from the program (a
// private chat line, a message, an alert, a finished transfer), and what answering it opens.
struct Attention {
    enum class Opens : std::uint8_t { Room, Messages, ReceivedFiles };
    Opens opens = Opens::Room;
    // The room it happened in (Opens::Room).
    Serial network = 0;
    Serial port = 0;
    Serial room = 0;
    std::string title; // UTF-8, as the user reads them
    std::string text;
};

// What the chat side of the program shows or asks: room windows and their lines, the program's
// OK box and one-line prompt. Every front end draws each of these; none is optional, so a dialog a
// front end forgets does not vanish silently. The model's changes arrive through the
// ModelListener operations so the trees and chat windows follow the model.
class ChatViews : public ModelListener, public virtual ModelWindows {
public:
    // A line in a room's chat view, read through the network's encoding: UTF-8.
    virtual void showLine(Room& room, LineKind kind, std::string_view text) = 0;
    // A line a later one will take the place of (a request's "Waiting for user confirmation..."),
    // shown as any line and known afterwards by its tag.
    virtual void showTaggedLine(Room& room, LineTag tag, LineKind kind, std::string_view text) = 0;
    // The tagged line leaves the room's chat and this one is added at the end, so the chat keeps
    // one line per request, its latest state. A front end that cannot take back what it showed
    // (a terminal) shows this line only; an unknown tag (the line already went) takes nothing.
    virtual void replaceLine(Room& room, LineTag replaced, LineKind kind, std::string_view text) = 0;
    // Empties the room's chat view ("/clear"); the lines kept so far go.
    virtual void clearLines(Room& room) = 0;
    // Tells the user of something that came: a desktop raises a notification while none of its
    // windows is in front (a front end that printed it already, a terminal, has nothing to add).
    virtual void callAttention(const Attention& attention) = 0;
    // The program's OK box, captioned "Veskar alert". Its text is UTF-8, like every text the
    // program hands a front end; only the model's own fields (nicks, room and network names) are
    // wire text, read through their network's encoding.
    virtual void messageBox(std::string_view text) = 0;
    // Asks "Closing this Ovix port will close entire network. Proceed anyway?"; a yes closes the
    // network's port 255 forced.
    virtual void confirmCloseOvixNetwork(Network&) = 0;
    // The one-line input dialog: a prompt and, when the user enters a text, that text. Both are
    // UTF-8. Cancelling calls nothing.
    virtual void promptText(std::string_view prompt, std::function<void(std::string)> done) = 0;
    // Opens a room's window, or brings it forward.
    virtual void showRoom(Room&) = 0;
    // Whether the room's window is the foreground window (pop-ups are skipped then).
    virtual bool isInForeground(const Room&) const = 0;
    // Closes the room's windows (the room was left or the user was kicked out of it).
    virtual void closeRoom(Room&) = 0;
    // Whether the foreground window belongs to another program ("PopupWindow" brings a chat up).
    virtual bool otherProgramInForeground() const = 0;
    // One of the two parts of a user-information reply to a query this instance sent (part 0:
    // nick, computer, real name, company, e-mail, web page, phone; part 1: address, notes), read
    // as UTF-8.
    virtual void userInfoReply(Port&, const UserId&, int part, const std::vector<std::string>& fields) = 0;
};

} // namespace veskar::core
