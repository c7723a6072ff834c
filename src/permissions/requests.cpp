#include "permissions/requests.h"

#include "core/chat_feed.h"
#include "core/dispatcher.h"
#include "core/networks.h"
#include "core/port.h"
#include "core/presence.h"
#include "permissions/permission_table.h"
#include "permissions/permission_views.h"
#include "permissions/port_permissions.h"
#include "platform/event_loop.h"

#include <algorithm>

namespace veskar::permissions {

namespace {

// A RoomPolicy byte that leaves the mode as it is.
constexpr std::uint8_t policyUnchanged = 112;

} // namespace

// Matches by address and moves the shared pointer out before erasing the entry, so the dialog
// stays alive as long as the caller holds the result. A null result means the dialog was already
// detached, which makes a second finish of the same dialog harmless.
template <class Dialog>
std::shared_ptr<Dialog> Requests::detach(std::vector<std::shared_ptr<Dialog>>& list, Dialog& dialog)
{
    auto it =
        std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.get() == &dialog; });
    if (it == list.end()) {
        return nullptr;
    }
    std::shared_ptr<Dialog> kept = std::move(*it);
    list.erase(it);
    return kept;
}

// A modeless dialog reports to the main window by a posted command; by the time it runs, this
// object may have gone with the application, and then the command is dropped.
void Requests::post(std::function<void(Requests&)> command)
{
    // This works only while a shared_ptr owns the object; otherwise the weak pointer is empty and
    // the command would be dropped.
    std::weak_ptr<Requests> self = weak_from_this();
    m_uses.loop.post([self, command = std::move(command)] {
        if (auto alive = self.lock()) {
            command(*alive);
        }
    });
}

// ---- the query dialog (command 241) ----

void Requests::queryFinished(QueryModel& dialog)
{
    // Detaching comes before closing the views, so if closing reports the dialog as finished once
    // more, that call finds no entry and returns.
    auto kept = detach(m_queries, dialog);
    if (!kept) {
        return;
    }
    dialog.closeViews();
    // The captured pointer keeps the dialog alive until the command has run, as the list no longer
    // holds it.
    post([kept](Requests& requests) { requests.onQueryCommand(*kept); });
}

void Requests::onQueryCommand(const QueryModel& dialog)
{
    const QueryModel::Context& context = dialog.context();
    core::Port* port = m_uses.networks.findPort(context.network, context.port);
    // A serial of 0 means the query concerned no particular room or user, and that check is
    // skipped. A nonzero serial that is no longer found ends the command without completing the
    // request.
    if (!port || (context.room && !port->findRoomBySerial(context.room)) ||
        (context.user && !port->findUserBySerial(context.user))) {
        return;
    }
    completeRequest(*port, dialog.answer(), dialog.request());
}

void Requests::queryUserInfo(const QueryModel& dialog)
{
    const QueryModel::Context& context = dialog.context();
    core::Port* port = m_uses.networks.findPort(context.network, context.port);
    if (!port || !port->link()) {
        return;
    }
    m_uses.presence.requestWhois(
        *port, core::UserId{dialog.request().senderAddress(), dialog.request().senderSlot()});
}

// ---- the password prompt (command 232) ----

void Requests::promptFinished(PasswordPromptModel& prompt, bool ok)
{
    auto kept = detach(m_prompts, prompt);
    if (!kept) {
        return;
    }
    prompt.closeViews();
    if (ok) {
        post([kept](Requests& requests) { requests.onPromptCommand(*kept); });
    }
}

void Requests::onPromptCommand(const PasswordPromptModel& prompt)
{
    const PasswordPromptModel::Context& context = prompt.context();
    core::Port* port = m_uses.networks.findPort(context.network, context.port);
    if (!port || !port->findRoomBySerial(context.room)) {
        return;
    }
    // Typed as UTF-8; it goes out as the network sends text, cut to the field.
    const std::string password =
        port->network().encoding().fromUtf8(prompt.password(), PasswordPromptModel::passwordCharsMax);
    m_uses.requestSender.send(*port, prompt.record(), password, requestTimeoutMs);
}

// ---- the room rights picker (command 234) ----

