#include "app/config_store.h"

#include "app/setting_values.h"
#include "platform/host_info.h"
#include "platform/secret_store.h"
#include "platform/text_encoding.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <span>

namespace veskar::app {

using platform::RegKey;
using platform::RegQuery;
using platform::RegResult;
using platform::RegRoot;
using platform::RegType;

namespace {

// Ties a registry name to the Settings member it fills, so a new row is both read by readUserKey
// and written by save.
struct TextValue {
    std::string_view name;
    std::string core::Settings::*field;
};

// The user information, in the order it is read and written.
constexpr std::array<TextValue, 8> userInfoValues = {{
    {"NickName", &core::Settings::nickName},
    {"RealName", &core::Settings::realName},
    {"CompanyName", &core::Settings::companyName},
    {"Address", &core::Settings::address},
    {"PhoneNumber", &core::Settings::phoneNumber},
    {"Email", &core::Settings::email},
    {"WebURL", &core::Settings::webUrl},
    {"Notes", &core::Settings::notes},
}};

// One permission: its mode is stored as a plain byte, its password goes through the secret store.
struct PrivacyValue {
    std::string_view modeName;
    std::uint8_t core::Settings::*mode;
    std::string_view passwordName;
    std::string core::Settings::*password;
};

// readPasswords, writePasswords and save all walk this table. The names are the stored format:
// renaming one leaves the values already saved under the old name unread.
constexpr std::array<PrivacyValue, 11> privacyValues = {{
    {"PortPrivacy", &core::Settings::portPrivacy, "PortPassword", &core::Settings::portPassword},
    {"PortAuditPrivacy", &core::Settings::portAuditPrivacy, "PortAuditPassword",
     &core::Settings::portAuditPassword},
    {"OvixPrivacy", &core::Settings::ovixPrivacy, "OvixPassword", &core::Settings::ovixPassword},
    {"OvixAuditPrivacy", &core::Settings::ovixAuditPrivacy, "OvixAuditPassword",
     &core::Settings::ovixAuditPassword},
    {"RoomPrivacy", &core::Settings::roomPrivacy, "RoomPassword", &core::Settings::roomPassword},
    {"RoomAuditPrivacy", &core::Settings::roomAuditPrivacy, "RoomAuditPassword",
     &core::Settings::roomAuditPassword},
    {"ChatPrivacy", &core::Settings::chatPrivacy, "ChatPassword", &core::Settings::chatPassword},
    {"FileRecvPrivacy", &core::Settings::fileRecvPrivacy, "FileRecvPassword",
     &core::Settings::fileRecvPassword},
    {"FileSendPrivacy", &core::Settings::fileSendPrivacy, "FileSendPassword",
     &core::Settings::fileSendPassword},
    {"FileExecPrivacy", &core::Settings::fileExecPrivacy, "FileExecPassword",
     &core::Settings::fileExecPassword},
    {"FileDirPrivacy", &core::Settings::fileDirPrivacy, "FileDirPassword", &core::Settings::fileDirPassword},
}};

struct FlagValue {
    std::string_view name;
    bool core::Settings::*field;
};

// These live in the machine key. A flag added here also has to go into MachineValues and
// machineValuesOf, or save would not notice that it changed.
constexpr std::array<FlagValue, 5> machineFlagValues = {{
    {"AcceptOvix", &core::Settings::acceptOvix},
    {"AcceptOvixproxy", &core::Settings::acceptOvixProxy},
    {"AcceptOvixtoLAN", &core::Settings::acceptOvixToLan},
    {"DelayedMsgServer", &core::Settings::delayedMsgServer},
    {"InternetAccess", &core::Settings::internetAccess},
}};

// Named once because its reader and its writer are separate methods that must agree.
constexpr std::string_view autoInitPortsName = "AutoInitPorts";
constexpr std::string_view firstExecutionName = "FirstExecution";

// A sealed password of the longest text the reader takes.
constexpr std::size_t passwordValueBytesMax =
    ConfigStore::textValueBytesMax + platform::SecretStore::sealedOverheadBytes;

// The query into a buffer of Size bytes: the stored bytes when the value exists and fits.
template <std::size_t Size>
std::optional<std::vector<std::uint8_t>> query(const platform::Registry& registry, const RegKey& key,
                                               std::string_view name)
{
    std::array<std::uint8_t, Size> buffer{};
    const RegQuery result = registry.queryValue(key, name, buffer);
    // A missing value and one the registry will not put into the buffer look the same to callers:
    // both give nullopt and leave the field alone. A stored value of no bytes is different and
    // gives an empty vector.
    if (result.result != RegResult::Ok) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + result.size);
}

// Text without a NUL is taken whole; bytes after the first NUL are ignored.
std::string textUntilNul(std::span<const std::uint8_t> bytes)
{
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    return std::string(bytes.begin(), end);
}

// Texts are kept in UTF-8. A settings file of an earlier version holds them in Windows-1252;
// whichever it is, the reading rule of the wire tells them apart.
std::string storedText(std::string_view bytes)
{
    return platform::TextEncoding::windows1252().toUtf8(bytes);
}

// The value's bytes go over the field's own, as the registry fills a buffer: a short value
// replaces only the low bytes, and the type is never looked at.
void readFlag(const platform::Registry& registry, const RegKey& key, std::string_view name, bool& field)
{
    const auto bytes = query<ConfigStore::flagBytes>(registry, key, name);
    if (!bytes) {
        return;
    }
    // A true field starts as 01 00 00 00. One stored byte 00 turns it off, a stored value of no
    // bytes leaves it on, and 00 01 also gives true, because a nonzero byte anywhere in the word
    // counts.
    std::array<std::uint8_t, ConfigStore::flagBytes> word = {static_cast<std::uint8_t>(field ? 1 : 0), 0, 0,
                                                             0};
    std::copy(bytes->begin(), bytes->end(), word.begin());
    field = std::any_of(word.begin(), word.end(), [](std::uint8_t b) { return b != 0; });
}

void readByte(const platform::Registry& registry, const RegKey& key, std::string_view name,
              std::uint8_t& field)
{
    const auto bytes = query<ConfigStore::byteBytes>(registry, key, name);
    // front on an empty vector would be undefined, so a value without bytes leaves the field as it
    // was.
    if (bytes && !bytes->empty()) {
        field = bytes->front();
    }
}

void readText(const platform::Registry& registry, const RegKey& key, std::string_view name,
              std::string& field)
{
    if (const auto bytes = query<ConfigStore::textValueBytesMax>(registry, key, name)) {
        field = storedText(textUntilNul(*bytes));
    }
}

// Size must be the block size that overlay expects. query then never returns more bytes than the
// block holds, which is why the result of overlay can be ignored.
template <std::size_t Size, typename Overlay, typename Field>
void readBlock(const platform::Registry& registry, const RegKey& key, std::string_view name, Field& field,
               Overlay overlay)
{
    if (const auto bytes = query<Size>(registry, key, name)) {
        overlay(field, *bytes);
    }
}

// The text is cut at its first NUL and given one of its own: "ab" becomes 61 62 00. An empty text
// is still one byte, so it is stored as a value and not as nothing.
std::vector<std::uint8_t> textBytes(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    std::vector<std::uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return data;
}

// Writes the full four-byte word, so a later readFlag replaces each byte of the default and the
// stored state wins.
void writeFlag(platform::Registry& registry, const RegKey& key, std::string_view name, bool on)
{
    const std::array<std::uint8_t, ConfigStore::flagBytes> word = {static_cast<std::uint8_t>(on ? 1 : 0), 0,
                                                                   0, 0};
    registry.setValue(key, name, RegType::Binary, word);
}

void writeByte(platform::Registry& registry, const RegKey& key, std::string_view name, std::uint8_t value)
{
    const std::array<std::uint8_t, 1> data = {value};
    registry.setValue(key, name, RegType::Binary, data);
}

void writeString(platform::Registry& registry, const RegKey& key, std::string_view name,
                 std::string_view text)
{
    registry.setValue(key, name, RegType::String, textBytes(text));
}

// The same bytes as writeString under the Binary type. readText does not look at the type, so both
// kinds load alike.
void writeBinaryText(platform::Registry& registry, const RegKey& key, std::string_view name,
                     std::string_view text)
{
    registry.setValue(key, name, RegType::Binary, textBytes(text));
}

// "/a/b" gives "/a". For "/a" the slash is at 0, and the minimum length of 1 keeps "/" instead of
// an empty path; a name without a slash gives ".".
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, std::max<std::size_t>(slash, 1));
}

} // namespace

