#include "app/setting_values.h"

#include "core/wire_text.h"
#include "permissions/privacy_mode.h"
#include "platform/ipv4.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <optional>
#include <type_traits>
#include <variant>

namespace veskar::app {

namespace {

using core::Settings;
using Effect = SettingValues::Effect;

struct Text {
    std::string Settings::*field;
    std::size_t charsMax;
    // Sent to peers (the user information), so measured as the network sends it; a path or a
    // file name of this machine is measured in its own bytes.
    bool travels = true;
};
// Kept apart from Text so that listing can hide the value; the length limit is the same for all
// passwords and needs no field.
struct Password {
    std::string Settings::*field;
};
struct Mode {
    std::uint8_t Settings::*field;
};
struct Flag {
    bool Settings::*field;
};
// These four kinds carry no member pointer, because each stands for a single setting that the
// visitors reach by name.
struct Beep {};
struct Colors {};
struct GuestRoot {};
struct Address {};

using Kind = std::variant<Text, Password, Mode, Flag, Beep, Colors, GuestRoot, Address>;

struct Row {
    std::string_view name;
    Kind kind;
    // Rows that name no effect need nothing beyond being stored.
    Effect effect = Effect::None;
};

// In the order of the configuration store: the user key's values, then the machine key's.
const std::vector<Row>& rows()
{
    using S = Settings;
    constexpr std::size_t user = SettingValues::userTextCharsMax;
    constexpr std::size_t longText = SettingValues::longUserTextCharsMax;
    constexpr std::size_t path = SettingValues::pathCharsMax;
    static const std::vector<Row> table = {
        {"ChatColors", Colors{}},
        {"NickName", Text{&S::nickName, SettingValues::nickCharsMax}, Effect::NickChanged},
        {"RealName", Text{&S::realName, user}},
        {"CompanyName", Text{&S::companyName, user}},
        {"Address", Text{&S::address, longText}},
        {"PhoneNumber", Text{&S::phoneNumber, user}},
        {"Email", Text{&S::email, user}},
        {"WebURL", Text{&S::webUrl, user}},
        {"Notes", Text{&S::notes, longText}},
        {"PortPrivacy", Mode{&S::portPrivacy}},
        {"PortPassword", Password{&S::portPassword}},
        {"PortAuditPrivacy", Mode{&S::portAuditPrivacy}},
        {"PortAuditPassword", Password{&S::portAuditPassword}},
        {"OvixPrivacy", Mode{&S::ovixPrivacy}},
        {"OvixPassword", Password{&S::ovixPassword}},
        {"OvixAuditPrivacy", Mode{&S::ovixAuditPrivacy}},
        {"OvixAuditPassword", Password{&S::ovixAuditPassword}},
        {"RoomPrivacy", Mode{&S::roomPrivacy}},
        {"RoomPassword", Password{&S::roomPassword}},
        {"RoomAuditPrivacy", Mode{&S::roomAuditPrivacy}},
        {"RoomAuditPassword", Password{&S::roomAuditPassword}},
        {"ChatPrivacy", Mode{&S::chatPrivacy}},
        {"ChatPassword", Password{&S::chatPassword}},
        {"FileRecvPrivacy", Mode{&S::fileRecvPrivacy}},
        {"FileRecvPassword", Password{&S::fileRecvPassword}},
        {"FileSendPrivacy", Mode{&S::fileSendPrivacy}},
        {"FileSendPassword", Password{&S::fileSendPassword}},
        {"FileExecPrivacy", Mode{&S::fileExecPrivacy}},
        {"FileExecPassword", Password{&S::fileExecPassword}},
        {"FileDirPrivacy", Mode{&S::fileDirPrivacy}},
        {"FileDirPassword", Password{&S::fileDirPassword}},
        {"DownloadsDirectory", Text{&S::downloadsDirectory, path, false}, Effect::DownloadsChanged},
        {"BaseDirectory", GuestRoot{}},
        {"LogChat", Flag{&S::logChat}, Effect::LogChanged},
        {"LogChatFile", Text{&S::logChatFile, path, false}, Effect::LogChanged},
        {"ShowAlerts", Flag{&S::showAlerts}},
        {"ShowTimeStamp", Flag{&S::showTimeStamp}},
        {"ChatBeep", Beep{}},
        {"PopupWindow", Flag{&S::popupWindow}},
        {"AcceptOvix", Flag{&S::acceptOvix}, Effect::NextStart},
        {"AcceptOvixproxy", Flag{&S::acceptOvixProxy}, Effect::NextStart},
        {"AcceptOvixtoLAN", Flag{&S::acceptOvixToLan}, Effect::NextStart},
        {"DelayedMsgServer", Flag{&S::delayedMsgServer}, Effect::NextStart},
        {"InternetAccess", Flag{&S::internetAccess}, Effect::NextStart},
        {"LocalIP", Address{}, Effect::NextStart},
    };
    return table;
}

// Writes the form parseColors reads, such as "255,0,128", so a listed value can be given back to
// set().
std::string colorText(const core::ColorRef& color)
{
    return std::to_string(color.red) + "," + std::to_string(color.green) + "," + std::to_string(color.blue);
}

template <typename T> bool parseNumber(std::string_view text, T& value)
{
    // from_chars accepts no leading space or plus sign and reports overflow, so "256" fails for an
    // 8-bit value, as does an empty text.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "2x" yields 2 but stops before the x, and is refused. The
    // value may have been written by then, so callers parse into a temporary.
    return error == std::errc{} && end == text.data() + text.size();
}

std::optional<bool> parseFlag(std::string_view text)
{
    for (std::string_view on : {"on", "1", "yes", "true"}) {
        if (core::sameWord(text, on)) {
            return true;
        }
    }
    for (std::string_view off : {"off", "0", "no", "false"}) {
        if (core::sameWord(text, off)) {
            return false;
        }
    }
    return std::nullopt;
}

// "R,G,B R,G,B R,G,B R,G,B": Local, Extern, System, Users.
std::optional<core::ChatColors> parseColors(std::string_view text)
{
    std::array<core::ColorRef, 4> colors{};
    for (core::ColorRef& color : colors) {
        // Any number of spaces may stand before a triple.
        while (!text.empty() && text.front() == ' ') {
            text.remove_prefix(1);
        }
        // Without a further space find gives npos, and min turns that into the end of the text.
        const std::size_t end = std::min(text.find(' '), text.size());
        std::string_view triple = text.substr(0, end);
        text.remove_prefix(end);
        std::array<std::uint8_t*, 3> parts = {&color.red, &color.green, &color.blue};
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // The first two parts end at a comma and the third takes all that is left. "1,2,3,4"
            // therefore fails, because "3,4" is not a number. With fewer than four triples the
            // next one is empty, has no comma and fails too.
            const std::size_t comma = i + 1 < parts.size() ? triple.find(',') : triple.size();
            if (comma == std::string_view::npos || !parseNumber(triple.substr(0, comma), *parts[i])) {
                return std::nullopt;
            }
            // Steps past the comma: "255,0,10" becomes "0,10", then "10". After the third part
            // there is no comma to skip, and min keeps the step within the text.
            triple.remove_prefix(std::min(comma + 1, triple.size()));
        }
    }
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    // Trailing spaces are allowed, but a fifth triple or other text refuses the whole value.
    if (!text.empty()) {
        return std::nullopt;
    }
    return core::ChatColors{colors[0], colors[1], colors[2], colors[3]};
}

// The rule texts complete a sentence, after "it takes" in refuseStored() and after "must be" in
// the setup sheet, so they need to read well in both.
constexpr std::string_view modeRule =
    "0 (allow all users), 1 (allow with password), 2 (query me) or 3 (do not allow)";
// The two lowest bits are independent, so 3 means a sound on a new line, but only when its room is
// in the background.
constexpr std::string_view beepRule =
    "0 to 3 (1: sound on a new chat line, +2: only when its room is in the background)";
constexpr std::string_view addressRule =
    "an IPv4 address such as 192.168.1.20, or nothing for automatic detection";
// An unknown privacy mode refuses rather than admits; refused at load, it stays that way.
constexpr std::uint8_t refusedModeInForce = 3;

// Worded like the rules above, to follow "must be" in the setup sheet's refusals.
std::string tooLong(std::size_t charsMax)
{
    return "at most " + std::to_string(charsMax) + " characters";
}

// A text that travels: its length as the network sends it.
std::string tooLong(std::size_t bytesMax, const platform::TextEncoding& encoding)
{
    if (!encoding.sendsUtf8()) {
        return tooLong(bytesMax);
    }
    return "at most " + std::to_string(bytesMax) + " bytes in " + encoding.name() +
           " (a character outside ASCII takes two to four)";
}

} // namespace