RoomRightsModel* Requests::openRoomRights(core::Room& room, RoomRightsKind kind)
{
    core::Port& port = room.port();
    const bool active = port.link() && port.link()->active() && (room.isMain() || room.joined);
    if (!room.owned || !active || m_pickers.size() >= openQueriesMax) {
        return nullptr;
    }
    const RoomPasswords& passwords = roomPasswords(room, m_uses.settings);
    const bool access = kind == RoomRightsKind::Access;
    const std::string prompt = port.network().encoding().toUtf8(
        (access ? "Select desired access for " : "Select conference rights for ") +
        core::roomDescription(room));
    const PermissionSetting current{privacyModeFrom(access ? room.accessMode : room.chatMode),
                                    access ? passwords.access : passwords.chat};
    const RoomRightsModel::Context context{kind, port.network().serial(), port.serial(), room.serial()};
    m_pickers.push_back(std::make_shared<RoomRightsModel>(*this, prompt, current, context));
    m_uses.view.open(m_pickers.back().get());
    return m_pickers.back().get();
}

void Requests::rightsFinished(RoomRightsModel& picker, bool ok)
{
    auto kept = detach(m_pickers, picker);
    if (!kept) {
        return;
    }
    picker.closeViews();
    if (ok) {
        post([kept](Requests& requests) { requests.onRightsCommand(*kept); });
    }
}

void Requests::onRightsCommand(const RoomRightsModel& picker)
{
    const RoomRightsModel::Context& context = picker.context();
    core::Room* room = m_uses.networks.findRoom(context.network, context.port, context.room);
    if (!room) {
        return;
    }
    const bool access = context.kind == RoomRightsKind::Access;
    // The password is stored before the modes are compared, so a new password under an unchanged
    // mode still takes effect, without a policy or a roomChanged call.
    RoomPasswords& passwords = roomPasswords(*room, m_uses.settings);
    (access ? passwords.access : passwords.chat) = picker.password();

    std::uint8_t& stored = access ? room->accessMode : room->chatMode;
    const PrivacyMode before = privacyModeFrom(stored);
    const PrivacyMode after = picker.mode();
    if (before == after) {
        return;
    }
    // Only opening up or restricting a room concerns its members; the choice between two
    // restricting modes is this owner's business alone.
    const bool crossesOpen = (before == PrivacyMode::AllowAll) != (after == PrivacyMode::AllowAll);
    // For example, changing access from AllowAll to a restricting mode sends that mode's code for
    // access and 112 for chat, which leaves the chat mode alone. Changing one restricting mode to
    // another skips this branch.
    if (crossesOpen && actions.sendRoomPolicy) {
        actions.sendRoomPolicy(room->port(), *room, access ? code(after) : policyUnchanged,
                               access ? policyUnchanged : code(after));
        return; // the mode is stored when the policy comes back
    }
    // Reached when both modes restrict, or when no sendRoomPolicy action is set; no policy will
    // come back then, so the mode is stored here and the listener told directly.
    stored = code(after);
    m_uses.listener.roomChanged(*room);
}

// ---- installing ----

void Requests::install(core::Dispatcher& dispatcher)
{
    // The handlers capture a plain this pointer, unlike posted commands, so this object must
    // outlive any dispatching to them.
    dispatcher.on(core::PacketType::Request, core::HandleWhen::ActiveOnly,
                  [this](core::Port& port, const core::Packet& packet) { onRequest(port, packet); });
    dispatcher.on(core::PacketType::RequestAnswer, core::HandleWhen::Always,
                  [this](core::Port& port, const core::Packet& packet) { onRequestAnswer(port, packet); });
    dispatcher.onLinkEvent([this](core::Port& port, core::LinkEvent event, std::uint32_t a, std::uint32_t) {
        if (event == core::LinkEvent::SlotAssigned) {
            // The main room's passwords are taken from the table as the port opens, like its modes.
            roomPasswords(port.mainRoom(), m_uses.settings);
        } else if (event == core::LinkEvent::RequestTimedOut) {
            // For this event the first argument is the token that was given to the link with
            // StartRequestTimer.
            onRequestTimeout(port, a);
        }
    });
}

} // namespace veskar::permissions