ConfigStore::ConfigStore(platform::Registry& registry, platform::SecretStore& secrets,
                         const platform::HostInfo& host)
    : m_registry(registry), m_secrets(secrets), m_host(host)
{
}

// The key file sits beside the user's settings file, so moving the user hive moves the place where
// the key is looked for.
std::string ConfigStore::secretKeyPath(const platform::RegistryPaths& paths)
{
    return folderOf(paths.userHive) + "/" + std::string(secretKeyFileName);
}

// The values in force where nothing is stored. load also hands an unchanged copy to refuseStored
// as the fallback.
core::Settings ConfigStore::defaults() const
{
    core::Settings settings;
    const std::string home = m_host.homeDir();
    settings.downloadsDirectory = home + "/" + std::string(downloadsFolderName);
    settings.logChatFile = home + "/" + std::string(logFileName);
    // A stored empty root still means the whole file system, as it always did; a configuration
    // that never stored one shares the desktop's public folder only.
    settings.baseDirectory = m_host.publicShareDir();
    // A new configuration serves nobody outside the LAN: being an Ovix server, proxy or gateway to
    // the LAN (a TCP port open to every network) is what the user turns on. Stored values stay.
    settings.acceptOvix = false;
    settings.acceptOvixProxy = false;
    settings.acceptOvixToLan = false;
    return settings;
}

