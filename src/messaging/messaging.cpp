// Alerts, instant and delayed messages, and the messaging server of a port.
#include "messaging/messaging.h"

#include "chat/rooms.h"
#include "core/chat_feed.h"
#include "core/chat_views.h"
#include "core/fragment.h"
#include "core/log_sink.h"
#include "core/networks.h"
#include "core/packet_body.h"
#include "core/port.h"
#include "core/presence.h"
#include "core/room_bodies.h"
#include "files/file_services.h"
#include "files/shell_runner.h"
#include "messaging/message_bodies.h"
#include "messaging/port_messages.h"
#include "permissions/pending_request.h"
#include "permissions/request_actions.h"
#include "permissions/request_sender.h"
#include "platform/event_loop.h"
#include "platform/host_info.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <unistd.h>

namespace veskar::messaging {

namespace {

// Subject and text travel with their two NULs and the receipt byte.
constexpr std::size_t messageOverheadBytes = 3;
constexpr std::size_t dateTimeBytesMax = 128;

// Writes subject, NUL, text, NUL and the receipt byte, the order readMessageRun expects. Subject
// "hi" with text "you" takes 2 + 1 + 3 + 1 + 1 = 8 bytes, the two lengths plus
// messageOverheadBytes.
void writeMessageRun(platform::ByteWriter run, std::string_view subject, std::string_view text,
                     bool wantsReceipt)
{
    run.cString(subject);
    run.cString(text);
    run.u8(wantsReceipt ? 1 : 0);
}

struct MessageRun {
    std::string subject;
    std::string text;
    bool wantsReceipt = false;
};

// Subject, text and the receipt byte from offset; nothing when the texts do not end.
std::optional<MessageRun> readMessageRun(std::span<const std::uint8_t> record, std::size_t offset)
{
    platform::ByteReader run = core::BodyReader(record).readerAt(offset);
    auto subject = run.cString();
    // The text is read only when the subject ended properly, as its start is known only then.
    auto text = subject ? run.cString() : std::nullopt;
    if (!subject || !text) {
        return std::nullopt;
    }
    // A record that stops after the text is still accepted and counts as not asking for a receipt.
    // Any byte other than 0 asks for one.
    const bool receipt = run.remaining() > 0 && run.u8() != 0;
    return MessageRun{std::move(*subject), std::move(*text), receipt};
}

// A message never grows past what a large packet may carry; the text gives way, cut between two
// characters as the network sends them.
std::string_view fitText(const platform::TextEncoding& encoding, std::string_view subject,
                         std::string_view text, std::size_t fixedBytes)
{
    const std::size_t room = core::largePacketBodyBytesMax - fixedBytes - messageOverheadBytes;
    // The subject takes its space first and the text gets the rest: with room for 100 bytes and a
    // subject of 30, the text keeps at most 70. The cut subject is local, so the callers cut their
    // own copy as well.
    subject = encoding.cut(subject, room);
    return encoding.cut(text, room - subject.size());
}

} // namespace

Messaging::Messaging(Uses uses)
    : m_uses(uses), m_window(std::make_unique<MessagesModel>(*this)),
      m_runner(std::make_unique<files::ShellRunner>(uses.loop))
{
    // This is only the default. openFile can be replaced, and questionAnswered also copes with an
    // empty one.
    openFile = [this](const std::string& path) { return m_runner->run(path, {}); };
}

Messaging::~Messaging() = default;

void Messaging::playSound(std::string_view name)
{
    m_uses.feed.playSound(name);
}

std::string Messaging::localDateTime() const
{
    // When arrivalTime is set, its text takes the place of the clock's.
    if (arrivalTime) {
        return arrivalTime();
    }
    const auto now = static_cast<std::time_t>(m_uses.loop.clock().wallSeconds());
    std::tm local{};
    if (!::localtime_r(&now, &local)) {
        return {};
    }
    char text[dateTimeBytesMax] = {};
    // The date and time follow the locale. strftime returns 0 when the result does not fit the
    // buffer, and the text is then empty rather than cut off.
    const std::size_t length = std::strftime(text, sizeof text, "%x %X", &local);
    return std::string(text, length);
}

// ---------------------------------------------------------------- alerts

void Messaging::sendAlert(core::Port& port, const core::PeerUser& user, const core::Room& room,
                          std::string_view text)
{
    if (!port.link()) {
        return;
    }
    core::Packet alert(core::PacketType::Alert);
    alert.setTarget(user.id.address, user.id.slot);
    alert.setRoomKey(room.key());
    core::BodyWriter(alert).text(alertBody::textOffset, core::nonNullText(text), alertBody::textFieldBytes);
    port.link()->send(alert);
}

void Messaging::onAlert(core::Port& port, const core::Packet& packet)
{
    // Both the room and the sender must be known here. Otherwise the alert leaves no line in a
    // room and gets no receipt.
    core::Room* room = port.findRoom(packet.roomKey());
    core::PeerUser* sender = port.findUser(core::senderOf(packet));
    if (!room || !sender) {
        return;
    }
    const std::string text = core::BodyReader(packet).text(alertBody::textOffset, alertBody::textFieldBytes);
    std::string line = "User " + sender->displayName + " sends an alert message";
    if (!text.empty()) {
        line += " (" + text + ")";
    }
    // Read once, so that the receipt's flag agrees with what the user gets. With alerts switched
    // off, the receipt still goes out with flag 0 and the line still appears in the room; the
    // sound, the raised window and the call for attention are left out.
    const bool shown = m_uses.settings.showAlerts;
    core::Packet receipt(core::PacketType::Notice);
    receipt.setTarget(sender->id.address, sender->id.slot);
    receipt.setRoomKey(packet.roomKey());
    core::BodyWriter body(receipt);
    body.u8(core::noticeBody::kindOffset, core::NoticeKind::alertReceipt);
    body.u8(core::noticeBody::flagOffset, shown ? 1 : 0);
    if (shown) {
        if (m_uses.feed.hasWindow(*room)) {
            m_uses.chatView.showRoom(*room);
        }
        playSound(alertSoundEvent);
    }
    if (port.link()) {
        port.link()->send(receipt);
    }
    m_uses.feed.systemNotice(*room, line);
    if (shown) {
        m_uses.feed.callAttention(*room, core::roomDescription(*room), line);
    }
}

// ---------------------------------------------------------------- messages

void Messaging::sendInstantMessage(core::Port& port, const core::PeerUser& to, std::string_view subject,
                                   std::string_view text, bool wantsReceipt)
{
    if (!port.link()) {
        return;
    }
    const platform::TextEncoding& encoding = port.network().encoding();
    text = fitText(encoding, subject, text, 0);
    // The same limit that fitText applied to the subject, the large packet's maximum less 3.
    // Subject, text and overhead together therefore stay within one large packet.
    subject = encoding.cut(subject, core::largePacketBodyBytesMax - messageOverheadBytes);
    const std::size_t bodyBytes = subject.size() + text.size() + messageOverheadBytes;
    // The test is strict: a body of exactly singlePacketBytesMax already goes out as a large
    // packet. Both forms carry the same run from the same offset.
    if (bodyBytes < core::instantMessage::singlePacketBytesMax) {
        core::Packet message(core::PacketType::InstantMessage);
        message.setTarget(to.id.address, to.id.slot);
        writeMessageRun(core::BodyWriter(message).writerAt(core::instantMessage::subjectOffset), subject,
                        text, wantsReceipt);
        port.link()->send(message);
        return;
    }
    core::LargePacket message(core::PacketType::InstantMessage, bodyBytes);
    message.setTarget(to.id.address, to.id.slot);
    writeMessageRun(core::BodyWriter(message.bytes()).writerAt(core::instantMessage::subjectOffset), subject,
                    text, wantsReceipt);
    port.sendLarge(message);
}

void Messaging::sendMessage(core::Port& port, std::string_view nick, std::string_view workstation,
                            std::string_view subject, std::string_view text, bool wantsReceipt)
{
    // A recipient who is present gets the message directly. Only when nobody on the port has this
    // nick and workstation does it take the way over the messaging server.
    if (const core::PeerUser* present = port.findUserByNickAndComputer(nick, workstation)) {
        sendInstantMessage(port, *present, subject, text, wantsReceipt);
        return;
    }
    m_uses.feed.systemNotice(port.mainRoom(), contactingServerText);
    text = fitText(port.network().encoding(), subject, text, delayedMessage::fixedBodyBytes);
    subject = port.network().encoding().cut(subject,
                                            core::largePacketBodyBytesMax - delayedMessage::fixedBodyBytes);
    // The body is sized exactly. Four name fields of 16 bytes and 3 bytes of overhead make 67, so
    // a subject of 5 and a text of 10 bytes need 82.
    core::LargePacket message(core::PacketType::DelayedMessageStore,
                              delayedMessage::fixedBodyBytes + subject.size() + text.size());
    core::BodyWriter body(message.bytes());
    const core::OwnIdentity& own = m_uses.own;
    const platform::TextEncoding& encoding = port.network().encoding();
    body.textField(delayedMessage::senderNickOffset, own.wireNick(encoding));
    body.textField(delayedMessage::senderWorkstationOffset, own.wireComputerName(encoding));
    body.textField(delayedMessage::recipientNickOffset, nick);
    body.textField(delayedMessage::recipientWorkstationOffset, workstation);
    writeMessageRun(body.writerAt(delayedMessage::subjectOffset), subject, text, wantsReceipt);

    permissions::PendingRequest record;
    record.kind = core::code(core::PacketType::DelayedMessageStore);
    record.inner = core::Packet(core::PacketType::DelayedMessageStore);
    // The message itself travels in large, while inner carries only the packet type. Moving it
    // ends the use of body, which writes into the message's bytes, so all fields must be filled in
    // before this.
    record.large = std::move(message);
    m_uses.requestSender.send(port, std::move(record), {}, permissions::requestTimeoutMs);
}

void Messaging::instantMessageArrived(core::Port& port, const core::PeerUser& from,
                                      const std::string& subject, const std::string& text, bool wantsReceipt)
{
    // The writer is present, so addMessage takes the names from the user entry and the two name
    // arguments keep their empty defaults.
    m_window->addMessage(port, &from, subject, text, wantsReceipt);
}

void Messaging::onDelayedMessageStore(core::Port& port, const core::LargePacket& packet)
{
    // Without the server flag, or with storedMessagesMax messages already waiting, the message is
    // dropped and nothing is sent back from here.
    if (!(port.portFlags & core::PortFlag::delayedMsgServer) ||
        messaging::portMessages(port).stored.size() >= storedMessagesMax) {
        return;
    }
    // Expiry is counted from this time, when the message reached this server, not from when it was
    // written.
    const auto now = static_cast<std::uint32_t>(m_uses.loop.clock().wallSeconds());
    messaging::portMessages(port).stored.push_back(StoredMessage{packet, now});
    // On disk before anything else happens: a crash or a closed terminal loses nothing it kept.
    if (!tryDeliveries(port)) {
        persist(port);
    }
}

void Messaging::deliver(core::Port& port, core::LargePacket& packet, const core::PeerUser& to)
{
    // The stored record is reused as the delivery: only the target and the type change, so the
    // addressee finds names, subject and text at the offsets the sender used.
    packet.setTarget(to.id.address, to.id.slot);
    packet.setType(core::PacketType::DelayedMessageDelivery);
    port.sendLarge(packet);
}

bool Messaging::tryDeliveries(core::Port& port)
{
    // Without a link nothing is sent and nothing expires; the messages wait for a later call.
    // False tells the caller that the file was not written here.
    if (messaging::portMessages(port).stored.empty() || !port.link()) {
        return false;
    }
    const std::int64_t now = m_uses.loop.clock().wallSeconds();
    // The list is taken out of the port before anything is sent, so a message stored during the
    // loop goes into the emptied list and cannot upset the iteration. The clear() is needed
    // because a moved-from vector is not guaranteed to be empty.
    std::vector<StoredMessage> waiting = std::move(messaging::portMessages(port).stored);
    messaging::portMessages(port).stored.clear();
    std::vector<StoredMessage> kept;
    for (StoredMessage& message : waiting) {
        const core::BodyReader body(message.packet.bytes());
        const core::PeerUser* addressee =
            port.findUserByNickAndComputer(body.textField(delayedMessage::recipientNickOffset),
                                           body.textField(delayedMessage::recipientWorkstationOffset));
        // Presence is checked before age, so a message past its time is still delivered if its
        // addressee is here now.
        if (addressee) {
            deliver(port, message.packet, *addressee);
            continue;
        }
        // If the clock was set back since the message was stored, its age counts as 0 instead of
        // negative.
        const std::int64_t ageSeconds = std::max<std::int64_t>(0, now - message.storedTime);
        // The division counts whole days. A message that is keepDaysMax and a half days old stays;
        // it goes once keepDaysMax + 1 full days have passed.
        if (ageSeconds / secondsPerDay > keepDaysMax) {
            continue; // expired
        }
        kept.push_back(std::move(message));
    }
    // Must be worked out before the new arrivals are appended. With 5 waiting, 2 delivered and 2
    // arrived meanwhile, the sizes would both be 5 and the change would go unnoticed. Moving
    // elements out of waiting does not alter its size.
    const bool changed = kept.size() != waiting.size();
    // Whatever arrived while sending stays behind the older messages.
    std::move(messaging::portMessages(port).stored.begin(), messaging::portMessages(port).stored.end(),
              std::back_inserter(kept));
    messaging::portMessages(port).stored = std::move(kept);
    if (changed) {
        persist(port); // delivered or expired: the file keeps only what still waits
    }
    return changed;
}

void Messaging::onDelayedMessageDelivery(core::Port& port, const core::LargePacket& packet)
{
    const auto message = readMessageRun(packet.bytes(), delayedMessage::subjectOffset);
    // A record whose texts do not end, or with neither subject nor text, is ignored: no entry, no
    // receipt and no sound.
    if (!message || (message->subject.empty() && message->text.empty())) {
        return;
    }
    const core::BodyReader body(packet.bytes());
    // The null sender marks a delayed delivery, so the writer's names come from the record instead
    // of a user entry.
    m_window->addMessage(port, nullptr, message->subject, message->text, message->wantsReceipt,
                         body.textField(delayedMessage::senderNickOffset),
                         body.textField(delayedMessage::senderWorkstationOffset));
    playSound(messageSoundEvent);
}

std::size_t Messaging::storedCount(const core::Port& port) const
{
    return messaging::portMessages(port).stored.size();
}

// ---------------------------------------------------------------- leaving a port

bool Messaging::handOverStoredMessages(core::Port& port, bool forced, std::string_view reason)
{
    // False means there is nothing to hand over and the port is not closed from here. True means
    // this class closes it, either later or, when nobody can be asked, before returning.
    if (messaging::portMessages(port).stored.empty()) {
        return false;
    }
    if (messaging::portMessages(port).handingOver) {
        return true; // already asking; the port closes when that ends
    }
    // Neither answering as a server nor storing anything new from here on.
    port.portFlags &= ~core::PortFlag::delayedMsgServer;
    m_uses.feed.systemNotice(port.mainRoom(), contactingServerText);
    permissions::PendingRequest record;
    record.kind = core::code(core::PacketType::MessagingServerQuery);
    record.inner = core::Packet(core::PacketType::MessagingServerQuery);
    // The close is finished only when the query ends, so its arguments travel in the record for
    // finishClose to use.
    record.closeForced = forced;
    record.closeReason = std::string(reason);
    // The record is passed without a move because storeAndClose still needs its close arguments
    // when send returns 0.
    if (m_uses.requestSender.send(port, record, {}, permissions::serverQueryTimeoutMs) == 0) {
        // Nobody can be asked: the messages go to the store file and the port closes now.
        storeAndClose(port, record);
        return true;
    }
    messaging::portMessages(port).handingOver = true;
    return true;
}

void Messaging::finishClose(core::Port& port, const permissions::PendingRequest& record)
{
    // Reset before the port closes. Both callers have also emptied the stored list by now, so if
    // closing asks for a handover again, it gets false instead of starting another query.
    messaging::portMessages(port).handingOver = false;
    m_uses.presence.closePort(port, record.closeForced, record.closeReason);
}

void Messaging::handOverTo(core::Port& port, const core::UserId& server,
                           const permissions::PendingRequest& record)
{
    for (StoredMessage& message : messaging::portMessages(port).stored) {
        message.packet.setTarget(server.address, server.slot);
        message.packet.setType(core::PacketType::DelayedMessageStore);
        port.sendLarge(message.packet);
    }
    // The list must be empty before persist(), which then removes the file. Otherwise the messages
    // would be loaded again at the next start although another server has them.
    messaging::portMessages(port).stored.clear();
    persist(port); // another server keeps them now
    finishClose(port, record);
}

std::string Messaging::storePath(std::uint8_t portNumber) const
{
    return m_uses.host.dataDir() + "/" + storeFileName(portNumber);
}

void Messaging::persist(core::Port& port)
{
    PortMessages& messages = messaging::portMessages(port);
    // Only ports of a LAN network have a store file. One that could not be set aside is not
    // touched either, so what it holds is not overwritten.
    if (!port.network().isLan() || messages.fileLeftAlone) {
        return;
    }
    const std::string path = storePath(port.number());
    bool written = true;
    if (messages.stored.empty()) {
        // An empty list is represented by no file at all, so a file that is already missing counts
        // as success.
        written = ::unlink(path.c_str()) == 0 || errno == ENOENT;
    } else {
        written = writeStoreFile(path, encodeStore(messages.stored), storeWriteFault);
    }
    if (written) {
        messages.writeFailed = false;
        return;
    }
    // The user is told once per series of failures. A successful write resets the flag, so a later
    // failure is reported again.
    if (!messages.writeFailed) {
        messages.writeFailed = true;
        const std::string text = "Delayed messages of port " + std::to_string(port.number()) +
                                 " could not be written to " + path + "; they are kept while Veskar runs";
        m_uses.feed.systemNotice(port.mainRoom(), text);
        m_uses.log.logLine(text);
    }
}

void Messaging::storeAndClose(core::Port& port, const permissions::PendingRequest& record)
{
    PortMessages& messages = messaging::portMessages(port);
    persist(port); // written whenever they changed; once more in case the last write failed
    if (messages.writeFailed || messages.fileLeftAlone) {
        // The file does not hold them: rather than lose the messages, this run keeps them (all of
        // them: what the file holds is older) and gives them back when the port opens again.
        m_unsaved[port.number()] = std::move(messages.stored);
    }
    messages.stored.clear();
    finishClose(port, record);
}

void Messaging::loadStore(core::Port& port)
{
    const std::string path = storePath(port.number());
    auto& stored = messaging::portMessages(port).stored;
    // Messages this run kept because their file could not be written are the whole truth; the
    // file, when there is one, is older than they are.
    if (auto unsaved = m_unsaved.find(port.number()); unsaved != m_unsaved.end()) {
        // Should this write fail as well, writeFailed is set again and storeAndClose puts the
        // messages back into m_unsaved.
        stored = std::move(unsaved->second);
        m_unsaved.erase(unsaved);
        persist(port);
        return;
    }
    const auto data = readStoreFile(path);
    std::optional<DecodedStore> decoded;
    if (data) {
        decoded = decodeStore(*data);
        for (StoredMessage& message : decoded->messages) {
            // Messages beyond storedMessagesMax are not taken, the same limit that applies to new
            // arrivals.
            if (stored.size() < storedMessagesMax) {
                stored.push_back(std::move(message));
            }
        }
    }
    // Two cases lead here: the file was read but is damaged, or it exists and cannot be read. A
    // file that does not exist is neither, so a port without stored messages opens without a
    // notice. decoded has a value whenever data has one.
    if ((data && decoded->damaged()) || (!data && storeFileExists(path))) {
        // What could not be taken back is never deleted: the file goes aside, and the user hears
        // of it.
        std::string what;
        if (!data) {
            what = " cannot be read";
        } else if (!decoded->magicOk) {
            what = " is not a delayed messages file";
        } else {
            what = " is damaged (" + std::to_string(decoded->messages.size()) + " message(s) taken back)";
        }
        const auto aside = setStoreFileAside(path);
        // Has to be set before the persist() at the end, which would otherwise overwrite or delete
        // the file that could not be moved.
        if (!aside) {
            messaging::portMessages(port).fileLeftAlone = true;
        }
        const std::string text =
            path + what +
            (aside ? "; it was kept as " + *aside : " and could not be set aside; it is left as it is");
        m_uses.feed.systemNotice(port.mainRoom(), text);
        m_uses.log.logLine(text);
    }
    persist(port); // the file holds exactly what this port keeps now
}

std::size_t Messaging::unsavedCount() const
{
    std::size_t count = 0;
    for (const auto& [number, messages] : m_unsaved) {
        count += messages.size();
    }
    return count;
}

// ---------------------------------------------------------------- message boxes

void Messaging::showMessage(std::string_view text)
{
    m_uses.chatView.messageBox(text);
}

QuestionModel* Messaging::askQuestion(std::string text, std::uint16_t code, QuestionModel::Subject subject)
{
    // At the limit no box is opened and the caller gets null, so the question remains unanswered.
    if (m_questions.size() >= openQuestionsMax) {
        return nullptr;
    }
    m_questions.push_back(std::make_unique<QuestionModel>(*this, std::move(text), code, std::move(subject)));
    // The reference stays good when m_questions grows, as the vector moves only the pointers. The
    // box is in the list before it is opened, so questionAnswered can find it from the start.
    QuestionModel& box = *m_questions.back();
    m_uses.view.open(&box);
    return &box;
}

void Messaging::questionAnswered(QuestionModel& box, bool yes)
{
    auto it =
        std::find_if(m_questions.begin(), m_questions.end(), [&](const auto& q) { return q.get() == &box; });
    // An answered box has left the list, so a second answer to it does nothing.
    if (it == m_questions.end()) {
        return;
    }
    // The box closes first; what its answer does may open other boxes.
    std::unique_ptr<QuestionModel> closing = std::move(*it);
    m_questions.erase(it);
    closing->closeViews();
    // This refers into the box, which closing keeps alive until the last statement. Code that uses
    // subject has to stay above that.
    const QuestionModel::Subject& subject = closing->subject();
    auto deletePath = [&] {
        if (!subject.path.empty()) {
            ::unlink(subject.path.c_str());
            m_uses.files.filesChanged();
        }
    };
    switch (closing->code()) {
    case QuestionCode::deleteFile:
        if (yes) {
            deletePath();
        }
        break;
    case QuestionCode::openFile:
        // A missing openFile and one that returns false are treated alike: the user sees the error
        // text with the path.
        if (yes && !subject.path.empty() && !(openFile && openFile(subject.path))) {
            showMessage(subject.path + std::string(errorExecutingText));
        }
        break;
    case QuestionCode::closePort:
        if (yes) {
            // The port is looked up by its serials because it may have closed while the question
            // was open.
            if (core::Port* port = m_uses.networks.findPort(subject.network, subject.port)) {
                m_uses.presence.closePort(*port, false);
            }
        }
        break;
    case QuestionCode::keepPartialFile:
        // Here No is the answer that deletes, the reverse of deleteFile. Yes leaves the partial
        // file where it is.
        if (!yes) {
            deletePath();
        }
        break;
    default:
        break;
    }
    // The box's own yes() or no() is still on the stack.
    m_uses.loop.deleteLater(std::move(closing));
}

void QuestionModel::yes()
{
    m_owner.questionAnswered(*this, true);
}

void QuestionModel::no()
{
    m_owner.questionAnswered(*this, false);
}

// ---------------------------------------------------------------- compose windows

ComposeModel* Messaging::composeTo(core::Port* port, const core::PeerUser* user,
                                   std::optional<std::string> subject)
{
    // At the limit the result is null and no window opens.
    if (m_composers.size() >= openComposersMax) {
        return nullptr;
    }
    m_composers.push_back(std::make_unique<ComposeModel>(*this));
    ComposeModel& window = *m_composers.back();
    // The choices are filled in before the window opens, so its views start from the finished
    // state.
    window.preselect(port, user, std::move(subject));
    m_uses.view.open(&window);
    return &window;
}

ComposeModel* Messaging::composeReply(core::Port* port, const std::string& nick,
                                      const std::string& workstation, const std::string& subject)
{
    if (m_composers.size() >= openComposersMax) {
        return nullptr;
    }
    m_composers.push_back(std::make_unique<ComposeModel>(*this));
    ComposeModel& window = *m_composers.back();
    window.prepareReply(port, nick, workstation, subject);
    m_uses.view.open(&window);
    return &window;
}

void Messaging::composeClosed(ComposeModel& window)
{
    auto it = std::find_if(m_composers.begin(), m_composers.end(),
                           [&](const auto& w) { return w.get() == &window; });
    if (it == m_composers.end()) {
        return;
    }
    std::unique_ptr<ComposeModel> closing = std::move(*it);
    // Out of the list before its views close, so a further call for the same window finds nothing
    // and returns.
    m_composers.erase(it);
    closing->closeViews();
    // The window's own close() is still on the stack.
    m_uses.loop.deleteLater(std::move(closing));
}

void Messaging::install(core::Dispatcher& table, permissions::RequestActions& actions)
{
    // The handlers registered here and the two actions below capture this, so the Messaging object
    // must live as long as they can be called.
    table.on(core::PacketType::Alert, core::HandleWhen::ActiveOnly,
             [this](core::Port& port, const core::Packet& packet) { onAlert(port, packet); });
    table.onLarge(
        core::PacketType::DelayedMessageStore,
        [this](core::Port& port, const core::LargePacket& packet) { onDelayedMessageStore(port, packet); });
    table.onLarge(core::PacketType::DelayedMessageDelivery,
                  [this](core::Port& port, const core::LargePacket& packet) {
                      onDelayedMessageDelivery(port, packet);
                  });
    // The two ways a handover ends: with a server's id the messages are sent there, without one
    // they go to the store file. Either way the port is closed afterwards through finishClose.
    actions.handOverMessages = [this](core::Port& port, const core::UserId& server,
                                      const permissions::PendingRequest& record) {
        handOverTo(port, server, record);
    };
    actions.storeMessagesAndClose = [this](core::Port& port, const permissions::PendingRequest& record) {
        storeAndClose(port, record);
    };
}

} // namespace veskar::messaging
