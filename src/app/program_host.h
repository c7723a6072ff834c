#pragma once

#include "app/config_store.h"
#include "app/encoding_setting.h"
#include "app/program.h"
#include "app/setting_values.h"
#include "platform/registry.h"
#include "platform/secret_store.h"
#include "platform/sound_player.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::app {

// The program as a person runs it: its settings from the user's and the machine's hives, the
// chat log, the desktop's sounds, the start-up networks and the first-run welcome. Both front
// ends build one on their own loop and network stack; everything past that is the front end's.
class ProgramHost {
public:
    static constexpr std::string_view nextStartText =
        "Some changes will not be applied until next startup. If you want to apply these changes now close "
        "and restart Veskar";

    struct Platform {
        platform::EventLoop& loop;
        platform::NetStack& net;
        platform::HostInfo& host;
        Frontend& frontend;
    };
    // firstRun: the front end's welcome (help topic 1, then the user-information page), given the
    // help book's path; it runs once per user, from the loop.
    ProgramHost(Platform platform, std::function<void(const std::string& helpBook)> firstRun);
    ~ProgramHost();
    ProgramHost(const ProgramHost&) = delete;
    ProgramHost& operator=(const ProgramHost&) = delete;

    Program& program() { return *m_program; }
    ConfigStore& store() { return m_store; }

    // Starts the program, then opens the saved start-up networks (LAN ports and Ovix networks;
    // with none saved, the LAN's port 0). From then on every port opened or closed is remembered
    // for the next start.
    void start();
    // Saves what the running program changed that a restart must keep, then shuts the program
    // down; done runs when it is over.
    void shutdown(std::function<void()> done);

    // The saving points of the setup sheet: "O&k" writes every setting (what went wrong, for the
    // user; empty when all was written), "Save ports for next startup" the networks and ports open
    // now (false when they could not be written).
    std::string saveSettings();
    bool saveOpenPorts();
    // Saves the open networks and ports when they differ from what was saved last.
    void keepOpenPorts();
    // Changes one setting by its stored name as the setup sheet would, with the same checks, acts
    // on it at once where the sheet does, and saves every setting (notSaved says when that failed).
    // The value is UTF-8 as typed; what travels is measured as the LAN sends it.
    SettingValues::Change changeSetting(std::string_view name, std::string_view text);

    // The open networks and their ports (255 left out), in the order they are listed.
    std::vector<StartupNetwork> openNetworks() const;

    // "Text encoding" of a network (see setTextEncoding in encoding_setting.h).
    EncodingChange setTextEncoding(core::Network& network, std::string_view name);

    // The help book: beside the installed program, else in the source tree it was built from.
    static std::string helpBookPath();
    // The running program's own file, as the system names it (empty when it cannot be read).
    static std::string programPath();

private:
    void portsChanged();

    platform::RegistryPaths m_paths;
    platform::Registry m_registry;
    platform::SecretStore m_secrets;
    ConfigStore m_store;
    platform::EventSoundPlayer m_player;
    std::unique_ptr<Program> m_program;
    std::function<void(const std::string&)> m_firstRun;
    std::vector<StartupNetwork> m_savedPorts;
    bool m_started = false;
    bool m_keepPosted = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// What a stored setting's change needs at once: the log closed and opened again, the
// received-files folder looked at again, or the restart notice. A nick is changed through
// presence().changeNick, which also announces it.
void actOnChange(Program& program, SettingValues::Effect effect);

// The open networks and their ports (255 left out), in the order they are listed.
std::vector<StartupNetwork> openNetworksOf(const Program& program);

} // namespace veskar::app