// Adds at most one note for the user and changes no setting. A sound file adds none, and a damaged
// one is described by whether a copy of it could be kept.
void ConfigStore::checkHive(RegRoot root)
{
    const platform::HiveHealth health = m_registry.checkHive(root);
    const std::string file = "The settings file " + m_registry.hivePath(root);
    switch (health.state) {
    case platform::HiveHealth::State::Sound:
        break;
    case platform::HiveHealth::State::Damaged:
        m_loadNotes.push_back(file + " is damaged: " + std::to_string(health.skippedLines) +
                              " line(s) could not be read and were left out" +
                              (health.keptCopy.empty()
                                   ? "; the file could not be set aside and is left as it is."
                                   : "; the file as it was is kept as " + health.keptCopy + "."));
        break;
    case platform::HiveHealth::State::Unreadable:
        m_loadNotes.push_back(file + " cannot be read: its settings are not in force and changes to them " +
                              "cannot be saved.");
        break;
    }
}

// The one place that picks the machine key's fields, used for both the snapshot in load and the
// comparison in save, so the two always look at the same values.
ConfigStore::MachineValues ConfigStore::machineValuesOf(const core::Settings& settings)
{
    return MachineValues{settings.acceptOvix,       settings.acceptOvixProxy, settings.acceptOvixToLan,
                         settings.delayedMsgServer, settings.internetAccess,  settings.localIp};
}

// The steps build on each other: notes are cleared, the files are checked, defaults are overlaid
// by the user key and the machine key, the snapshot is taken, and only then are unfit values
// refused. What is left for the user to read ends up in m_loadNotes.
core::Settings ConfigStore::load()
{
    // Without this a second load would repeat the notes of the first.
    m_loadNotes.clear();
    checkHive(RegRoot::CurrentUser);
    checkHive(RegRoot::LocalMachine);
    // Kept apart from settings, which the keys overwrite, so that the defaults are still at hand
    // when stored values are refused.
    const core::Settings fallback = defaults();
    core::Settings settings = fallback;
    // A key that cannot be opened is no error here: a first start has none, and the defaults stay
    // in force.
    if (const auto userKey = m_registry.openKey(RegRoot::CurrentUser, keyPath)) {
        readUserKey(*userKey, settings);
    }
    if (const auto machineKey = m_registry.openKey(RegRoot::LocalMachine, keyPath)) {
        readMachineKey(*machineKey, settings);
    }
    // Taken before unfit values are refused, so it shows what was read. If a refusal changes a
    // machine value, the next save sees a difference and writes the replacement.
    m_machineStored = machineValuesOf(settings);
    for (std::string& refusal : SettingValues::refuseStored(settings, fallback)) {
        m_loadNotes.push_back(std::move(refusal));
    }
    // Set after the refusals, so it holds the address this run really starts with, even if localIp
    // is edited later.
    settings.localIpAtStart = settings.localIp;
    if (settings.baseDirectory == m_host.publicShareDir()) {
        // Guests are pointed at it from the first start, so it has to be there.
        std::error_code ignored;
        // Only the default share is created; a folder the user chose is left as it is. A failure
        // is ignored so that it cannot stop the program from starting.
        std::filesystem::create_directories(settings.baseDirectory, ignored);
    }
    return settings;
}

