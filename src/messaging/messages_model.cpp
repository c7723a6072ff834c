/*
 * Keeps the received messages behind the messages window and, once keepIn has named a file, writes
 * the whole list to it when messages are added or deleted. A new message is converted to UTF-8,
 * appended, saved, announced and selected before the window is updated, and the receipt goes out
 * last. The selection is an index into the list, not a pointer. The message commands work on the
 * selected message and look up its port and writer again by serial, as either may be gone by then.
 */
#include "messaging/messages_model.h"

#include "chat/rooms.h"
#include "core/chat_views.h"
#include "core/network.h"
#include "core/networks.h"
#include "core/own_identity.h"
#include "core/port.h"
#include "core/presence.h"
#include "messaging/messaging.h"
#include "messaging/received_messages_file.h"
#include "permissions/request_sender.h"
#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <iterator>

namespace veskar::messaging {

void MessagesModel::addMessage(core::Port& port, const core::PeerUser* sender, std::string_view subject,
                               std::string_view text, bool wantsReceipt, std::string_view senderNick,
                               std::string_view senderWorkstation)
{
    // Kept as the user reads it, UTF-8: the file and the window outlive the network's encoding.
    const platform::TextEncoding& encoding = port.network().encoding();
    // The names are copied in the network's encoding because the receipt at the end addresses the
    // writer with them. After its serial is taken, sender is not used again, so the view calls in
    // between cannot pull it away.
    const std::string wireNick = sender ? std::string(sender->nick) : std::string(senderNick);
    const std::string wireWorkstation =
        sender ? std::string(sender->computerName) : std::string(senderWorkstation);
    const std::string wireSubject = subject.empty() ? std::string(noSubjectText) : std::string(subject);
    ReceivedMessage message;
    message.senderNick = encoding.toUtf8(wireNick);
    message.senderWorkstation = encoding.toUtf8(wireWorkstation);
    message.arrivalText = m_owner.arrivalText();
    // A clock set before 1970 gives 0, which means not known; without the clamp, -5 would turn
    // into a huge unsigned number.
    message.arrivalSeconds =
        static_cast<std::uint64_t>(std::max<std::int64_t>(0, m_owner.uses().loop.clock().wallSeconds()));
    message.subject = encoding.toUtf8(wireSubject);
    message.messageText = encoding.toUtf8(text);
    message.portDescription = encoding.toUtf8(core::roomDescription(port.mainRoom()));
    message.sender = sender ? sender->serial : 0;
    message.network = port.network().serial();
    message.port = port.serial();
    m_messages.push_back(message);
    // One message is added per call, so one is dropped: number 10001 pushes out index 0. Until the
    // new message is selected below, the selection follows its message, 5 becoming 4 and 0
    // becoming none.
    if (m_messages.size() > messagesMax) {
        m_messages.erase(m_messages.begin());
        if (m_selection) {
            m_selection = *m_selection > 0 ? std::optional<std::size_t>(*m_selection - 1) : std::nullopt;
        }
    }
    save();
    m_owner.uses().chatView.callAttention(core::Attention{
        .opens = core::Attention::Opens::Messages,
        .title = "Message from " + message.senderNick,
        .text = subject.empty() ? message.messageText : message.subject + "\n" + message.messageText});
    m_visible = true;
    // The window shows the message that just came.
    m_selection = m_messages.size() - 1;
    // A size of 1 means the list was empty before, so the icon has to be switched on. Later
    // messages find it on already and bring the window to the front instead.
    if (m_messages.size() == 1) {
        m_owner.uses().view.showMessagesIcon(true);
        update(false);
    } else {
        update(true);
    }
    // The receipt asks for no receipt itself; otherwise two programs would answer each other
    // without end.
    if (wantsReceipt) {
        m_owner.sendMessage(
            port, wireNick, wireWorkstation, std::string(Messaging::receiptSubjectPrefix) + wireSubject,
            m_owner.uses().own.wireNick(encoding) + std::string(Messaging::receiptTextMiddle) +
                encoding.fromUtf8(message.arrivalText),
            false);
    }
}

void MessagesModel::keepIn(std::string path)
{
    KeptMessagesRead read = readKeptMessages(path);
    using State = KeptMessagesRead::State;
    // m_keepPath is not set here, and save() does nothing while it is empty, so the unreadable
    // file is not overwritten.
    if (read.state == State::Unreadable) {
        return;
    }
    if (read.state == State::SetAside) {
        m_owner.showMessage(std::string(setAsideText) + read.setAsidePath + ".");
    }
    m_keepPath = std::move(path);
    std::vector<ReceivedMessage> kept;
    // Files of an earlier version kept the wire's Windows-1252; the reading rule tells it from UTF-8.
    const platform::TextEncoding& earlier = platform::TextEncoding::windows1252();
    // The kept messages get no serials. Their sender stays 0, for which presentWriter finds
    // nobody.
    for (KeptMessage& message : read.messages) {
        kept.push_back(ReceivedMessage{.senderNick = earlier.toUtf8(message.senderNick),
                                       .senderWorkstation = earlier.toUtf8(message.senderWorkstation),
                                       .arrivalText = earlier.toUtf8(message.arrivalText),
                                       .arrivalSeconds = message.arrivalSeconds,
                                       .subject = earlier.toUtf8(message.subject),
                                       .messageText = earlier.toUtf8(message.messageText),
                                       .portDescription = earlier.toUtf8(message.portDescription)});
    }
    const bool hadNone = m_messages.empty();
    // The kept messages are older than those that came in this run, so they go in front. Nothing
    // is saved here; the file is next written when a message arrives or is deleted.
    m_messages.insert(m_messages.begin(), std::make_move_iterator(kept.begin()),
                      std::make_move_iterator(kept.end()));
    if (hadNone && !m_messages.empty()) {
        m_selection = m_messages.size() - 1;
        m_owner.uses().view.showMessagesIcon(true);
    }
    // Reading the file does not open the window; only one that is already open hears of the new
    // list.
    if (shown()) {
        changed();
    }
}

void MessagesModel::save() const
{
    if (m_keepPath.empty()) {
        return;
    }
    std::vector<KeptMessage> kept;
    kept.reserve(m_messages.size());
    for (const ReceivedMessage& message : m_messages) {
        kept.push_back(KeptMessage{.senderNick = message.senderNick,
                                   .senderWorkstation = message.senderWorkstation,
                                   .portDescription = message.portDescription,
                                   .subject = message.subject,
                                   .messageText = message.messageText,
                                   .arrivalText = message.arrivalText,
                                   .arrivalSeconds = message.arrivalSeconds});
    }
    writeKeptMessages(m_keepPath, kept);
}

const ReceivedMessage* MessagesModel::selected() const
{
    // The range check makes an index past the end count as no selection.
    return m_selection && *m_selection < m_messages.size() ? &m_messages[*m_selection] : nullptr;
}

void MessagesModel::update(bool toFront)
{
    if (!m_visible) {
        closeViews();
        return;
    }
    if (toFront || !shown()) {
        m_owner.uses().view.open(this);
    }
    // Reached after open() as well, so a window opened just now is also told to take the current
    // state.
    changed();
}

void MessagesModel::select(std::size_t index)
{
    if (index < m_messages.size()) {
        m_selection = index;
        changed();
    }
}

std::string MessagesModel::replySubject(std::string_view subject)
{
    // The comparison is exact: "Re: plan" stays as it is, while "re: plan" becomes "Re: re: plan".
    if (subject.starts_with(replyPrefix)) {
        return std::string(subject);
    }
    return std::string(replyPrefix) + std::string(subject);
}

void MessagesModel::replyToAuthor()
{
    const ReceivedMessage* message = selected();
    if (!message) {
        return;
    }
    m_owner.composeReply(m_owner.uses().networks.findPort(message->network, message->port),
                         message->senderNick, message->senderWorkstation, replySubject(message->subject));
}

core::PeerUser* MessagesModel::presentWriter(core::Port*& port) const
{
    const ReceivedMessage* message = selected();
    // port is set on every path, to null when nothing is selected or the port is gone. A null
    // result with a port set means that only the writer is missing.
    port = message ? m_owner.uses().networks.findPort(message->network, message->port) : nullptr;
    if (!port || message->sender == 0) {
        return nullptr;
    }
    return port->findUserBySerial(message->sender);
}

void MessagesModel::getUserInfo()
{
    if (!selected()) {
        return;
    }
    core::Port* port = nullptr;
    if (const core::PeerUser* writer = presentWriter(port)) {
        m_owner.uses().presence.requestWhois(*port, *writer);
    } else {
        m_owner.showMessage(unknownUserText);
    }
}

void MessagesModel::privateChat()
{
    if (!selected()) {
        return;
    }
    core::Port* port = nullptr;
    if (core::PeerUser* writer = presentWriter(port)) {
        m_owner.uses().rooms.openPrivateChat(*port, *writer);
    } else {
        m_owner.showMessage(unknownUserText);
    }
}

void MessagesModel::newMessage()
{
    m_owner.composeTo(nullptr, nullptr);
}

void MessagesModel::hideAndRemoveIcon()
{
    m_selection.reset();
    // Must be false before update(), which then closes the views instead of opening them.
    m_visible = false;
    m_owner.uses().view.showMessagesIcon(false);
    update(false);
}

void MessagesModel::deleteMessage()
{
    if (!m_selection || *m_selection >= m_messages.size()) {
        return;
    }
    m_messages.erase(m_messages.begin() + static_cast<std::ptrdiff_t>(*m_selection));
    // Saved before the early return below, so that deleting the last message reaches the file too.
    save();
    if (m_messages.empty()) {
        hideAndRemoveIcon();
        return;
    }
    // The selection stays at the same index and so lands on the next message. Deleting index 2 of
    // 5 keeps 2; deleting index 4 of 5 moves it to 3, the new last one.
    m_selection = std::min(*m_selection, m_messages.size() - 1);
    changed();
}

void MessagesModel::deleteAll()
{
    const bool hadMessages = !m_messages.empty();
    m_messages.clear();
    if (hadMessages) {
        save();
    }
    // A visible window with an empty list is closed too, although there was nothing to save.
    if (hadMessages || m_visible) {
        hideAndRemoveIcon();
    }
}

void MessagesModel::close()
{
    m_visible = false;
    update(false);
}

void MessagesModel::view()
{
    m_visible = true;
    update(true);
}

void MessagesModel::togglePin()
{
    m_pinned = !m_pinned;
    changed();
}

} // namespace veskar::messaging
