/*
 * Offers a registry of keys and values kept in two hive files, one for the user and one for the
 * machine, plus two user values that live elsewhere. A RegKey carries a root, a path and an access
 * right, and value calls look the path up again in the hive. virtualValue decides first whether a
 * name belongs to the autostart entry or the programs folder; other names go to the hive through
 * load for reading and update for changing. A Batch brackets the writes to both hives between
 * beginBatch and endBatch.
 */
#include "platform/registry.h"

#include "platform/host_info.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace veskar::platform {

namespace {

constexpr const char* defaultMachineHive = "/etc/veskar/machine.reg";
constexpr const char* appName = "Veskar";
// Modes for the user's hive: its owner alone gets in.
constexpr mode_t userDirMode = 0700;
constexpr mode_t userFileMode = 0600;
// Machine settings are read by every user and written by the administrator.
constexpr mode_t machineDirMode = 0755;
constexpr mode_t machineFileMode = 0644;

// Only an absolute path is taken from the environment; an unset, empty or relative value gives the
// fallback.
std::string envPathOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return (value && *value == '/') ? std::string(value) : fallback;
}

// Whether path is the virtual key or one of its parents (so it exists even with an empty hive).
bool isPrefixOfPath(std::string_view path, std::string_view full)
{
    // Whole components are compared, so "Soft" is no parent of "Software\X". An empty path has no
    // components and is a parent of every path.
    const auto parts = regSplitPath(path);
    const auto fullParts = regSplitPath(full);
    if (parts.size() > fullParts.size()) {
        return false;
    }
    return std::equal(parts.begin(), parts.end(), fullParts.begin(),
                      [](std::string_view a, std::string_view b) { return regNameEquals(a, b); });
}

// With equal component counts, the parent test becomes a test for equality.
bool samePath(std::string_view a, std::string_view b)
{
    return regSplitPath(a).size() == regSplitPath(b).size() && isPrefixOfPath(a, b);
}

// Keys that exist under CurrentUser without being stored. virtualValue names the same two by
// itself, so a new virtual key needs a change there as well as here.
constexpr std::array<std::string_view, 2> virtualKeys = {runKeyPath, shellFoldersKeyPath};

// An empty first part stands for the root, and joining it must not leave a leading backslash.
std::string joinPath(std::string_view a, std::string_view b)
{
    if (a.empty()) {
        return std::string(b);
    }
    return std::string(a) + "\\" + std::string(b);
}

} // namespace

// Compares with the known roots instead of casting, so an unknown number never becomes a RegRoot.
// openKey and createKey use it to check a root that may itself come from a cast.
std::optional<RegRoot> regRootFromHandle(std::uint32_t handle)
{
    switch (handle) {
    case static_cast<std::uint32_t>(RegRoot::CurrentUser):
        return RegRoot::CurrentUser;
    case static_cast<std::uint32_t>(RegRoot::LocalMachine):
        return RegRoot::LocalMachine;
    default:
        return std::nullopt;
    }
}

RegistryPaths RegistryPaths::fromEnvironment()
{
    const std::string home = SystemHostInfo().homeDir();
    const std::string config = envPathOr("XDG_CONFIG_HOME", home + "/.config");
    const std::string data = envPathOr("XDG_DATA_HOME", home + "/.local/share");
    return {config + "/veskar/user.reg", envPathOr(machineHiveEnvVar, defaultMachineHive),
            config + "/autostart/veskar.desktop", data + "/applications"};
}

Registry::Registry() : Registry(RegistryPaths::fromEnvironment()) {}

// The other members are built from m_paths, so the class must declare it before them: members are
// initialised in order of declaration.
Registry::Registry(RegistryPaths paths)
    : m_paths(std::move(paths)),
      m_userHive(std::make_unique<HiveFile>(m_paths.userHive, userDirMode, userFileMode)),
      m_machineHive(std::make_unique<HiveFile>(m_paths.machineHive, machineDirMode, machineFileMode)),
      m_autostart(m_paths.autostartFile, appName)
{
}

// Whatever is not CurrentUser gets the machine hive, which is why openKey and createKey check the
// root before coming here.
HiveFile& Registry::hive(RegRoot root) const
{
    return root == RegRoot::CurrentUser ? *m_userHive : *m_machineHive;
}