void ConfigStore::readUserKey(const RegKey& key, core::Settings& settings)
{
    const platform::Registry& registry = m_registry;
    readBlock<windowOptionsBytes>(registry, key, "MainWindowOptions", settings.mainWindowOptions,
                                  overlayWindowOptions);
    readBlock<windowOptionsBytes>(registry, key, "RoomWindowOptions", settings.roomWindowOptions,
                                  overlayWindowOptions);
    readBlock<listOptionsBytes>(registry, key, "UserListOptions", settings.userListOptions,
                                overlayListOptions);
    readBlock<listOptionsBytes>(registry, key, "RoomListOptions", settings.roomListOptions,
                                overlayListOptions);
    readBlock<chatColorsBytes>(registry, key, "ChatColors", settings.chatColors, overlayChatColors);
    for (const TextValue& value : userInfoValues) {
        readText(registry, key, value.name, settings.*value.field);
    }
    readPasswords(key, settings);
    readText(registry, key, "DownloadsDirectory", settings.downloadsDirectory);
    readText(registry, key, "BaseDirectory", settings.baseDirectory);
    readFlag(registry, key, "LogChat", settings.logChat);
    readText(registry, key, "LogChatFile", settings.logChatFile);
    readFlag(registry, key, "ShowAlerts", settings.showAlerts);
    readFlag(registry, key, "ShowTimeStamp", settings.showTimeStamp);
    readByte(registry, key, "ChatBeep", settings.chatBeep);
    readFlag(registry, key, "PopupWindow", settings.popupWindow);
    readByte(registry, key, firstExecutionName, settings.firstExecution);
    readTextEncodings(settings);
}

void ConfigStore::readTextEncodings(core::Settings& settings) const
{
    const auto key = m_registry.openKey(RegRoot::CurrentUser,
                                        std::string(keyPath) + "\\" + std::string(textEncodingsKeyName));
    if (!key) {
        return;
    }
    for (const std::string& network : m_registry.valueNames(*key)) {
        std::string name;
        readText(m_registry, *key, network, name);
        // A name this machine's iconv does not know leaves the network on the protocol's own.
        if (platform::TextEncoding::named(name) != nullptr) {
            settings.textEncodings[network] = platform::TextEncoding::named(name)->name();
        }
    }
}

bool ConfigStore::saveTextEncodings(const core::Settings& settings)
{
    platform::Registry::Batch batch(m_registry);
    const auto key = m_registry.createKey(RegRoot::CurrentUser,
                                          std::string(keyPath) + "\\" + std::string(textEncodingsKeyName));
    if (!key) {
        return false;
    }
    bool written = true;
    for (const std::string& network : m_registry.valueNames(*key)) {
        if (!settings.textEncodings.contains(network)) {
            written = m_registry.deleteValue(*key, network) == RegResult::Ok && written;
        }
    }
    for (const auto& [network, encoding] : settings.textEncodings) {
        written = m_registry.setString(*key, network, encoding) == RegResult::Ok && written;
    }
    return batch.finish().user == RegResult::Ok && written;
}

void ConfigStore::readPasswords(const RegKey& key, core::Settings& settings)
{
    for (const PrivacyValue& value : privacyValues) {
        readByte(m_registry, key, value.modeName, settings.*value.mode);
        const auto stored = query<passwordValueBytesMax>(m_registry, key, value.passwordName);
        if (!stored || (!platform::SecretStore::isSealed(*stored) && stored->size() > textValueBytesMax)) {
            continue;
        }
        platform::SecretStore::Revealed revealed = m_secrets.reveal(*stored);
        // A sealed value no key opens keeps the default: there is nothing else to take from it.
        if (revealed.form != platform::SecretStore::Form::Unreadable) {
            settings.*value.password = storedText(revealed.text);
        }
    }
    if (m_secrets.keyReplaced()) {
        // Sealed under a key others could read: seal them again while the old key still opens them.
        if (const auto writable = openUserKey()) {
            writePasswords(*writable, settings);
        }
    }
}

// Works on settings that hold defaults or user values already; a machine value that is absent
// leaves them as they are.
void ConfigStore::readMachineKey(const RegKey& key, core::Settings& settings) const
{
    for (const FlagValue& value : machineFlagValues) {
        readFlag(m_registry, key, value.name, settings.*value.field);
    }
    readText(m_registry, key, "LocalIP", settings.localIp);
}

