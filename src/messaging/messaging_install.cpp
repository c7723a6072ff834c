// Wiring messaging into the dispatcher, presence, requests, the rooms and the commands.
#include "app/app_core.h"
#include "core/port.h"
#include "messaging/messaging.h"
#include "permissions/requests.h"

namespace veskar::messaging {

// Creates the messaging service and connects it to the rest of the application through callbacks.
// Incoming packets reach it from the dispatcher, while presence, permission requests, rooms and
// commands call it through hooks assigned here. The three dispatcher handlers share ownership of
// the service; the other callbacks hold a plain pointer, and the caller gets a reference that owns
// nothing.
Messaging& installMessaging(app::AppCore& app, permissions::Requests& requests)
{
    auto messaging = std::make_shared<Messaging>(app);
    core::Dispatcher& table = app.dispatcher();
    table.on(core::PacketType::Alert, core::HandleWhen::ActiveOnly,
             [messaging](core::Port& port, const core::Packet& packet) { messaging->onAlert(port, packet); });
    table.onLarge(core::PacketType::DelayedMessageStore,
                  [messaging](core::Port& port, const core::LargePacket& packet) {
                      messaging->onDelayedMessageStore(port, packet);
                  });
    table.onLarge(core::PacketType::DelayedMessageDelivery,
                  [messaging](core::Port& port, const core::LargePacket& packet) {
                      messaging->onDelayedMessageDelivery(port, packet);
                  });

    core::Presence& presence = app.presence();
    // Hooks built on this pointer don't extend the service's life, so none may run once the
    // dispatcher has dropped its handlers.
    Messaging* self = messaging.get();
    presence.deliverStoredMessages = [self](core::Port& port) { self->tryDeliveries(port); };
    // The result must be passed on: true tells presence that the port closes later, after the
    // hand-over has ended.
    presence.handOverStoredMessages = [self](core::Port& port, bool forced, std::string_view reason) {
        return self->handOverStoredMessages(port, forced, reason);
    };
    presence.loadStoredMessages = [self](core::Port& port) { self->loadStore(port); };

    // This and the next action are the two ends of a hand-over, granted or unanswered; each
    // finishes by closing the port.
    requests.actions.handOverMessages = [self](core::Port& port, const core::UserId& server,
                                               const permissions::PendingRequest& record) {
        self->handOverTo(port, server, record);
    };
    requests.actions.storeMessagesAndClose = [self](core::Port& port,
                                                    const permissions::PendingRequest& record) {
        self->storeAndClose(port, record);
    };

    core::Rooms::MessagingHooks& hooks = app.rooms().messaging;
    // Only nick and workstation are passed on, so sendMessage matches the user afresh and can fall
    // back to the messaging server. An empty computerName would match any workstation with that
    // nick.
    hooks.sendMessage = [self](core::Port& port, const core::PeerUser& to, const std::string& subject,
                               const std::string& text, bool wantsReceipt) {
        self->sendMessage(port, to.nick, to.computerName, subject, text, wantsReceipt);
    };
    // A null user opens the window with only the port preselected.
    hooks.openCompose = [self](core::Port& port, const core::PeerUser* to) { self->composeTo(&port, to); };
    hooks.messageArrived = [self](core::Port& port, const core::PeerUser& from, const std::string& subject,
                                  const std::string& text, bool wantsReceipt) {
        self->instantMessageArrived(port, from, subject, text, wantsReceipt);
    };

    commands::CommandActions& actions = app.commands().actions;
    actions.alert = [self](core::Room& room, core::PeerUser& user, std::string_view text) {
        self->sendAlert(room.port(), user, room, text);
    };
    actions.storedMessages = [self](core::Port& port) { return self->storedCount(port); };
    // The dispatcher's handlers keep the service alive as long as the application.
    return *messaging;
}

} // namespace veskar::messaging