std::vector<SettingValues::Entry> SettingValues::list(const Settings& settings)
{
    std::vector<Entry> entries;
    for (const Row& row : rows()) {
        // The kind's type selects a branch at compile time. The final else stands for Address, so
        // a kind added to the variant needs its own branch before it.
        std::string value = std::visit(
            [&](const auto& kind) -> std::string {
                using K = std::decay_t<decltype(kind)>;
                if constexpr (std::is_same_v<K, Text>) {
                    return settings.*kind.field;
                } else if constexpr (std::is_same_v<K, Password>) {
                    // Only whether a password exists leaves this function, never the password
                    // itself.
                    return (settings.*kind.field).empty() ? "unset" : "set";
                } else if constexpr (std::is_same_v<K, Mode>) {
                    const std::uint8_t mode = settings.*kind.field;
                    // The number is shown as stored, but the caption is looked up with a value
                    // held to the highest known mode: a stored 9 is listed as 9 with the caption
                    // of mode 3.
                    return std::to_string(mode) + " (" +
                           std::string(permissions::privacyModeCaption(
                               static_cast<permissions::PrivacyMode>(std::min(mode, privacyModeMax)))) +
                           ")";
                } else if constexpr (std::is_same_v<K, Flag>) {
                    return settings.*kind.field ? "on" : "off";
                } else if constexpr (std::is_same_v<K, Beep>) {
                    return std::to_string(settings.chatBeep);
                } else if constexpr (std::is_same_v<K, Colors>) {
                    const core::ChatColors& c = settings.chatColors;
                    return colorText(c.local) + " " + colorText(c.external) + " " + colorText(c.system) +
                           " " + colorText(c.users);
                } else if constexpr (std::is_same_v<K, GuestRoot>) {
                    return settings.baseDirectory;
                } else {
                    return settings.localIp;
                }
            },
            row.kind);
        entries.push_back({std::string(row.name), std::move(value)});
    }
    return entries;
}

