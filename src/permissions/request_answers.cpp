// The requester's side: answers to this instance's requests, and their time-outs.
#include "core/chat_feed.h"
#include "core/model_listener.h"
#include "core/networks.h"
#include "core/port.h"
#include "core/presence.h"
#include "core/request_answer.h"
#include "core/settings.h"
#include "permissions/permission_views.h"
#include "permissions/port_permissions.h"
#include "permissions/request_outcome.h"
#include "permissions/requests.h"

namespace veskar::permissions {

namespace {

using AnswerView = core::RequestAnswer<const core::Packet>;

// Owner and talk rights of a RoomJoin.
constexpr std::size_t roomJoinOwnerOffset = 28;
constexpr std::size_t roomJoinTalkOffset = 29;
// One more than a byte can hold: the search for a free room number counts steps up to 256, which a
// std::uint8_t counter would never reach.
constexpr std::uint16_t roomNumbersCount = 256;

// Brings a byte from the wire to 0 or 1, so 255 becomes 1.
std::uint8_t flag(std::uint8_t value)
{
    return value != 0 ? 1 : 0;
}

// Finds the room by the key in the held packet; null when the port has no such room, which callers
// must expect.
core::Room* roomOf(core::Port& port, const core::Packet& inner)
{
    return port.findRoom(inner.roomKey());
}

// Words the prompt by the kind of request. When the answering user is not known on the port the
// nick is empty, and the texts that name a user end after their fixed part.
std::string promptText(std::uint8_t kind, const core::Room& room, const core::PeerUser* answering)
{
    const std::string nick = answering ? answering->nick : std::string();
    switch (kind) {
    case 0:
    case 9:
        return "Please enter password for " + core::roomDescription(room);
    case 22:
        return "Please enter conference password for " + core::roomDescription(room);
    case 23:
        return "Please enter chat password for user " + nick;
    case 12:
        return "Please enter receive-file password for " + nick;
    case 33:
        return "Please enter file browsing password for user " + nick;
    case 11:
        return "Please enter file demand password for user " + nick;
    case 13:
        return "Please enter remote execution password for user " + nick;
    default:
        return "Please enter password for user " + nick;
    }
}

} // namespace

void Requests::onRequestAnswer(core::Port& port, const core::Packet& answer)
{
    const AnswerView view(answer);
    const std::uint32_t token = view.requestToken();
    PendingRequest* pending = permissions::portPermissions(port).pending.find(token);
    if (!pending) {
        return; // late, a second answer, or forged
    }
    const core::UserId sender = core::senderOf(answer);
    if (pending->targetsOneUser() && sender != pending->target) {
        return; // only the user asked may answer
    }
    if (port.link()) {
        port.link()->control(core::LinkEvent::CancelRequestTimer, token);
    }
    core::PeerUser* answering = port.findUser(sender);

    if (view.granted()) {
        actOnGrant(port, *permissions::portPermissions(port).pending.take(token), answer);
        return;
    }
    core::Room* room = roomOf(port, pending->inner);
    if (room && view.reason() == core::RefusalReason::AwaitingConfirmation) {
        // One line per request however often its owner says it is still asking.
        if (pending->waitingLine == 0) {
            pending->waitingLine = m_uses.feed.replaceableNotice(*room, waitingText);
        }
        m_uses.requestSender.send(port, *pending, {}, confirmationTimeoutMs, true);
        return; // still pending: the owner has yet to click
    }
    PendingRequest record = *permissions::portPermissions(port).pending.take(token);
    if (!room) {
        return;
    }
    const core::LineTag waiting = record.waitingLine;
    record.waitingLine = 0;
    const RequestOutcome outcome(port, record, answering);
    switch (view.reason().value_or(core::RefusalReason::AwaitingConfirmation)) {
    case core::RefusalReason::InvalidPassword:
        m_uses.feed.replacingNotice(*room, waiting, outcome.refused(core::RefusalReason::InvalidPassword));
        openPasswordPrompt(port, *room, record, answering);
        break;
    case core::RefusalReason::PermissionDenied:
    case core::RefusalReason::NoSuchFile:
        m_uses.feed.replacingNotice(*room, waiting, outcome.refused(*view.reason()), true);
        break;
    case core::RefusalReason::AwaitingConfirmation:
        break; // reasons we do not know are ignored
    }
}

void Requests::actOnGrant(core::Port& port, PendingRequest record, const core::Packet& answer)
{
    const AnswerView view(answer);
    const core::UserId sender = core::senderOf(answer);
    core::PeerUser* answering = port.findUser(sender);
    core::PortLink* link = port.link();
    core::Room& main = port.mainRoom();
    const RequestOutcome outcome(port, record, answering);
    // A request that waited for its owner's click says how it ended where it said it waits.
    if (record.waitingLine != 0 && record.kind != 13) {
        if (core::Room* waitedIn = roomOf(port, record.inner)) {
            m_uses.feed.replacingNotice(*waitedIn, record.waitingLine, outcome.granted());
        }
    }
    switch (record.kind) {
    case 0:
        main.owned = flag(view.mayOwn());
        main.myTalk = flag(view.mayTalk());
        main.accessMode = code(privacyModeFrom(view.accessMode()));
        main.chatMode = code(privacyModeFrom(view.chatMode()));
        m_uses.listener.roomChanged(main);
        break;
    case 9: {
        core::BodyWriter body(record.inner);
        body.u8(roomJoinOwnerOffset, flag(view.mayOwn()));
        body.u8(roomJoinTalkOffset, flag(view.mayTalk()));
        break;
    }
    case 23: {
        if (!link) {
            return;
        }
        if (!record.inner.roomKey().ownerAddress.isZero()) {
            // A chat that goes on with a partner who came back keeps the key it has.
            if (actions.openPrivateChat) {
                actions.openPrivateChat(port, record.inner);
            }
            return;
        }
        const std::uint8_t start = port.roomNumberCounter;
        std::optional<std::uint8_t> number;
        for (std::uint16_t step = 0; step < roomNumbersCount && !number; ++step) {
            const auto candidate = static_cast<std::uint8_t>(start + step);
            if (!port.findRoom(core::RoomKey{link->ownAddress(), link->ownSlot(), candidate})) {
                number = candidate;
            }
        }
        if (!number) {
            m_uses.feed.systemNotice(main, "Too many rooms");
            return;
        }
        port.roomNumberCounter = static_cast<std::uint8_t>(*number + 1);
        record.inner.setRoomKey(core::RoomKey{link->ownAddress(), link->ownSlot(), *number});
        if (actions.openPrivateChat) {
            actions.openPrivateChat(port, record.inner);
            return;
        }
        break;
    }
    case 11: {
        const auto folder = view.fileFolder();
        const auto name = view.fileName();
        if (answering && folder && name && actions.receiveGrantedFile) {
            actions.receiveGrantedFile(port, *answering, *folder, *name, view.fileSize(),
                                       view.transferToken());
        }
        return;
    }
    case 12:
        if (answering && actions.sendOfferedFile) {
            actions.sendOfferedFile(port, *answering, record, view.transferToken());
        }
        return;
    case 13:
        m_uses.feed.replacingNotice(main, record.waitingLine, outcome.ran());
        return;
    case 30:
        if (answering) {
            m_uses.feed.systemNotice(main,
                                     answering->displayName + " stores your message for later delivery");
        }
        if (record.large) {
            record.large->setTarget(sender.address, sender.slot);
            port.sendLarge(*record.large);
            return;
        }
        record.inner.setTarget(sender.address, sender.slot);
        break;
    case 32:
        // Hands over and closes the port: nothing of the port may be touched afterwards.
        if (actions.handOverMessages) {
            actions.handOverMessages(port, sender, record);
        }
        return;
    default:
        break; // the inner packet goes unchanged (MemberState, FolderList)
    }
    if (link) {
        link->send(record.inner);
    }
}

void Requests::onRequestTimeout(core::Port& port, std::uint32_t token)
{
    auto record = permissions::portPermissions(port).pending.take(token);
    if (!record) {
        return; // answered meanwhile
    }
    if (record->proceedOnTimeout) {
        if (record->large) {
            port.sendLarge(*record->large);
        } else if (port.link()) {
            port.link()->send(record->inner);
        }
        return;
    }
    if (record->kind == 32) {
        if (actions.storeMessagesAndClose) {
            actions.storeMessagesAndClose(port, *record);
        }
        return;
    }
    core::Room* room = roomOf(port, record->inner);
    core::Room& where = room ? *room : port.mainRoom();
    if (record->kind == 30) {
        m_uses.feed.systemNotice(where, "Delayed message was not delivered. No server found in this port.",
                                 true);
    } else {
        m_uses.feed.replacingNotice(where, record->waitingLine,
                                    RequestOutcome(port, *record, nullptr).timedOut());
    }
}

void Requests::openPasswordPrompt(core::Port& port, core::Room& room, const PendingRequest& record,
                                  const core::PeerUser* answering)
{
    if (m_prompts.size() >= openPromptsMax) {
        return;
    }
    const PasswordPromptModel::Context context{port.network().serial(), port.serial(), room.serial()};
    m_prompts.push_back(std::make_shared<PasswordPromptModel>(
        *this, port.network().encoding().toUtf8(promptText(record.kind, room, answering)), record, context));
    m_uses.view.open(m_prompts.back().get());
}

} // namespace veskar::permissions
