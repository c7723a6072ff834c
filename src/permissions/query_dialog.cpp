/*
 * Turns the user's click into a finished answer: allow and deny complete the dialog's own copy of
 * the answer and pass it to the Requests owner, while getUserInfo leaves the question open.
 */
#include "permissions/query_dialog.h"

#include "core/request_answer.h"
#include "permissions/requests.h"

namespace veskar::permissions {

QueryDialog::QueryDialog(Requests& owner, std::string text, const core::Packet& answer,
                         const core::Packet& request, Context context)
    : m_owner(&owner), m_text(std::move(text)), m_answer(answer), m_request(request), m_context(context)
{
}

void QueryDialog::allow()
{
    if (m_finished) {
        return;
    }
    core::RequestAnswer(m_answer).setGranted(true);
    finish();
}

void QueryDialog::deny()
{
    if (m_finished) {
        return;
    }
    core::RequestAnswer view(m_answer);
    view.setGranted(false);
    view.setReason(core::RefusalReason::PermissionDenied);
    finish();
}

void QueryDialog::getUserInfo()
{
    if (!m_finished) {
        m_owner->queryUserInfo(*this);
    }
}

void QueryDialog::finish()
{
    // Set before the owner is called, so a second click during queryFinished finds the dialog
    // finished.
    m_finished = true;
    m_owner->queryFinished(*this);
}

} // namespace veskar::permissions
