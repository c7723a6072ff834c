/*
 * Backs the Permissions page with working entries, so that edits reach the configuration on
 * confirmation and not before. Construction fills the entries and selects row 0; the selection
 * then decides which entry the getters show and the edits change. apply turns the entries back
 * into a table and stores it.
 */
#include "permissions/permissions_page_model.h"

#include "core/settings.h"

namespace veskar::permissions {

PermissionsPageModel::PermissionsPageModel(const core::Settings& settings)
{
    const PermissionTable table = readPermissionTable(settings);
    for (std::size_t i = 0; i < permissionRowCount; ++i) {
        const auto row = static_cast<PermissionRow>(i);
        m_entries[i] = Entry{row, table[i].mode, table[i].password, denyOffered(row)};
    }
    select(0);
}

void PermissionsPageModel::select(std::optional<std::size_t> row)
{
    // A value such as 11, one past the last row, clears the selection; m_entries[*m_selected]
    // elsewhere relies on this.
    m_selected = row && *row < permissionRowCount ? row : std::nullopt;
}

std::string PermissionsPageModel::groupLabel() const
{
    if (!m_selected) {
        return {};
    }
    return std::string(actionText(*m_selected).substr(0, groupLabelCharsMax));
}

std::optional<PrivacyMode> PermissionsPageModel::checkedMode() const
{
    if (!m_selected) {
        return std::nullopt;
    }
    return m_entries[*m_selected].mode;
}

std::string PermissionsPageModel::passwordText() const
{
    return m_selected ? m_entries[*m_selected].password : std::string();
}

bool PermissionsPageModel::radioEnabled(PrivacyMode mode) const
{
    if (mode != PrivacyMode::DoNotAllow) {
        return true;
    }
    // With row 0 selected denyOffered is false, so the fourth button is disabled and
    // chooseMode(DoNotAllow) leaves the mode alone.
    return m_selected && m_entries[*m_selected].denyOffered;
}

void PermissionsPageModel::chooseMode(PrivacyMode mode)
{
    if (!m_selected || !radioEnabled(mode)) {
        return;
    }
    m_entries[*m_selected].mode = mode;
}

void PermissionsPageModel::editPassword(std::string_view text)
{
    if (!m_selected) {
        return;
    }
    m_entries[*m_selected].password = std::string(text.substr(0, passwordCharsMax));
}

void PermissionsPageModel::apply(core::Settings& settings) const
{
    PermissionTable table;
    for (std::size_t i = 0; i < permissionRowCount; ++i) {
        table[i] = PermissionSetting{m_entries[i].mode, m_entries[i].password};
    }
    writePermissionTable(settings, table);
}

} // namespace veskar::permissions
