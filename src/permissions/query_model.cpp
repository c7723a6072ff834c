/*
 * Lets the user settle a waiting request once: allow or deny writes the verdict into the prepared
 * answer kept here and the Requests owner takes over, while getUserInfo can be used until then.
 */
#include "permissions/query_model.h"

#include "core/request_answer.h"
#include "permissions/requests.h"

namespace veskar::permissions {

QueryModel::QueryModel(Requests& owner, std::string text, const core::Packet& answer,
                       const core::Packet& request, Context context)
    : m_owner(&owner), m_text(std::move(text)), m_answer(answer), m_request(request), m_context(context)
{
}

// The other fields stay as they were prepared, such as a room's modes and talk right; just the
// grant is added.
void QueryModel::allow()
{
    if (m_finished) {
        return;
    }
    core::RequestAnswer(m_answer).setGranted(true);
    finish();
}

void QueryModel::deny()
{
    if (m_finished) {
        return;
    }
    core::RequestAnswer view(m_answer);
    view.setGranted(false);
    view.setReason(core::RefusalReason::PermissionDenied);
    finish();
}

void QueryModel::getUserInfo()
{
    if (!m_finished) {
        m_owner->queryUserInfo(*this);
    }
}

void QueryModel::finish()
{
    m_finished = true;
    m_owner->queryFinished(*this);
}

} // namespace veskar::permissions