// Creates the key when it is missing, so the first save of a new user works. It is used where
// something will be written; plain reading goes through openKey, which lets load find out that
// there is no key.
std::optional<RegKey> ConfigStore::openUserKey()
{
    return m_registry.createKey(RegRoot::CurrentUser, keyPath);
}

void ConfigStore::writePassword(const RegKey& key, std::string_view name, const std::string& password)
{
    // Without a usable key nothing is written: a password never goes to disk in the clear, and a
    // sealed value that only a key we may not use opens is not overwritten either.
    if (const auto sealed = m_secrets.seal(password)) {
        m_registry.setValue(key, name, RegType::Binary, *sealed);
    }
}

// Passwords alone, without their modes, for sealing them again during a load; save writes both
// together.
void ConfigStore::writePasswords(const RegKey& key, const core::Settings& settings)
{
    for (const PrivacyValue& value : privacyValues) {
        writePassword(key, value.passwordName, settings.*value.password);
    }
}

// Writes the user key each time and the machine key only after a change, then reports on each
// separately. Window layouts, the first-run mark and the start-up networks are not touched here,
// so saving the settings cannot overwrite them.
ConfigStore::SaveOutcome ConfigStore::save(const core::Settings& settings)
{
    // The results of the single setValue calls below are not looked at; what finish returns for
    // each hive decides whether the save worked.
    platform::Registry::Batch batch(m_registry);
    bool userOpened = false;
    if (const auto key = openUserKey()) {
        userOpened = true;
        m_registry.setValue(*key, "ChatColors", RegType::Binary, encodeChatColors(settings.chatColors));
        for (const TextValue& value : userInfoValues) {
            writeString(m_registry, *key, value.name, settings.*value.field);
        }
        // If sealing fails, the mode is still written and the password stored earlier stays in
        // place.
        for (const PrivacyValue& value : privacyValues) {
            writeByte(m_registry, *key, value.modeName, settings.*value.mode);
            writePassword(*key, value.passwordName, settings.*value.password);
        }
        writeString(m_registry, *key, "DownloadsDirectory", settings.downloadsDirectory);
        writeString(m_registry, *key, "BaseDirectory", settings.baseDirectory);
        writeFlag(m_registry, *key, "LogChat", settings.logChat);
        writeBinaryText(m_registry, *key, "LogChatFile", settings.logChatFile);
        writeFlag(m_registry, *key, "ShowAlerts", settings.showAlerts);
        writeFlag(m_registry, *key, "ShowTimeStamp", settings.showTimeStamp);
        writeByte(m_registry, *key, "ChatBeep", settings.chatBeep);
        writeFlag(m_registry, *key, "PopupWindow", settings.popupWindow);
    }
    // Without the right to write the machine key the change lasts until the program ends.
    const MachineValues machine = machineValuesOf(settings);
    // Without a snapshot, that is before a load, nothing is known about the stored values, so they
    // count as changed.
    const bool machineChanged = !m_machineStored || *m_machineStored != machine;
    bool machineOpened = false;
    // Users often may not write the machine key. Skipping it when nothing changed spares them an
    // error on each save of their own settings.
    if (machineChanged) {
        if (const auto key = m_registry.createKey(RegRoot::LocalMachine, keyPath)) {
            machineOpened = true;
            // The values are written together, changed or not, so the key ends up matching the
            // whole snapshot.
            for (const FlagValue& value : machineFlagValues) {
                writeFlag(m_registry, *key, value.name, settings.*value.field);
            }
            writeBinaryText(m_registry, *key, "LocalIP", settings.localIp);
        }
    }
    // Has to come before the outcome is worked out, since it tells how the writing went for the
    // user hive and the machine hive.
    const platform::Registry::Batch::Written written = batch.finish();
    SaveOutcome outcome;
    // Both parts are needed: if the key could not be opened nothing was set, and a good result for
    // the hive would say nothing about these settings.
    outcome.userSaved = userOpened && written.user == RegResult::Ok;
    // Unchanged machine values count as saved. Changed ones need the key opened and the hive
    // written.
    outcome.machineSaved = !machineChanged || (machineOpened && written.machine == RegResult::Ok);
    // After a failure the old snapshot stays, so the next save still sees the change and tries
    // again.
    if (machineChanged && outcome.machineSaved) {
        m_machineStored = machine;
    }
    // There is room for one sentence, and the user's own settings come first. When both fail,
    // machineSaved still tells the caller about the other.
    if (!outcome.userSaved) {
        outcome.problem = "Your settings could not be saved to " + m_registry.hivePath(RegRoot::CurrentUser) +
                          "; the changes last until Veskar ends.";
    } else if (!outcome.machineSaved) {
        outcome.problem = "The machine settings could not be saved to " +
                          m_registry.hivePath(RegRoot::LocalMachine) +
                          "; the changes last until Veskar ends.";
    }
    return outcome;
}

