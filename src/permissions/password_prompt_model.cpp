/*
 * Reports the prompt's answer to its owner once: the first ok() or cancel() counts and later ones
 * do nothing. m_finished is set before promptFinished is called, so a call arriving during it is
 * ignored too.
 */
#include "permissions/password_prompt_model.h"

#include "permissions/requests.h"

namespace veskar::permissions {

PasswordPromptModel::PasswordPromptModel(Requests& owner, std::string text, PendingRequest record,
                                         Context context)
    : m_owner(&owner), m_text(std::move(text)), m_record(std::move(record)), m_context(context)
{
}

void PasswordPromptModel::ok()
{
    if (!m_finished) {
        m_finished = true;
        m_owner->promptFinished(*this, true);
    }
}

void PasswordPromptModel::cancel()
{
    if (!m_finished) {
        m_finished = true;
        m_owner->promptFinished(*this, false);
    }
}

} // namespace veskar::permissions