bool Registry::exists(RegRoot root, std::string_view path) const
{
    if (regSplitPath(path).empty()) {
        return true; // a root is always there, even when its hive cannot be read
    }
    if (root == RegRoot::CurrentUser && std::any_of(virtualKeys.begin(), virtualKeys.end(),
                                                    [&](auto key) { return isPrefixOfPath(path, key); })) {
        return true;
    }
    const auto loaded = hive(root).load();
    // A hive that cannot be loaded counts as one without the key.
    return loaded && loaded->findKey(path);
}

std::optional<RegKey> Registry::openKey(RegRoot root, std::string_view path, RegAccess access) const
{
    if (!regRootFromHandle(static_cast<std::uint32_t>(root)) || !exists(root, path)) {
        return std::nullopt;
    }
    // Full access is refused here already when the hive cannot be written; the same key can still
    // be opened with lesser access.
    if (access == RegAccess::All && !hive(root).writable()) {
        return std::nullopt;
    }
    return RegKey(root, std::string(path), access);
}

std::optional<RegKey> Registry::createKey(RegRoot root, std::string_view path)
{
    if (!regRootFromHandle(static_cast<std::uint32_t>(root))) {
        return std::nullopt;
    }
    // An existing key is opened, not replaced. A virtual key takes this way too, so creating it
    // stores nothing.
    if (exists(root, path)) {
        return openKey(root, path, RegAccess::All);
    }
    const RegResult result = hive(root).update(
        [&](RegistryHive& h) { return h.createKey(path) ? RegResult::Ok : RegResult::InvalidArgument; });
    if (result != RegResult::Ok) {
        return std::nullopt;
    }
    return RegKey(root, std::string(path), RegAccess::All);
}

// Path and name must both match. Other values under the same two keys are ordinary ones and live
// in the hive, as does everything under LocalMachine.
Registry::Virtual Registry::virtualValue(const RegKey& key, std::string_view name) const
{
    if (key.root() != RegRoot::CurrentUser) {
        return Virtual::None;
    }
    if (samePath(key.path(), runKeyPath) && regNameEquals(name, runValueName)) {
        return Virtual::RunCommand;
    }
    if (samePath(key.path(), shellFoldersKeyPath) && regNameEquals(name, programsValueName)) {
        return Virtual::ProgramsFolder;
    }
    return Virtual::None;
}

std::optional<RegValue> Registry::readVirtual(Virtual which) const
{
    std::optional<std::string> text;
    if (which == Virtual::RunCommand) {
        text = m_autostart.command();
    } else if (which == Virtual::ProgramsFolder) {
        text = m_paths.programsFolder;
    }
    // No autostart command means that the value does not exist, rather than that it is empty.
    if (!text) {
        return std::nullopt;
    }
    RegValue value{std::string(which == Virtual::RunCommand ? runValueName : programsValueName),
                   RegType::String, std::vector<std::uint8_t>(text->begin(), text->end())};
    // String data carries its terminating zero and counts it in the size: "abc" becomes 4 bytes,
    // just as setString stores it.
    value.data.push_back(0);
    return value;
}

std::optional<RegValue> Registry::readValue(const RegKey& key, std::string_view name) const
{
    // A virtual name never falls through to the hive, even when readVirtual finds nothing, so a
    // stored value of that name stays hidden.
    if (const Virtual which = virtualValue(key, name); which != Virtual::None) {
        return readVirtual(which);
    }
    const auto loaded = hive(key.root()).load();
    const RegistryHive::Key* found = loaded ? loaded->findKey(key.path()) : nullptr;
    const RegValue* value = found ? found->findValue(name) : nullptr;
    if (!value) {
        return std::nullopt;
    }
    // Returned as a copy, because value points into the loaded hive.
    return *value;
}

RegQuery Registry::queryInfo(const RegKey& key, std::string_view name) const
{
    const auto value = readValue(key, name);
    if (!value) {
        return {};
    }
    return {RegResult::Ok, value->type, static_cast<std::uint32_t>(value->data.size())};
}