// Corrects settings in place and returns one sentence for each value it replaced, so an empty
// result means nothing was changed. The defaults are taken as they are, without a check of their
// own.
std::vector<std::string> SettingValues::refuseStored(Settings& settings, const Settings& defaults)
{
    std::vector<std::string> refusals;
    // With a stored ChatBeep of 7 and a default of 1, the sentence says that ChatBeep = 7 was
    // refused, what it takes, and that 1 is in force.
    auto refuse = [&](std::string_view name, const std::string& stored, std::string_view rule,
                      const std::string& inForce) {
        refusals.push_back("The stored setting " + std::string(name) + " = " + stored +
                           " was refused (it takes " + std::string(rule) + "); " + inForce + " is in force.");
    };
    for (const Row& row : rows()) {
        // Texts, passwords, flags and colours have no branch and pass unchecked; a new kind that
        // can hold a bad value needs one here.
        std::visit(
            [&](const auto& kind) {
                using K = std::decay_t<decltype(kind)>;
                if constexpr (std::is_same_v<K, Mode>) {
                    std::uint8_t& mode = settings.*kind.field;
                    if (mode > privacyModeMax) {
                        // The old value is turned into text first, because mode refers to the
                        // setting itself and the next line overwrites it.
                        const std::string stored = std::to_string(mode);
                        // The defaults are not used for modes: falling back to a more open one
                        // could admit users whom the stored value kept out.
                        mode = refusedModeInForce;
                        refuse(row.name, stored, modeRule,
                               std::to_string(mode) + " (" +
                                   std::string(permissions::privacyModeCaption(
                                       static_cast<permissions::PrivacyMode>(mode))) +
                                   ")");
                    }
                } else if constexpr (std::is_same_v<K, Beep>) {
                    if (settings.chatBeep > chatBeepMax) {
                        const std::string stored = std::to_string(settings.chatBeep);
                        settings.chatBeep = defaults.chatBeep;
                        refuse(row.name, stored, beepRule, std::to_string(settings.chatBeep));
                    }
                } else if constexpr (std::is_same_v<K, GuestRoot>) {
                    // A relative root would be taken from whatever folder the program started in.
                    if (!settings.baseDirectory.empty() && settings.baseDirectory.front() != '/') {
                        // Copied before the default replaces it, since the sentence has to quote
                        // the refused folder.
                        const std::string stored = settings.baseDirectory;
                        settings.baseDirectory = defaults.baseDirectory;
                        refuse(row.name, stored, guestRootRule,
                               settings.baseDirectory.empty() ? "the whole file system"
                                                              : settings.baseDirectory);
                    }
                } else if constexpr (std::is_same_v<K, Address>) {
                    // An empty address is valid and means automatic detection, so only a text that
                    // does not parse is replaced.
                    if (!settings.localIp.empty() && !platform::Ipv4Address::parse(settings.localIp)) {
                        const std::string stored = settings.localIp;
                        settings.localIp = defaults.localIp;
                        refuse(row.name, stored, addressRule,
                               settings.localIp.empty() ? "automatic detection" : settings.localIp);
                    }
                }
            },
            row.kind);
    }
    return refusals;
}

