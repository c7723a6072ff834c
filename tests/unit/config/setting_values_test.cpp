/*
 * Feeds typed text to the settings by name and compares what is listed afterwards. A change goes
 * in through SettingValues::set, which gives back success, an error text, the setting's name and
 * the effect the change has on the running program; list then gives the stored values as text for
 * display. Passwords pass through the same path but are listed only as set or unset.
 */
#include "app/setting_values.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace veskar::app {
namespace {

using core::Settings;

// Looks for an exact match of the name. The marker in brackets keeps an unlisted name apart from a
// setting whose value is empty.
std::string valueOf(const Settings& settings, const std::string& name)
{
    for (const SettingValues::Entry& entry : SettingValues::list(settings)) {
        if (entry.name == name) {
            return entry.value;
        }
    }
    return "(missing)";
}

// A typed value either passes the setup sheet's checks and reads back as shown, or is refused and
// leaves the setting as it was.
TEST(SettingValues, TypedValuesPassTheSheetsChecksOrChangeNothing)
{
    // Lengths are tested in pairs at the limit: 15 characters pass for NickName and 16 do not, 50
    // and 51 for WebURL, 100 and 101 for Notes. BaseDirectory has to be absolute and is stored
    // resolved: in "/srv/files/../public/" the ".." removes "files" and the closing slash goes,
    // which leaves "/srv/public".
    const struct {
        std::string name;
        std::string typed;
        std::string shown; // empty: refused
    } cases[] = {
        {"NickName", "fifteen-chars-x", "fifteen-chars-x"},
        {"NickName", "sixteen-chars-xx", ""},
        {"WebURL", std::string(50, 'w'), std::string(50, 'w')},
        {"WebURL", std::string(51, 'w'), ""},
        {"Notes", std::string(100, 'n'), std::string(100, 'n')},
        {"Notes", std::string(101, 'n'), ""},
        {"ChatPrivacy", "3", "3 (Do not allow !)"},
        {"ChatPrivacy", "4", ""},
        {"ChatPrivacy", "query", ""},
        {"ChatPassword", "fifteen-chars-x", "set"},
        {"ChatPassword", "sixteen-chars-xx", ""},
        {"LogChat", "yes", "on"},
        {"DelayedMsgServer", "ON", "on"},
        {"ShowAlerts", "maybe", ""},
        {"ChatBeep", "2", "2"},
        {"ChatBeep", "4", ""},
        {"ChatColors", "1,2,3 4,5,6 7,8,9 10,11,12", "1,2,3 4,5,6 7,8,9 10,11,12"},
        {"ChatColors", "1,2,3 4,5,6 7,8,9", ""},
        {"ChatColors", "1,2,300 4,5,6 7,8,9 10,11,12", ""},
        {"BaseDirectory", "shared/../public/", ""},
        {"BaseDirectory", "~/public", ""},
        {"BaseDirectory", "/srv/files/../public/", "/srv/public"},
        {"LocalIP", "10.0.0.5", "10.0.0.5"},
        {"LocalIP", "10.0.0.300", ""},
        {"NoSuchSetting", "1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + " " + c.typed.substr(0, 20));
        Settings settings;
        settings.nickName = "ann";
        // The copy covers the whole of the settings, so a refused value that touched some other
        // field would show as well.
        const Settings before = settings;
        const SettingValues::Change change = SettingValues::set(settings, c.name, c.typed);
        if (c.shown.empty()) {
            EXPECT_FALSE(change.ok);
            EXPECT_FALSE(change.error.empty());
            EXPECT_EQ(settings, before);
        } else {
            EXPECT_TRUE(change.ok) << change.error;
            // The lookup uses the name that set reports, not the one that was typed.
            EXPECT_EQ(valueOf(settings, change.name), c.shown);
        }
    }
}

TEST(SettingValues, ListShowsEveryStoredSettingAndNoPassword)
{
    Settings settings;
    settings.chatPassword = "s3cret";
    const std::vector<SettingValues::Entry> entries = SettingValues::list(settings);
    // The count has to be raised or lowered together with the list whenever a setting is added or
    // removed.
    EXPECT_EQ(entries.size(), 45u) << "the user key's settings and the machine key's";
    for (const SettingValues::Entry& entry : entries) {
        EXPECT_EQ(entry.value.find("s3cret"), std::string::npos) << entry.name;
    }
    EXPECT_EQ(valueOf(settings, "ChatPassword"), "set");
    EXPECT_EQ(valueOf(settings, "RoomPassword"), "unset");
    EXPECT_EQ(valueOf(settings, "AcceptOvixtoLAN"), "on");

    // What a change needs besides being stored.
    EXPECT_EQ(SettingValues::set(settings, "LocalIP", "").effect, SettingValues::Effect::NextStart);
    EXPECT_EQ(SettingValues::set(settings, "LogChatFile", "/tmp/x.log").effect,
              SettingValues::Effect::LogChanged);
    EXPECT_EQ(SettingValues::set(settings, "NickName", "bob").effect, SettingValues::Effect::NickChanged);
}

} // namespace
} // namespace veskar::app
