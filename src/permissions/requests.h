#pragma once

#include "core/packet.h"
#include "permissions/password_gate.h"
#include "permissions/password_prompt_model.h"
#include "permissions/query_model.h"
#include "permissions/request_actions.h"
#include "permissions/request_sender.h"
#include "permissions/room_rights_model.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace veskar::core {
class ChatFeed;
class Dispatcher;
class ModelListener;
class Networks;
class Presence;
struct Settings;
class Port;
class Room;
struct PeerUser;
} // namespace veskar::core

namespace veskar::platform {
class EventLoop;
}

namespace veskar::permissions {

class PermissionViews;

// Requests and consent on every port of the application: deciding the requests of others by this
// machine's privacy settings (asking the user where they say so), acting on the answers to this
// instance's own requests, their time-outs, and the dialogs that go with them.
class Requests : public std::enable_shared_from_this<Requests> {
public:
    // Open question dialogs at once; a peer that asks more is refused rather than burying the
    // desktop in windows.
    static constexpr std::size_t openQueriesMax = 32;
    static constexpr std::size_t openPromptsMax = 32;
    // The path in the extra data of kinds 11 and 13.
    static constexpr std::size_t requestPathCharsMax = 400;

    struct Uses {
        platform::EventLoop& loop;
        core::Settings& settings;
        core::Networks& networks;
        core::ModelListener& listener;
        core::ChatFeed& feed;
        PermissionViews& view;
        RequestSender& requestSender;
        core::Presence& presence;
    };
    explicit Requests(Uses uses) : m_uses(uses) {}
    // Puts the handlers of Request (active ports only), RequestAnswer (always) and the request
    // time-outs into the dispatcher.
    void install(core::Dispatcher& dispatcher);

    // Filled once by the rooms whose operations requests lead to, before any port opens.
    RequestActions actions;

    // Type 5, while the port is active: decides and answers (or asks the user first).
    void onRequest(core::Port& port, const core::Packet& request);
    // Carries out a grant of kind 11, 12, 13 or 33 on this machine, then sends the answer.
    void completeRequest(core::Port& port, core::Packet answer, const core::Packet& request);
    // Type 6: an answer to one of this instance's requests.
    void onRequestAnswer(core::Port& port, const core::Packet& answer);
    // The link reported that a request's time ran out.
    void onRequestTimeout(core::Port& port, std::uint32_t token);

    // Offers the access or conference rights of a room this instance owns; nothing (nullptr) for
    // any other room.
    RoomRightsModel* openRoomRights(core::Room& room, RoomRightsKind kind);

    const std::vector<std::shared_ptr<QueryModel>>& queries() const { return m_queries; }
    const std::vector<std::shared_ptr<PasswordPromptModel>>& prompts() const { return m_prompts; }
    const std::vector<std::shared_ptr<RoomRightsModel>>& rightsPickers() const { return m_pickers; }

    // From the dialogs.
    void queryFinished(QueryModel& dialog);
    void queryUserInfo(const QueryModel& dialog);
    void promptFinished(PasswordPromptModel& prompt, bool ok);
    void rightsFinished(RoomRightsModel& picker, bool ok);

private:
    struct Decision;
    void decideRoomEntry(Decision& d);
    void decideTalkOrChat(Decision& d);
    void decideFileDemand(Decision& d);
    void decideFileOffer(Decision& d);
    void decideRun(Decision& d);
    void decideBrowse(Decision& d);
    // Applies a machine-wide setting: grant, password, query or refuse.
    void applySetting(Decision& d, const PermissionSetting& setting, const std::string& queryText);
    void openQuery(Decision& d, const std::string& text);
    void grantPrivateChat(core::Port& port, const core::PeerUser& requester);
    // Whether the requester's password may be compared now, and what came of comparing it.
    bool passwordHeard(const Decision& d);
    void notePassword(const Decision& d, bool heard, bool matched);
    void sendAnswer(core::Port& port, core::Packet& answer);

    void actOnGrant(core::Port& port, PendingRequest record, const core::Packet& answer);
    void openPasswordPrompt(core::Port& port, core::Room& room, const PendingRequest& record,
                            const core::PeerUser* answering);

    // Commands 241, 232 and 234: re-find what they concern, then act.
    void onQueryCommand(const QueryModel& dialog);
    void onPromptCommand(const PasswordPromptModel& prompt);
    void onRightsCommand(const RoomRightsModel& picker);

    template <class Dialog>
    std::shared_ptr<Dialog> detach(std::vector<std::shared_ptr<Dialog>>& list, Dialog& dialog);
    void post(std::function<void(Requests&)> command);

    Uses m_uses;
    PasswordGate m_passwords;
    std::vector<std::shared_ptr<QueryModel>> m_queries;
    std::vector<std::shared_ptr<PasswordPromptModel>> m_prompts;
    std::vector<std::shared_ptr<RoomRightsModel>> m_pickers;
};

} // namespace veskar::permissions