SettingValues::Change SettingValues::set(Settings& settings, std::string_view name, std::string_view text,
                                         const platform::TextEncoding& encoding)
{
    const Row* row = nullptr;
    for (const Row& candidate : rows()) {
        if (core::sameWord(candidate.name, name)) {
            row = &candidate;
        }
    }
    if (!row) {
        return {.ok = false, .error = "no such setting", .effect = Effect::None, .name = {}, .notSaved = {}};
    }
    Change change{
        .ok = true, .error = {}, .effect = row->effect, .name = std::string(row->name), .notSaved = {}};
    auto refuse = [&](std::string why) {
        change.ok = false;
        change.error = std::move(why);
        change.effect = Effect::None;
        return change;
    };
    std::string error = std::visit(
        [&](const auto& kind) -> std::string {
            using K = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<K, Text>) {
                if (kind.travels ? encoding.wireBytes(text) > kind.charsMax : text.size() > kind.charsMax) {
                    return kind.travels ? tooLong(kind.charsMax, encoding) : tooLong(kind.charsMax);
                }
                settings.*kind.field = std::string(text);
            } else if constexpr (std::is_same_v<K, Password>) {
                if (encoding.wireBytes(text) > passwordCharsMax) {
                    return tooLong(passwordCharsMax, encoding);
                }
                settings.*kind.field = std::string(text);
            } else if constexpr (std::is_same_v<K, Mode>) {
                std::uint8_t mode = 0;
                if (!parseNumber(text, mode) || mode > privacyModeMax) {
                    return std::string(modeRule);
                }
                settings.*kind.field = mode;
            } else if constexpr (std::is_same_v<K, Flag>) {
                const auto on = parseFlag(text);
                if (!on) {
                    return "on or off";
                }
                settings.*kind.field = *on;
            } else if constexpr (std::is_same_v<K, Beep>) {
                std::uint8_t beep = 0;
                if (!parseNumber(text, beep) || beep > chatBeepMax) {
                    return std::string(beepRule);
                }
                settings.chatBeep = beep;
            } else if constexpr (std::is_same_v<K, Colors>) {
                const auto colors = parseColors(text);
                if (!colors) {
                    return "four colours R,G,B (0-255): own lines, others' lines, system lines, users";
                }
                settings.chatColors = *colors;
            } else if constexpr (std::is_same_v<K, GuestRoot>) {
                // Guests' paths are resolved beneath this folder, so it is kept as a full path; a
                // relative one would move with whatever folder the program was started in.
                if (text.size() > pathCharsMax) {
                    return tooLong(pathCharsMax);
                }
                std::string root;
                if (!text.empty()) {
                    if (text.front() != '/') {
                        return std::string(guestRootRule);
                    }
                    root = std::filesystem::path(std::string(text)).lexically_normal().string();
                    if (root.size() > 1 && root.back() == '/') {
                        root.pop_back();
                    }
                }
                settings.baseDirectory = root;
            } else {
                if (!text.empty() && !platform::Ipv4Address::parse(text)) {
                    return std::string(addressRule);
                }
                settings.localIp = std::string(text);
            }
            return {};
        },
        row->kind);
    if (!error.empty()) {
        return refuse(std::move(error));
    }
    return change;
}

} // namespace veskar::app
