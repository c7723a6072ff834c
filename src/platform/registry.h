#pragma once

#include "platform/autostart_entry.h"
#include "platform/hive_file.h"
#include "platform/registry_hive.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::platform {

// The two roots, numbered as the registry's predefined key handles that files (removal scripts)
// store.
enum class RegRoot : std::uint32_t {
    CurrentUser = 0x80000001,
    LocalMachine = 0x80000002,
};
std::optional<RegRoot> regRootFromHandle(std::uint32_t handle);

enum class RegAccess { Read, All };

// The machine hive's place can be moved with this variable (tests, several instances, no root).
inline constexpr const char* machineHiveEnvVar = "VESKAR_MACHINE_HIVE";

// Keys the desktop answers in place of the hive (user root only).
inline constexpr std::string_view runKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr std::string_view runValueName = "Veskar";
inline constexpr std::string_view shellFoldersKeyPath =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
inline constexpr std::string_view programsValueName = "Programs";

struct RegistryPaths {
    std::string userHive;       // $XDG_CONFIG_HOME/veskar/user.reg
    std::string machineHive;    // $VESKAR_MACHINE_HIVE, else /etc/veskar/machine.reg
    std::string autostartFile;  // $XDG_CONFIG_HOME/autostart/veskar.desktop
    std::string programsFolder; // $XDG_DATA_HOME/applications

    static RegistryPaths fromEnvironment();
};

// An open key: which root, which path, with which access. Operations find the key again by its
// path each time, so a key removed meanwhile (by us or another process) answers NotFound.
class RegKey {
public:
    RegRoot root() const { return m_root; }
    const std::string& path() const { return m_path; }
    RegAccess access() const { return m_access; }

private:
    friend class Registry;
    RegKey(RegRoot root, std::string path, RegAccess access)
        : m_root(root), m_path(std::move(path)), m_access(access)
    {
    }

    RegRoot m_root;
    std::string m_path;
    RegAccess m_access;
};

struct RegQuery {
    RegResult result = RegResult::NotFound;
    RegType type = RegType::None;
    std::uint32_t size = 0; // bytes of the value, also when it did not fit (MoreData)
};

// The registry as Veskar and Tidyout use it: keys and typed values under a user and a machine
// root, each root a REGEDIT4 hive file. Every change is one locked read-modify-write of the hive;
// writes without rights fail with a result code and change nothing.
class Registry {
public:
    Registry();
    explicit Registry(RegistryPaths paths);

    const RegistryPaths& paths() const { return m_paths; }

    std::optional<RegKey> openKey(RegRoot root, std::string_view path,
                                  RegAccess access = RegAccess::Read) const;
    // Opens the key with full access, making it and its parents when missing.
    std::optional<RegKey> createKey(RegRoot root, std::string_view path);

    // Copies the value into buffer when it fits; otherwise MoreData with the needed size and the
    // buffer untouched.
    RegQuery queryValue(const RegKey& key, std::string_view name, std::span<std::uint8_t> buffer) const;
    // Type and size only.
    RegQuery queryInfo(const RegKey& key, std::string_view name) const;
    std::optional<RegValue> readValue(const RegKey& key, std::string_view name) const;

    RegResult setValue(const RegKey& key, std::string_view name, RegType type,
                       std::span<const std::uint8_t> data);
    // The text with its terminating zero byte, string type.
    RegResult setString(const RegKey& key, std::string_view name, std::string_view text);
    RegResult setDword(const RegKey& key, std::string_view name, std::uint32_t number);
    RegResult deleteValue(const RegKey& key, std::string_view name);
    // Deletes a sub-key (a name or a relative path) that has no sub-keys of its own.
    RegResult deleteSubKey(const RegKey& key, std::string_view subPath);

    std::vector<std::string> subKeyNames(const RegKey& key) const;
    std::vector<std::string> valueNames(const RegKey& key) const;

    // Gathers the changes made while it lives into one write per hive (see HiveFile's batches):
    // saving a whole settings page is one locked rewrite, not one per value. Changes report Ok as
    // they are applied; a write that fails at the end leaves the hive file as it was.
    class Batch {
    public:
        explicit Batch(Registry& registry);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

        // Writes what the batch gathered now; how each hive's write went (Ok when it had nothing
        // to write). The batch is over afterwards.
        struct Written {
            RegResult user = RegResult::Ok;
            RegResult machine = RegResult::Ok;
        };
        Written finish();

    private:
        Registry& m_registry;
        bool m_finished = false;
    };

    // Reads a root's hive as the settings are read at start; a damaged one is set aside and
    // rewritten with what could be read (HiveFile::checkAndRepair).
    HiveHealth checkHive(RegRoot root);
    const std::string& hivePath(RegRoot root) const;

private:
    enum class Virtual { None, RunCommand, ProgramsFolder };

    HiveFile& hive(RegRoot root) const;
    Virtual virtualValue(const RegKey& key, std::string_view name) const;
    std::optional<RegValue> readVirtual(Virtual which) const;
    bool exists(RegRoot root, std::string_view path) const;

    RegistryPaths m_paths;
    std::unique_ptr<HiveFile> m_userHive;
    std::unique_ptr<HiveFile> m_machineHive;
    AutostartEntry m_autostart;
};

} // namespace veskar::platform
