#pragma once

#include "core/model_windows.h"

namespace veskar::messaging {

// What messaging shows or asks: the yes/no boxes, the messages window and the compose windows
// (each opened on its model), the messages icon, and the address book a compose window asks for.
class MessageViews : public virtual core::ModelWindows {
public:
    // The messages icon (identifier 199, tip "Veskar messages"): shown while messages wait.
    virtual void showMessagesIcon(bool shown) = 0;
    // The users address book, opened from a compose window: a confirmed entry goes back with the
    // model's addressBookEntry(nick, workstation) while the compose window is still open.
    virtual void openAddressBook(ComposeModel& compose) = 0;
};

} // namespace veskar::messaging