// When the buffer is too small nothing is copied, but the size needed is still reported: a 12-byte
// value and an 8-byte buffer give MoreData and 12. A buffer of exactly 12 is enough.
RegQuery Registry::queryValue(const RegKey& key, std::string_view name, std::span<std::uint8_t> buffer) const
{
    const auto value = readValue(key, name);
    if (!value) {
        return {};
    }
    RegQuery query{RegResult::Ok, value->type, static_cast<std::uint32_t>(value->data.size())};
    if (value->data.size() > buffer.size()) {
        query.result = RegResult::MoreData;
        return query;
    }
    std::copy(value->data.begin(), value->data.end(), buffer.begin());
    return query;
}

// Both hives enter the batch together. The registry is held by reference and must outlive the
// batch.
Registry::Batch::Batch(Registry& registry) : m_registry(registry)
{
    m_registry.m_userHive->beginBatch();
    m_registry.m_machineHive->beginBatch();
}

// Ends a batch that nobody finished, for instance on an early return; its results are then lost.
// Call finish() to learn them.
Registry::Batch::~Batch()
{
    finish();
}

Registry::Batch::Written Registry::Batch::finish()
{
    // The destructor comes here even after an explicit finish(). The flag keeps endBatch from
    // running twice, and only the first call gives the real results.
    if (m_finished) {
        return {};
    }
    m_finished = true;
    Written written;
    written.user = m_registry.m_userHive->endBatch();
    written.machine = m_registry.m_machineHive->endBatch();
    return written;
}

HiveHealth Registry::checkHive(RegRoot root)
{
    return hive(root).checkAndRepair();
}

const std::string& Registry::hivePath(RegRoot root) const
{
    return hive(root).path();
}

RegResult Registry::setValue(const RegKey& key, std::string_view name, RegType type,
                             std::span<const std::uint8_t> data)
{
    // Checked before anything else, so a key opened without full access can change neither the
    // autostart entry nor the hive.
    if (key.access() != RegAccess::All) {
        return RegResult::AccessDenied;
    }
    if (!regValidValueName(name) || data.size() > regValueDataBytesMax) {
        return RegResult::InvalidArgument;
    }
    switch (virtualValue(key, name)) {
    // Both string types are accepted, but the type is not kept: the command reads back as String.
    case Virtual::RunCommand: {
        if (type != RegType::String && type != RegType::ExpandString) {
            return RegResult::InvalidArgument;
        }
        // The command ends at its terminator, as the registry's readers take it.
        std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
        // Data holding "run -x", a zero and more bytes writes "run -x". Without a zero, find gives
        // npos and substr takes the whole text.
        return m_autostart.write(text.substr(0, text.find('\0')));
    }
    case Virtual::ProgramsFolder:
        // The folder comes from the paths given at construction and has no stored form to change.
        return RegResult::AccessDenied;
    case Virtual::None:
        break;
    }
    return hive(key.root()).update([&](RegistryHive& h) {
        RegistryHive::Key* found = h.findKey(key.path());
        // A RegKey can outlive the key it names. If that key has been deleted since, the write
        // answers NotFound instead of bringing it back, unless the key is virtual.
        if (!found) {
            // A virtual key comes into the hive with its first stored value.
            if (!exists(key.root(), key.path()) || !(found = h.createKey(key.path()))) {
                return RegResult::NotFound;
            }
        }
        found->setValue(
            RegValue{std::string(name), type, std::vector<std::uint8_t>(data.begin(), data.end())});
        return RegResult::Ok;
    });
}

// The added terminator counts towards the size limit in setValue, so the text itself must be at
// least one byte shorter than that limit.
RegResult Registry::setString(const RegKey& key, std::string_view name, std::string_view text)
{
    std::vector<std::uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return setValue(key, name, RegType::String, data);
}

RegResult Registry::setDword(const RegKey& key, std::string_view name, std::uint32_t number)
{
    // Least significant byte first whatever the machine's own order: 0x12345678 is stored as 78 56
    // 34 12.
    const std::array<std::uint8_t, 4> data = {
        static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
        static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)};
    return setValue(key, name, RegType::Dword, data);
}

