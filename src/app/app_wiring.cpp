// Connects the rooms of the program to each other: the request handlers, the rooms and chat, and
// the command parser's operations. Each room installs its own handlers; this file only says who
// serves whom.
#include "app/app_core.h"
#include "core/rooms.h"
#include "files/file_services.h"
#include "messaging/messaging.h"
#include "permissions/requests.h"

namespace veskar::app {

// The order matters: installRequestHandlers returns the object whose actions the room handlers
// point to, and both it and the file services must exist before messaging is connected to them.
// The command actions come last and forward to the rooms, so m_rooms must already be set when this
// runs.
void AppCore::installServices()
{
    m_presence.install();
    permissions::Requests& requests = permissions::installRequestHandlers(*this);
    core::installRoomHandlers(*this, &requests.actions);
    files::FileServices& files = files::installFileServices(*this, requests);
    m_messaging = &messaging::installMessaging(*this, requests);
    // The callback keeps a reference, so the file services object has to live as long as messaging
    // can call it.
    m_messaging->filesChanged = [&files] { files.filesChanged(); };

    commands::CommandActions& actions = m_commands.actions;
    core::Rooms& chat = *m_rooms;
    actions.createRoom = [&chat](core::Port& port, const std::string& name) {
        // A command typed anywhere in a port acts from that port's main room, which is passed as
        // the room the request comes from.
        chat.createRoom(port, &port.mainRoom(), name);
    };
    actions.joinRoom = [&chat](core::Port& port, const std::string& name) {
        chat.joinRoomByName(port, &port.mainRoom(), name);
    };
    actions.leaveRoom = [&chat](core::Room& room, const std::string& reason) { chat.leaveRoom(room, reason); };
    actions.degrade = [&chat](core::Room& room) { chat.degrade(room); };
    actions.talk = [&chat](core::Room& room, const std::string& password) { chat.requestTalk(room, password); };
    actions.sayText = [&chat](core::Room& room, std::string_view text) { chat.sayText(room, text); };
    actions.action = [&chat](core::Room& room, std::string_view text) { chat.sayAction(room, text); };
    actions.privateChat = [&chat](core::Port& port, core::PeerUser& user, const std::string& password) {
        chat.openPrivateChat(port, user, password);
    };
    actions.kick = [&chat](core::Room& room, core::PeerUser& user, const std::string& reason) {
        chat.kick(room, user, reason);
    };
    actions.message = [&chat](core::Room& room, core::PeerUser* user, std::string_view text) {
        // A null user means there is nobody to send to, and the text is dropped without a word.
        // Otherwise the message is addressed by nick, not by the user object.
        if (user) {
            chat.sendInstantMessage(room, user->nick, text);
        }
    };
}

}  // namespace veskar::app
