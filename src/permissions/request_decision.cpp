// Deciding the requests of others: the owner's side of requests and consent.
#include "core/chat_feed.h"
#include "core/model_listener.h"
#include "core/networks.h"
#include "core/port.h"
#include "core/presence.h"
#include "core/request_answer.h"
#include "core/request_envelope.h"
#include "core/settings.h"
#include "permissions/permission_table.h"
#include "permissions/permission_views.h"
#include "permissions/port_permissions.h"
#include "permissions/requests.h"
#include "platform/event_loop.h"
#include "platform/guest_path.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <limits>

namespace veskar::permissions {

namespace {

using AnswerView = core::RequestAnswer<core::Packet>;
using EnvelopeView = core::RequestEnvelope<const core::Packet>;

// The extra area as a run of NUL-terminated texts.
platform::ByteReader extraReader(const core::Packet& request)
{
    return platform::ByteReader(EnvelopeView(request).extra());
}

// A guest path from the wire, in local text.
std::string localPath(const core::Port& port, const std::string& wirePath)
{
    return port.network().encoding().toUtf8(wirePath);
}

} // namespace

struct Requests::Decision {
    core::Port& port;
    const core::Packet& request;
    core::Packet answer;
    std::string who;                     // "User nick from computer"
    core::Room* room = nullptr;          // the room the request concerns, if any
    core::PeerUser* requester = nullptr; // the requesting user, when known on the port

