#pragma once

#include "core/packet.h"
#include "core/presentation_model.h"
#include "core/serial.h"

#include <string>
#include <string_view>

namespace veskar::permissions {

class Requests;

// The modeless question to the owner of a resource, "User ... wants ...". It keeps its own copies
// of the prepared answer and of the request, and the serials of what the request concerns, so
// that the answer is acted on only if those still exist when the user clicks. Several may be
// open at once.
class QueryModel : public core::PresentationModel {
public:
    static constexpr std::string_view caption = "Veskar alert";
    static constexpr std::string_view allowText = "&Allow";
    static constexpr std::string_view userInfoText = "&Get user info"; // the default button
    static constexpr std::string_view denyText = "&Deny";

    struct Context {
        core::Serial network = 0;
        core::Serial port = 0;
        core::Serial room = 0; // the room the request concerns, or 0
        core::Serial user = 0; // else the requesting user, or 0 when it is not known yet
    };

    QueryModel(Requests& owner, std::string text, const core::Packet& answer, const core::Packet& request,
               Context context);

    const std::string& text() const { return m_text; }
    const core::Packet& answer() const { return m_answer; }
    const core::Packet& request() const { return m_request; }
    const Context& context() const { return m_context; }
    bool finished() const { return m_finished; }

    // "&Allow": grants in the answer copy and hands it on (command 241).
    void allow();
    // "&Deny", Esc or closing the window: refuses with "Permission denied".
    void deny();
    // "&Get user info": asks the requesting user for its user information; the dialog stays.
    void getUserInfo();

private:
    void finish();

    Requests* m_owner;
    std::string m_text;
    core::Packet m_answer;
    core::Packet m_request;
    Context m_context;
    bool m_finished = false;
};

} // namespace veskar::permissions