RegResult Registry::deleteValue(const RegKey& key, std::string_view name)
{
    if (key.access() != RegAccess::All) {
        return RegResult::AccessDenied;
    }
    switch (virtualValue(key, name)) {
    // Deleting the run value removes the autostart entry itself; the hive is not touched.
    case Virtual::RunCommand:
        return m_autostart.remove();
    case Virtual::ProgramsFolder:
        return RegResult::AccessDenied;
    case Virtual::None:
        break;
    }
    return hive(key.root()).update([&](RegistryHive& h) {
        RegistryHive::Key* found = h.findKey(key.path());
        // A missing key and a missing value give the same NotFound.
        return found && found->removeValue(name) ? RegResult::Ok : RegResult::NotFound;
    });
}

RegResult Registry::deleteSubKey(const RegKey& key, std::string_view subPath)
{
    if (key.access() != RegAccess::All) {
        return RegResult::AccessDenied;
    }
    // An empty sub-path would name the opened key itself, which this call must not delete.
    if (regSplitPath(subPath).empty()) {
        return RegResult::InvalidArgument;
    }
    const std::string target = joinPath(key.path(), subPath);
    if (key.root() == RegRoot::CurrentUser) {
        for (const std::string_view fixed : virtualKeys) {
            // Equality is tested first because isPrefixOfPath holds for equal paths too. A virtual
            // key is refused outright, while a parent of one counts as having sub-keys even if the
            // hive stores none.
            if (samePath(target, fixed)) {
                return RegResult::AccessDenied;
            }
            if (isPrefixOfPath(target, fixed)) {
                return RegResult::HasSubKeys;
            }
        }
    }
    return hive(key.root()).update([&](RegistryHive& h) {
        if (!h.findKey(key.path())) {
            return RegResult::NotFound;
        }
        const RegistryHive::Key* found = h.findKey(target);
        if (!found) {
            return RegResult::NotFound;
        }
        // Only a key without sub-keys is removed, so a whole tree has to be deleted from its
        // leaves upwards.
        if (!found->subKeys.empty()) {
            return RegResult::HasSubKeys;
        }
        return h.removeKey(target) ? RegResult::Ok : RegResult::NotFound;
    });
}

std::vector<std::string> Registry::subKeyNames(const RegKey& key) const
{
    std::vector<std::string> names;
    const auto addName = [&](std::string_view name) {
        // A virtual key can also be stored once it holds an ordinary value. It is listed once, in
        // the hive's spelling, as stored names are added first.
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& n) { return regNameEquals(n, name); })) {
            names.emplace_back(name);
        }
    };
    const auto loaded = hive(key.root()).load();
    if (const RegistryHive::Key* found = loaded ? loaded->findKey(key.path()) : nullptr) {
        for (const auto& sub : found->subKeys) {
            addName(sub->name);
        }
    }
    if (key.root() == RegRoot::CurrentUser) {
        const std::size_t depth = regSplitPath(key.path()).size();
        for (const std::string_view fixed : virtualKeys) {
            const auto parts = regSplitPath(fixed);
            // For the key A\B and a virtual key A\B\C\D, depth is 2 and parts[2] is C, the next
            // step down. The size test leaves out the virtual key itself and keeps the index in
            // range.
            if (parts.size() > depth && isPrefixOfPath(key.path(), fixed)) {
                addName(parts[depth]);
            }
        }
    }
    return names;
}

std::vector<std::string> Registry::valueNames(const RegKey& key) const
{
    std::vector<std::string> names;
    const auto loaded = hive(key.root()).load();
    if (const RegistryHive::Key* found = loaded ? loaded->findKey(key.path()) : nullptr) {
        for (const RegValue& value : found->values) {
            // A stored value under a virtual name is left out, since readValue would never return
            // it.
            if (virtualValue(key, value.name) == Virtual::None) {
                names.push_back(value.name);
            }
        }
    }
    for (const std::string_view name : {runValueName, programsValueName}) {
        const Virtual which = virtualValue(key, name);
        // A virtual name is listed only while it can be read, so the run value shows up only when
        // there is an autostart command.
        if (which != Virtual::None && readVirtual(which)) {
            names.emplace_back(name);
        }
    }
    return names;
}

} // namespace veskar::platform