    AnswerView view() { return AnswerView(answer); }
    std::uint8_t kind() const { return EnvelopeView(request).requestKind(); }
    // The password offered, read as the network reads text: passwords are kept in UTF-8.
    std::string password() const
    {
        return port.network().encoding().toUtf8(EnvelopeView(request).password());
    }
    void refuse(core::RefusalReason reason)
    {
        view().setGranted(false);
        view().setReason(reason);
    }
};

// Prepares an answer and lets the kind choose which method decides. Some kinds and malformed
// requests get no answer at all, in which case the requester's own time-out ends the matter.
void Requests::onRequest(core::Port& port, const core::Packet& request)
{
    if (!port.link() || !port.link()->active()) {
        return;
    }
    const EnvelopeView envelope(request);
    Decision d{port, request, core::makeRequestAnswer(request), {}, nullptr, nullptr};
    d.view().setReason(core::RefusalReason::PermissionDenied);
    d.who = "User " + envelope.requesterNick() + " from " + envelope.requesterWorkstation();
    d.requester = port.findUser(core::senderOf(request));

    switch (envelope.requestKind()) {
    case 0:
    case 9:
        decideRoomEntry(d);
        break;
    case 22:
    case 23:
        decideTalkOrChat(d);
        break;
    case 11:
        decideFileDemand(d);
        break;
    case 12:
        decideFileOffer(d);
        break;
    case 13:
        decideRun(d);
        break;
    case 33:
        decideBrowse(d);
        break;
    case 30:
    case 32:
        // An instance that is not the delayed-message server stays silent rather than refusing;
        // the requester's time-out then deals with the missing server.
        if (port.portFlags & core::PortFlag::delayedMsgServer) {
            d.view().setGranted(true);
            sendAnswer(port, d.answer);
        }
        break;
    default:
        break; // a kind we do not know is never answered
    }
}

// Decides entry to the port's main room (kind 0) or another room (kind 9) from the room's two
// modes. The access mode decides whether the requester gets in, the chat mode whether it may talk,
// and the one offered password is compared with both.
void Requests::decideRoomEntry(Decision& d)
{
    const bool portEntry = d.kind() == 0;
    core::Room* room = portEntry ? &d.port.mainRoom() : d.port.findRoom(d.request.roomKey());
    if (!room || !room->owned || (!portEntry && (room->isMain() || !room->joined))) {
        return;
    }
    d.room = room;
    const PrivacyMode access = privacyModeFrom(room->accessMode);
    const PrivacyMode chat = privacyModeFrom(room->chatMode);
    const RoomPasswords& passwords = roomPasswords(*room, m_uses.settings);
    const bool heard = passwordHeard(d);
    const std::string offered = d.password();
    const bool accessMatches = heard && offered == passwords.access;
    const bool chatMatches = heard && offered == passwords.chat;
    if (access == PrivacyMode::AllowWithPassword || chat == PrivacyMode::AllowWithPassword) {
        // Either password that is asked for here may be the one offered; the answer's talk right
        // would tell a guesser as much as a refusal does.
        notePassword(d, heard,
                     (access == PrivacyMode::AllowWithPassword && accessMatches) ||
                         (chat == PrivacyMode::AllowWithPassword && chatMatches));
    }

    // Starts from a grant with the right to talk and both modes filled in; the branches below take
    // back what does not apply. These fields must be set before openQuery, which keeps the answer
    // as it is at that moment.
    d.view().setGranted(true);
    d.view().setMayTalk(1);
    d.view().setAccessMode(code(access));
    d.view().setChatMode(code(chat));
    switch (access) {
    case PrivacyMode::QueryMe:
        // The query can grant entry alone: unless chat is open to all, the right to talk is left
        // out, even if the right chat password came along.
        if (chat != PrivacyMode::AllowAll) {
            d.view().setMayTalk(0);
        }
        openQuery(d, d.who + " wants to connect to " + core::roomDescription(*room));
        sendAnswer(d.port, d.answer);
        return;
    case PrivacyMode::AllowWithPassword:
        // The right chat password admits as well: whoever may talk may also come in.
        if (!accessMatches && (chat != PrivacyMode::AllowWithPassword || !chatMatches)) {
            d.refuse(core::RefusalReason::InvalidPassword);
            sendAnswer(d.port, d.answer);
            return;
        }
        break;
    case PrivacyMode::DoNotAllow:
        d.refuse(core::RefusalReason::PermissionDenied);
        sendAnswer(d.port, d.answer);
        return;
    case PrivacyMode::AllowAll:
        break;
    }
    // With both modes AllowWithPassword, the chat password admits and gives 1, an access password
    // that differs from it admits and gives 0, and anything else was refused above. With access
    // AllowAll and a wrong chat password the requester enters but may not talk. With chat on
    // QueryMe or DoNotAllow the value stays 0.
    std::uint8_t mayTalk = 0;
    if (chat == PrivacyMode::AllowAll) {
        mayTalk = 1;
    } else if (chat == PrivacyMode::AllowWithPassword) {
        mayTalk = chatMatches ? 1 : 0;
    }
    d.view().setMayTalk(mayTalk);
    sendAnswer(d.port, d.answer);
}

// Handles kind 22 by the chat mode and password of the room, and kind 23 by its row in the
// permission table; from there both go through applySetting.
void Requests::decideTalkOrChat(Decision& d)
{
    PermissionSetting setting;
    std::string text;
    if (d.kind() == 22) {
        core::Room* room = d.port.findRoom(d.request.roomKey());
        // Only the room's owner hands out the right to talk in it; a request about a room we do not
        // own must not be granted from our copy of its modes.
        if (!room || !room->owned || (!room->isMain() && !room->joined)) {
            return;
        }
        d.room = room;
        setting =
            PermissionSetting{privacyModeFrom(room->chatMode), roomPasswords(*room, m_uses.settings).chat};
        text = d.who + " wants permission to talk in " + core::roomDescription(*room);
    } else {
        d.room = &d.port.mainRoom();
        setting = *permissionFor(d.kind(), m_uses.settings);
        text = d.who + " wants to open a private chat";
    }
    applySetting(d, setting, text);
    // A grant made on the spot is recorded before the answer leaves, so that the PrivateChat it
    // brings finds it. When a query was opened, granted is false at this point, and
    // completeRequest can record the grant later.
    if (d.kind() == code(core::PacketType::PrivateChat) && d.view().granted() && d.requester) {
        grantPrivateChat(d.port, *d.requester);
    }
    sendAnswer(d.port, d.answer);
}

// Only a PrivateChat this instance agreed to is taken (or any under "Allow all users"): the grant
// is what the invited side checks when the inviter's packet arrives.
void Requests::grantPrivateChat(core::Port& port, const core::PeerUser& requester)
{
    PortPermissions& permissions = portPermissions(port);
    // Users who have left are dropped first; their serials would otherwise count towards
    // chatGrantsMax and could keep a new grant out.
    std::erase_if(permissions.chatGranted,
                  [&](core::Serial serial) { return !port.findUserBySerial(serial); });
    permissions.grantChat(requester.serial);
}

void Requests::decideFileDemand(Decision& d)
{
    auto extra = extraReader(d.request);
    const auto path = extra.cString();
    std::optional<platform::GuestEntry> entry;
    if (path && path->size() <= requestPathCharsMax) {
        auto found = platform::GuestPath::resolve(m_uses.settings.baseDirectory, localPath(d.port, *path));
        if (found && !found.value->isDirectory &&
            found.value->sizeBytes <= std::numeric_limits<std::uint32_t>::max()) {
            entry = std::move(found.value);
        }
    }
    const platform::TextEncoding& encoding = d.port.network().encoding();
    const std::string name = entry ? encoding.fromUtf8(entry->name) : std::string();
    if (!entry || !d.view().setFileLocation(encoding.fromUtf8(entry->folder), name)) {
        d.refuse(core::RefusalReason::NoSuchFile);
        sendAnswer(d.port, d.answer);
        return;
    }
    d.view().setFileSize(static_cast<std::uint32_t>(entry->sizeBytes));
    applySetting(d, *permissionFor(11, m_uses.settings),
                 d.who + " requires permission to receive your file " + name + " (" +
                     querySizeText(entry->sizeBytes) + ")");
    completeRequest(d.port, d.answer, d.request);
}

// Reads size, folder and name in the order they lie in the extra area. An offer with a part
// missing or an empty name gets no answer.
void Requests::decideFileOffer(Decision& d)
{
    auto extra = extraReader(d.request);
    const std::uint32_t size = extra.u32();
    const auto folder = extra.cString();
    const auto name = extra.cString();
    if (!extra.ok() || !folder || !name || name->empty()) {
        return; // not an offer we can read
    }
    applySetting(d, *permissionFor(12, m_uses.settings),
                 d.who + " requires permission to send file " + *name + " (" + querySizeText(size) + ")");
    completeRequest(d.port, d.answer, d.request);
}

void Requests::decideRun(Decision& d)
{
    auto extra = extraReader(d.request);
    const auto path = extra.cString();
    if (!path) {
        return;
    }
    auto found = platform::GuestPath::resolve(m_uses.settings.baseDirectory, localPath(d.port, *path));
    const bool outside = path->size() > requestPathCharsMax ||
                         (!found && (found.error == platform::GuestPathError::Escapes ||
                                     found.error == platform::GuestPathError::TooLong ||
                                     found.error == platform::GuestPathError::RootMissing));
    if (outside) {
        d.refuse(core::RefusalReason::PermissionDenied);
        sendAnswer(d.port, d.answer);
        return;
    }
    applySetting(d, *permissionFor(13, m_uses.settings),
                 d.who + " requires permission to execute your file " + *path);
    completeRequest(d.port, d.answer, d.request);
}

void Requests::decideBrowse(Decision& d)
{
    auto extra = extraReader(d.request);
    const auto path = extra.cString();
    if (!path) {
        return;
    }
    applySetting(d, *permissionFor(33, m_uses.settings),
                 d.who + " requires permission to browse your folder " + *path);
    completeRequest(d.port, d.answer, d.request);
}

// Turns a mode into a verdict in d.answer without sending it. Under QueryMe, d.answer becomes a
// notice to wait, while the query keeps the version prepared before.
void Requests::applySetting(Decision& d, const PermissionSetting& setting, const std::string& queryText)
{
    switch (setting.mode) {
    case PrivacyMode::AllowAll:
        d.view().setGranted(true);
        break;
    case PrivacyMode::AllowWithPassword: {
        const bool heard = passwordHeard(d);
        const bool matches = heard && setting.matches(d.password());
        notePassword(d, heard, matches);
        if (matches) {
            d.view().setGranted(true);
        } else {
            d.refuse(core::RefusalReason::InvalidPassword);
        }
        break;
    }
    case PrivacyMode::QueryMe:
        openQuery(d, queryText);
        break;
    case PrivacyMode::DoNotAllow:
        d.refuse(core::RefusalReason::PermissionDenied);
        break;
    }
}

// Whether a password from this sender is looked at now, judged by port and user on the monotonic
// clock, which a change of the system time does not move. If not, applySetting answers even the
// right password with InvalidPassword.
bool Requests::passwordHeard(const Decision& d)
{
    return m_passwords.mayTry(d.port.serial(), core::senderOf(d.request), m_uses.loop.clock().monotonicMs());
}

void Requests::notePassword(const Decision& d, bool heard, bool matched)
{
    if (!heard) {
        return; // refused unheard: the wait it is serving stays as it was
    }
    const core::UserId requester = core::senderOf(d.request);
    if (matched) {
        m_passwords.succeeded(d.port.serial(), requester);
    } else if (!d.password().empty()) {
        // A request without a password is how every first attempt goes out; only a password that
        // was tried and is wrong counts.
        m_passwords.failed(d.port.serial(), requester, m_uses.loop.clock().monotonicMs());
    }
}

// Opens the question to the user with the answer as prepared so far; the answer that goes now
// tells the requester to wait. Too many open questions refuse instead.
void Requests::openQuery(Decision& d, const std::string& text)
{
    if (m_queries.size() >= openQueriesMax) {
        d.refuse(core::RefusalReason::PermissionDenied);
        return;
    }
    QueryModel::Context context;
    context.network = d.port.network().serial();
    context.port = d.port.serial();
    if (d.kind() == 0 || d.kind() == 9 || d.kind() == 22) {
        context.room = d.room ? d.room->serial() : 0;
    } else if (d.requester) {
        context.user = d.requester->serial;
    }
    m_queries.push_back(std::make_shared<QueryModel>(*this, d.port.network().encoding().toUtf8(text),
                                                     d.answer, d.request, context));
    d.refuse(core::RefusalReason::AwaitingConfirmation);
    m_uses.view.open(m_queries.back().get());
}

void Requests::completeRequest(core::Port& port, core::Packet answer, const core::Packet& request)
{
    AnswerView view(answer);
    const EnvelopeView envelope(request);
    core::PeerUser* user = port.findUser(core::senderOf(request));
    if (view.granted() && user) {
        auto extra = extraReader(request);
        switch (envelope.requestKind()) {
        case 11: {
            const auto path = extra.cString();
            auto found =
                path ? platform::GuestPath::resolve(m_uses.settings.baseDirectory, localPath(port, *path))
                     : platform::GuestResult<platform::GuestEntry>{};
            std::uint32_t handle = 0;
            if (found && !found.value->isDirectory && actions.sendRequestedFile) {
                const platform::GuestEntry& entry = *found.value;
                const GrantedFile file{entry.relative, entry.localPath, entry.folder, entry.name,
                                       static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                           entry.sizeBytes, std::numeric_limits<std::uint32_t>::max()))};
                handle = actions.sendRequestedFile(port, *user, file);
            }
            if (handle == 0) {
                view.setGranted(false);
                view.setReason(core::RefusalReason::NoSuchFile);
            }
            view.setTransferToken(handle);
            break;
        }
        case 12: {
            const std::uint32_t size = extra.u32();
            const auto folder = extra.cString();
            const auto name = extra.cString();
            std::uint32_t handle = 0;
            if (folder && name && actions.receiveOfferedFile) {
                handle = actions.receiveOfferedFile(port, *user, *folder, *name, size);
            }
            if (handle == 0) {
                view.setGranted(false);
                view.setReason(core::RefusalReason::PermissionDenied);
            }
            view.setTransferToken(handle);
            break;
        }
        case 13: {
            const auto path = extra.cString();
            const std::string parameters =
                port.network().encoding().toUtf8(extra.cString().value_or(std::string()));
            auto found =
                path ? platform::GuestPath::resolve(m_uses.settings.baseDirectory, localPath(port, *path),
                                                    platform::GuestPath::runPathCharsMax)
                     : platform::GuestResult<platform::GuestEntry>{};
            const bool ran = found && actions.runFile && actions.runFile(found.value->localPath, parameters);
            if (!ran) {
                view.setGranted(false);
                view.setReason(core::RefusalReason::NoSuchFile);
            }
            break;
        }
        case 23:
            grantPrivateChat(port, *user);
            break;
        case 33: {
            auto& granted = permissions::portPermissions(port).browseGranted;
            std::erase_if(granted, [&](core::Serial serial) { return !port.findUserBySerial(serial); });
            granted.insert(user->serial);
            break;
        }
        default:
            break;
        }
    }
    sendAnswer(port, answer);
}

// Clears the grant fields of a refusal or a notice to wait, since decideRoomEntry and
// decideFileDemand fill some in before the verdict is known. This changes the caller's packet, and
// without a link nothing is sent.
void Requests::sendAnswer(core::Port& port, core::Packet& answer)
{
    if (!AnswerView(answer).granted()) {
        AnswerView(answer).clearGrantFields();
    }
    if (port.link()) {
        port.link()->send(answer);
    }
}

} // namespace veskar::permissions
