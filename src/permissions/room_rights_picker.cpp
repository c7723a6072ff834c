/*
 * Carries a prompt, a setting and a context, lets the mode change, and hands itself to the owner
 * with true or false.
 */
#include "permissions/room_rights_picker.h"

#include "permissions/requests.h"

namespace veskar::permissions {

RoomRightsPicker::RoomRightsPicker(Requests& owner, std::string prompt, PermissionSetting current,
                                   Context context)
    : m_owner(&owner), m_prompt(std::move(prompt)), m_setting(std::move(current)), m_context(context)
{
}

void RoomRightsPicker::chooseMode(PrivacyMode mode)
{
    if (radioEnabled(mode)) {
        m_setting.mode = mode;
    }
}

void RoomRightsPicker::ok()
{
    // Once finished, a second ok() or cancel() is ignored, so the owner hears a single result.
    if (!m_finished) {
        m_finished = true;
        m_owner->rightsFinished(*this, true);
    }
}

void RoomRightsPicker::cancel()
{
    if (!m_finished) {
        m_finished = true;
        m_owner->rightsFinished(*this, false);
    }
}

} // namespace veskar::permissions
