#pragma once

#include "core/presentation_model.h"
#include "core/serial.h"
#include "permissions/pending_request.h"
#include "permissions/privacy_mode.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace veskar::permissions {

class Requests;

// The modeless prompt after "Invalid password": it keeps a copy of the refused request and, on
// "&Ok", sends it again with the typed password as a new request (command 232).
class PasswordPromptModel : public core::PresentationModel {
public:
    static constexpr std::string_view okText = "&Ok";
    static constexpr std::string_view cancelText = "&Cancel";
    static constexpr std::size_t passwordCharsMax = PermissionSetting::passwordCharsMax;

    struct Context {
        core::Serial network = 0;
        core::Serial port = 0;
        core::Serial room = 0;
    };

    PasswordPromptModel(Requests& owner, std::string text, PendingRequest record, Context context);

    const std::string& text() const { return m_text; }
    const PendingRequest& record() const { return m_record; }
    const Context& context() const { return m_context; }
    bool finished() const { return m_finished; }

    // The masked edit's content; longer text is cut to what a request can carry.
    void setPassword(std::string_view text) { m_password = std::string(text.substr(0, passwordCharsMax)); }
    const std::string& password() const { return m_password; }

    void ok();
    void cancel();

private:
    Requests* m_owner;
    std::string m_text;
    PendingRequest m_record;
    Context m_context;
    std::string m_password;
    bool m_finished = false;
};

} // namespace veskar::permissions
