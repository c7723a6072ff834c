/*
 * Checks the editing state behind the permissions page. The model takes the permissions from a
 * Settings into a copy of its own; select picks a row, chooseMode and editPassword change that row
 * in the copy, and the text getters read it back. The changes reach a Settings when apply is
 * called, so a page that is dropped before that leaves the configuration as it was.
 */
#include "core/settings.h"
#include "permissions/permissions_page_model.h"

#include <gtest/gtest.h>

namespace veskar::permissions {
namespace {

using M = PrivacyMode;

TEST(PermissionsPageModel, ListsTheTableAndStartsOnRowZero)
{
    const PermissionsPageModel page{core::Settings{}};
    EXPECT_EQ(page.selected(), 0u);
    EXPECT_EQ(page.actionText(0), "Access to owned port (default)");
    EXPECT_EQ(page.permissionText(0), "Allow all users");
    EXPECT_EQ(page.actionText(10), "Remote file browsing");
    EXPECT_EQ(page.permissionText(9), "Query me");
    EXPECT_EQ(page.groupLabel(), "Access to owned port (default)");
    for (std::size_t row = 0; row < permissionRowCount; ++row) {
        // Rows 0, 2 and 4 are the ones that do not offer refusal.
        EXPECT_EQ(page.entries()[row].denyOffered, row != 0 && row != 2 && row != 4) << row;
    }
}

TEST(PermissionsPageModel, DenyIsOfferedOnlyWhereTheRowAllowsItAndEachRowKeepsItsOwnMode)
{
    core::Settings settings;
    PermissionsPageModel page(settings);
    page.select(1);
    ASSERT_TRUE(page.radioEnabled(M::DoNotAllow));
    page.chooseMode(M::DoNotAllow);
    EXPECT_EQ(page.permissionText(1), "Do not allow !");

    // Row 0 shows its own mode, with "Do not allow !" disabled; a click on it changes nothing.
    page.select(0);
    EXPECT_EQ(page.checkedMode(), M::AllowAll);
    EXPECT_FALSE(page.radioEnabled(M::DoNotAllow));
    page.chooseMode(M::DoNotAllow);
    EXPECT_EQ(page.checkedMode(), M::AllowAll);
    page.chooseMode(M::AllowWithPassword);
    // The password is cut to 15 characters, and the cut text is what apply stores.
    page.editPassword("a-much-too-long-password");
    EXPECT_EQ(page.passwordText(), "a-much-too-long");

    // Without a selection, typing and clicking go nowhere.
    page.select(std::nullopt);
    page.editPassword("lost");
    page.chooseMode(M::QueryMe);
    EXPECT_EQ(page.groupLabel(), "");

    // Nothing reaches the configuration before the sheet is confirmed.
    EXPECT_EQ(settings.portAuditPrivacy, 0);
    page.apply(settings);
    EXPECT_EQ(settings.portAuditPrivacy, code(M::DoNotAllow));
    // Row 0 was the last row selected, so these two checks also show that the input without a
    // selection did not land on it.
    EXPECT_EQ(settings.portPrivacy, code(M::AllowWithPassword));
    EXPECT_EQ(settings.portPassword, "a-much-too-long");
    EXPECT_EQ(settings.chatPrivacy, code(M::QueryMe));
}

} // namespace
} // namespace veskar::permissions