// Stores the main window's layout with its two lists, apart from save, so a new layout can be kept
// without writing other settings. The three values go into one batch, which lasts until the end of
// the method; the result is not reported.
void ConfigStore::saveMainWindowOptions(const core::Settings& settings)
{
    const platform::Registry::Batch batch(m_registry);
    if (const auto key = openUserKey()) {
        m_registry.setValue(*key, "MainWindowOptions", RegType::Binary,
                            encodeWindowOptions(settings.mainWindowOptions));
        m_registry.setValue(*key, "UserListOptions", RegType::Binary,
                            encodeListOptions(settings.userListOptions));
        m_registry.setValue(*key, "RoomListOptions", RegType::Binary,
                            encodeListOptions(settings.roomListOptions));
    }
}

// Shares one stored layout between chat windows: the last one saved is what load gives back. A
// single value needs no batch.
void ConfigStore::saveChatWindowOptions(const core::Settings& settings)
{
    if (const auto key = openUserKey()) {
        m_registry.setValue(*key, "RoomWindowOptions", RegType::Binary,
                            encodeWindowOptions(settings.roomWindowOptions));
    }
}

// The field is cleared first, so the mark is gone for this run even when the key cannot be opened.
void ConfigStore::clearFirstExecution(core::Settings& settings)
{
    settings.firstExecution = 0;
    if (const auto key = openUserKey()) {
        writeByte(m_registry, *key, firstExecutionName, 0);
    }
}

// Looks in the user key, then the machine key, then falls back to the default list. A missing key,
// a missing value and one that cannot be used each pass the search on to the next place.
std::vector<StartupNetwork> ConfigStore::readStartupNetworks() const
{
    for (const RegRoot root : {RegRoot::CurrentUser, RegRoot::LocalMachine}) {
        const auto key = m_registry.openKey(root, keyPath);
        if (!key) {
            continue;
        }
        const auto stored = query<startupNetworksBytesMax>(m_registry, *key, autoInitPortsName);
        if (!stored) {
            continue;
        }
        // This tests whether decoding gave a list, not whether the list has entries. A user who
        // saved an empty list gets just that and is not sent on to the machine key or the default.
        if (auto networks = decodeStartupNetworks(*stored)) {
            return std::move(*networks);
        }
    }
    return defaultStartupNetworks();
}

// False covers both a key that could not be opened and a value that could not be set. The encoder
// keeps within startupNetworksBytesMax, the size of the buffer readStartupNetworks reads into.
bool ConfigStore::saveStartupNetworks(const std::vector<StartupNetwork>& networks)
{
    const auto key = openUserKey();
    return key && m_registry.setValue(*key, autoInitPortsName, RegType::Binary,
                                      encodeStartupNetworks(networks)) == RegResult::Ok;
}

// Uses the system's run key, not the program's own. Turning it off removes the value, because its
// mere presence is what starts the command. Failures are not reported; startWithSystemCommand
// shows what is really stored.
void ConfigStore::setStartWithSystem(bool on, std::string_view command)
{
    const auto key = m_registry.createKey(RegRoot::CurrentUser, platform::runKeyPath);
    if (!key) {
        return;
    }
    if (on) {
        m_registry.setString(*key, platform::runValueName, command);
    } else {
        m_registry.deleteValue(*key, platform::runValueName);
    }
}

// nullopt means that no usable command is stored: no key, no value, or a value that is not a
// string. Comparing the text with the wanted command is left to the caller.
std::optional<std::string> ConfigStore::startWithSystemCommand() const
{
    const auto key = m_registry.openKey(RegRoot::CurrentUser, platform::runKeyPath);
    if (!key) {
        return std::nullopt;
    }
    const auto value = m_registry.readValue(*key, platform::runValueName);
    if (!value || value->type != RegType::String) {
        return std::nullopt;
    }
    const std::string text(value->data.begin(), value->data.end());
    // Stored strings carry a closing NUL, which has to go before the text can be compared or
    // shown; without one, find gives npos and the whole text is kept.
    return text.substr(0, text.find('\0'));
}

} // namespace veskar::app
