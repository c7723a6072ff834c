#pragma once

namespace veskar::messaging {

class ComposeWindow;
class MessagesWindow;
class QuestionBox;

// What messaging shows or asks.
class MessageViews {
public:
    virtual ~MessageViews() = default;
    // The program's yes/no box ("Veskar alert"). The model lives until it reports closed; the
    // front end forwards "&Yes", "&No" or closing the box to it. A box that is not answered
    // stays open, so nothing is done on the user's behalf.
    virtual void questionOpened(QuestionBox&) = 0;
    virtual void questionClosed(QuestionBox&) = 0;
    // The messages window: its list, selection, visibility or pin changed; toFront also asks to
    // bring it to the front.
    virtual void messagesWindowChanged(MessagesWindow&, bool toFront) = 0;
    // The messages icon (identifier 199, tip "Veskar messages"): shown while messages wait.
    virtual void showMessagesIcon(bool shown) = 0;
    // Compose windows: each model lives from opened to closed and tells of every change; the
    // front end forwards the user's edits and clicks to it.
    virtual void composeOpened(ComposeWindow&) = 0;
    virtual void composeChanged(ComposeWindow&) = 0;
    virtual void composeClosed(ComposeWindow&) = 0;
    // The users address book, opened from a compose window: a confirmed entry goes back with the
    // window's addressBookEntry(nick, workstation) while the window is still open.
    virtual void openAddressBook(ComposeWindow&) = 0;
};

} // namespace veskar::messaging
