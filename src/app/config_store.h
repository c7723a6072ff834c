#pragma once

#include "app/config_blocks.h"
#include "core/settings.h"
#include "platform/registry.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::platform {
class HostInfo;
class SecretStore;
} // namespace veskar::platform

namespace veskar::app {

// The settings in the registry: one key per user and one per machine, with the same path. Every
// read falls back to the defaults and no write reports a failure: the program never fails to
// start, or stops, because of its configuration.
class ConfigStore {
public:
    static constexpr std::string_view keyPath = "Software\\Brannock Software\\Veskar";
    // Texts are read into a 500-byte buffer that keeps one byte for the terminator: a value of
    // 500 bytes or more is not used and the default stays.
    static constexpr std::size_t textValueBytesMax = 499;
    static constexpr std::size_t flagBytes = 4;
    static constexpr std::size_t byteBytes = 1;
    static constexpr std::string_view downloadsFolderName = "Veskar files";
    static constexpr std::string_view logFileName = "Veskar.log";
    static constexpr std::string_view secretKeyFileName = "secret.key";
    static constexpr std::string_view portsNotSavedText =
        "The ports to open at the next start could not be saved; your settings file cannot be written.";

    ConfigStore(platform::Registry& registry, platform::SecretStore& secrets, const platform::HostInfo& host);

    // The key file that protects the stored passwords, beside the user hive.
    static std::string secretKeyPath(const platform::RegistryPaths& paths);

    // Every field at its default, the folders in the user's home.
    core::Settings defaults() const;
    // The defaults, then the user key's values, then the machine key's. Passwords that were
    // protected under a key found exposed are protected again at once. A damaged hive is set aside
    // and values the setup sheet would refuse are put back; loadNotes says what happened.
    core::Settings load();
    // What the last load found wrong, one sentence each, for the user.
    const std::vector<std::string>& loadNotes() const { return m_loadNotes; }

    // How a save went: what could not be written lasts only until the program ends.
    struct SaveOutcome {
        bool userSaved = true;
        bool machineSaved = true; // true also when no machine value had changed
        // One sentence for the user; empty when everything was written.
        std::string problem;
    };
    // The setup sheet's "O&k": the user key's values except window and list options,
    // "FirstExecution" and "AutoInitPorts"; then the machine key's, when one of them changed.
    SaveOutcome save(const core::Settings& settings);
    // "Save window position" of the main window: its options and both list windows'.
    void saveMainWindowOptions(const core::Settings& settings);
    // "Save window position" of a chat window.
    void saveChatWindowOptions(const core::Settings& settings);
    // The first start is over: the flag is cleared in memory and in the user key at once.
    void clearFirstExecution(core::Settings& settings);

    // The text encoding of each network, in the user key's "TextEncodings" (by the network's key,
    // the encoding's iconv name): written at once, as each is chosen. False when not written.
    bool saveTextEncodings(const core::Settings& settings);
    static constexpr std::string_view textEncodingsKeyName = "TextEncodings";

    // "AutoInitPorts" from the user key, else the machine key, else the LAN alone.
    std::vector<StartupNetwork> readStartupNetworks() const;
    // False when they could not be written.
    bool saveStartupNetworks(const std::vector<StartupNetwork>& networks);

    // Start at log-on: writes the run value "Veskar" with command, or removes it.
    void setStartWithSystem(bool on, std::string_view command);
    // The command the run value "Veskar" holds, or nullopt when there is none.
    std::optional<std::string> startWithSystemCommand() const;

private:
    std::optional<platform::RegKey> openUserKey();
    void readUserKey(const platform::RegKey& key, core::Settings& settings);
    void readMachineKey(const platform::RegKey& key, core::Settings& settings) const;
    void readTextEncodings(core::Settings& settings) const;
    void readPasswords(const platform::RegKey& key, core::Settings& settings);
    void writePassword(const platform::RegKey& key, std::string_view name, const std::string& password);
    void writePasswords(const platform::RegKey& key, const core::Settings& settings);

    void checkHive(platform::RegRoot root);

    // The machine key's values as last read or written: the machine key, which a user usually may
    // not write, is written only when one of them changed.
    struct MachineValues {
        bool acceptOvix = false;
        bool acceptOvixProxy = false;
        bool acceptOvixToLan = false;
        bool delayedMsgServer = false;
        bool internetAccess = false;
        std::string localIp;
        bool operator==(const MachineValues&) const = default;
    };
    static MachineValues machineValuesOf(const core::Settings& settings);

    platform::Registry& m_registry;
    platform::SecretStore& m_secrets;
    const platform::HostInfo& m_host;
    std::vector<std::string> m_loadNotes;
    std::optional<MachineValues> m_machineStored;
};

} // namespace veskar::app
