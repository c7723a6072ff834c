#pragma once

#include "core/presentation_model.h"
#include "core/serial.h"
#include "permissions/privacy_mode.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace veskar::permissions {

class Requests;

// Which of a room's two settings the picker edits.
enum class RoomRightsKind : std::uint8_t { Access, Conference };

// The small dialog with which the owner of a room changes who may enter it (access) or talk in it
// (conference). "Do not allow !" is never offered here.
class RoomRightsModel : public core::PresentationModel {
public:
    static constexpr std::string_view okText = "&Ok";
    static constexpr std::string_view cancelText = "&Cancel";
    static constexpr std::size_t passwordCharsMax = PermissionSetting::passwordCharsMax;

    struct Context {
        RoomRightsKind kind = RoomRightsKind::Access;
        core::Serial network = 0;
        core::Serial port = 0;
        core::Serial room = 0;
    };

    RoomRightsModel(Requests& owner, std::string prompt, PermissionSetting current, Context context);

    static constexpr std::string_view radioCaption(PrivacyMode mode)
    {
        constexpr std::string_view captions[] = {"&Allow all users", "&Allow with password", "&Query me",
                                                 "Do not allow !"};
        return captions[code(mode)];
    }

    const std::string& prompt() const { return m_prompt; }
    const Context& context() const { return m_context; }
    PrivacyMode mode() const { return m_setting.mode; }
    const std::string& password() const { return m_setting.password; }
    const PermissionSetting& setting() const { return m_setting; }
    bool finished() const { return m_finished; }

    static constexpr bool radioEnabled(PrivacyMode mode) { return mode != PrivacyMode::DoNotAllow; }
    void chooseMode(PrivacyMode mode);
    void setPassword(std::string_view text)
    {
        m_setting.password = std::string(text.substr(0, passwordCharsMax));
    }

    // "&Ok": the dialog hides and hands its context on (command 234).
    void ok();
    void cancel();

private:
    Requests* m_owner;
    std::string m_prompt;
    PermissionSetting m_setting;
    Context m_context;
    bool m_finished = false;
};

} // namespace veskar::permissions
