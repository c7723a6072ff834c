/*
 * Edits a private copy of the permission table while the user works on the page. The constructor
 * copies the settings and selects row 0, and the getters and edits then work on the selected row.
 * The settings stay as they were until apply writes the copy back.
 */
#include "permissions/permissions_page.h"

#include "core/settings.h"

namespace veskar::permissions {

PermissionsPage::PermissionsPage(const core::Settings& settings)
{
    const PermissionTable table = readPermissionTable(settings);
    // The index doubles as the PermissionRow value, which holds because the rows run from 0 to 10
    // without a gap.
    for (std::size_t i = 0; i < permissionRowCount; ++i) {
        const auto row = static_cast<PermissionRow>(i);
        m_entries[i] = Entry{row, table[i].mode, table[i].password, denyOffered(row)};
    }
    select(0);
}

void PermissionsPage::select(std::optional<std::size_t> row)
{
    // An index of 11 or more counts as no selection, so the other methods can index m_entries
    // without a range check of their own.
    m_selected = row && *row < permissionRowCount ? row : std::nullopt;
}

std::string PermissionsPage::groupLabel() const
{
    if (!m_selected) {
        return {};
    }
    return std::string(actionText(*m_selected).substr(0, groupLabelCharsMax));
}

std::optional<PrivacyMode> PermissionsPage::checkedMode() const
{
    if (!m_selected) {
        return std::nullopt;
    }
    return m_entries[*m_selected].mode;
}

std::string PermissionsPage::passwordText() const
{
    return m_selected ? m_entries[*m_selected].password : std::string();
}

bool PermissionsPage::radioEnabled(PrivacyMode mode) const
{
    if (mode != PrivacyMode::DoNotAllow) {
        return true;
    }
    return m_selected && m_entries[*m_selected].denyOffered;
}

void PermissionsPage::chooseMode(PrivacyMode mode)
{
    if (!m_selected || !radioEnabled(mode)) {
        return;
    }
    m_entries[*m_selected].mode = mode;
}

void PermissionsPage::editPassword(std::string_view text)
{
    if (!m_selected) {
        return;
    }
    m_entries[*m_selected].password = std::string(text.substr(0, passwordCharsMax));
}

void PermissionsPage::apply(core::Settings& settings) const
{
    PermissionTable table;
    for (std::size_t i = 0; i < permissionRowCount; ++i) {
        table[i] = PermissionSetting{m_entries[i].mode, m_entries[i].password};
    }
    // Overwrites all eleven rows, changed or not.
    writePermissionTable(settings, table);
}

} // namespace veskar::permissions
