#pragma once

#include "permissions/permission_table.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace veskar::permissions {

// The "Permissions" page of the setup sheet without its widgets: eleven working entries that the
// list, the four radio buttons and the password edit show and change, written back only when the
// sheet is confirmed.
class PermissionsPageModel {
public:
    static constexpr std::string_view caption = "Permissions";
    static constexpr std::string_view actionColumn = "Action";
    static constexpr std::string_view permissionColumn = "Permission";
    static constexpr std::size_t groupLabelCharsMax = 99;
    // The edit stops where a request's password field does: a longer password could never match.
    static constexpr std::size_t passwordCharsMax = PermissionSetting::passwordCharsMax;

    struct Entry {
        PermissionRow row = PermissionRow::PortAccess;
        PrivacyMode mode = PrivacyMode::AllowAll;
        std::string password;
        bool denyOffered = false;
    };

    // Copies the table and selects row 0.
    explicit PermissionsPageModel(const core::Settings& settings);

    const std::array<Entry, permissionRowCount>& entries() const { return m_entries; }
    // The list's two columns for a row.
    std::string_view actionText(std::size_t row) const { return permissionLabel(m_entries.at(row).row); }
    std::string_view permissionText(std::size_t row) const
    {
        return privacyModeCaption(m_entries.at(row).mode);
    }

    // A row becomes selected (or none, when the list loses its selection).
    void select(std::optional<std::size_t> row);
    std::optional<std::size_t> selected() const { return m_selected; }

    // What the controls below the list show for the selected row.
    std::string groupLabel() const;
    std::optional<PrivacyMode> checkedMode() const;
    std::string passwordText() const;
    bool radioEnabled(PrivacyMode mode) const;

    // A click on a radio button; a disabled one, or no selection, changes nothing.
    void chooseMode(PrivacyMode mode);
    // Every change of the password text; ignored with no row selected.
    void editPassword(std::string_view text);

    // The sheet was confirmed: the entries go back into the configuration object.
    void apply(core::Settings& settings) const;

private:
    std::array<Entry, permissionRowCount> m_entries;
    std::optional<std::size_t> m_selected;
};

} // namespace veskar::permissions
