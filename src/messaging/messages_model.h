#pragma once

#include "core/presentation_model.h"
#include "core/serial.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::core {
class Port;
struct PeerUser;
} // namespace veskar::core

namespace veskar::messaging {

class Messaging;

// One message in the messages window, its texts as the user reads them (UTF-8).
struct ReceivedMessage {
    std::string senderNick;
    std::string senderWorkstation;
    std::string arrivalText;
    std::uint64_t arrivalSeconds = 0; // seconds since 1970 (UTC); 0 when not known
    std::string subject;              // "No subject" when it arrived empty
    std::string messageText;
    std::string portDescription;
    // The writer while present (by serial, re-found on use); 0 for a delayed delivery.
    core::Serial sender = 0;
    core::Serial network = 0;
    core::Serial port = 0;
};

// The messages window's model: every message received since it was last emptied, the selection,
// whether the window is shown and pinned on top, and the commands of its buttons and menu. It is
// opened while visible; hiding it closes its windows, and it is opened again when it shows.
class MessagesModel : public core::PresentationModel {
public:
    static constexpr std::string_view noSubjectText = "No subject";
    static constexpr std::string_view replyPrefix = "Re: ";
    static constexpr std::string_view unknownUserText = "Unknown user name";
    static constexpr std::size_t messagesMax = 10000; // the oldest goes when more arrive

    explicit MessagesModel(Messaging& owner) : m_owner(owner) {}
    MessagesModel(const MessagesModel&) = delete;
    MessagesModel& operator=(const MessagesModel&) = delete;

    // Keeps the messages in the file at path from now on: the messages it holds are listed first
    // (their writers not present until seen again). A damaged file is set aside and the user told;
    // a file that cannot be read is left alone and nothing is written over it this run.
    void keepIn(std::string path);
    static constexpr std::string_view setAsideText =
        "The received messages file could not be read. It was kept as ";

    // A message arrived: sender is the present writer, or none for a delayed delivery (then
    // senderNick and senderWorkstation name the writer). Sends the receipt when asked for.
    void addMessage(core::Port& port, const core::PeerUser* sender, std::string_view subject,
                    std::string_view text, bool wantsReceipt, std::string_view senderNick = {},
                    std::string_view senderWorkstation = {});

    const std::vector<ReceivedMessage>& messages() const { return m_messages; }
    std::optional<std::size_t> selection() const { return m_selection; }
    const ReceivedMessage* selected() const;
    bool visible() const { return m_visible; }
    bool pinned() const { return m_pinned; }

    // --- commands ---
    void select(std::size_t index);
    // "Reply to author": a compose window to the writer with "Re: " before the subject.
    void replyToAuthor();
    // "Get user info" and private chat: only while the writer is present on the port.
    void getUserInfo();
    void privateChat();
    // "New message": a compose window with nothing chosen.
    void newMessage();
    void deleteMessage();
    void deleteAll();
    // "Close window": hides it, the messages stay. "View messages": shows it in front.
    void close();
    void view();
    void togglePin();

    // "Re: " in front unless the subject already starts with exactly that.
    static std::string replySubject(std::string_view subject);

private:
    void save() const;
    core::PeerUser* presentWriter(core::Port*& port) const;
    // Shown: the views hear of the change (opened, or brought forward with toFront); hidden: they
    // close.
    void update(bool toFront);
    void hideAndRemoveIcon();

    Messaging& m_owner;
    std::vector<ReceivedMessage> m_messages;
    std::optional<std::size_t> m_selection;
    bool m_visible = false;
    bool m_pinned = false;
    std::string m_keepPath; // empty: not kept
};

} // namespace veskar::messaging
