/*
 * Keeps an edited copy of a room's setting until ok() or cancel() reports to the owner, which gets
 * this object and true for ok.
 */
#include "permissions/room_rights_model.h"

#include "permissions/requests.h"

namespace veskar::permissions {

RoomRightsModel::RoomRightsModel(Requests& owner, std::string prompt, PermissionSetting current,
                                 Context context)
    : m_owner(&owner), m_prompt(std::move(prompt)), m_setting(std::move(current)), m_context(context)
{
}

void RoomRightsModel::chooseMode(PrivacyMode mode)
{
    if (radioEnabled(mode)) {
        m_setting.mode = mode;
    }
}

void RoomRightsModel::ok()
{
    if (!m_finished) {
        // Set before the call, so ok() or cancel() from inside rightsFinished does nothing.
        m_finished = true;
        m_owner->rightsFinished(*this, true);
    }
}

void RoomRightsModel::cancel()
{
    if (!m_finished) {
        m_finished = true;
        m_owner->rightsFinished(*this, false);
    }
}

} // namespace veskar::permissions
