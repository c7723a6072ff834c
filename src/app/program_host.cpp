#include "app/program_host.h"

#include "core/network.h"
#include "platform/text_encoding.h"

#include <unistd.h>

namespace veskar::app {

ProgramHost::ProgramHost(Platform platform, std::function<void(const std::string& helpBook)> firstRun)
    : m_paths(platform::RegistryPaths::fromEnvironment()), m_registry(m_paths),
      m_secrets(ConfigStore::secretKeyPath(m_paths)), m_store(m_registry, m_secrets, platform.host),
      m_player("Veskar"), m_firstRun(std::move(firstRun))
{
    // Every registry read falls back to defaults, so the program always starts.
    m_program = std::make_unique<Program>(Program::Platform{.loop = platform.loop,
                                                            .net = platform.net,
                                                            .host = platform.host,
                                                            .sound = m_player,
                                                            .frontend = platform.frontend,
                                                            .portsChanged = [this] { portsChanged(); }},
                                          m_store.load());
}

ProgramHost::~ProgramHost()
{
    // The program closes its ports as it goes; there is nothing left to keep for the next start.
    m_started = false;
}

void ProgramHost::start()
{
    Program& program = *m_program;
    program.start();
    // What was wrong with the stored settings is said once the front end is up: a line on the
    // console, a box on the desktop.
    for (const std::string& note : m_store.loadNotes()) {
        program.frontend().messageBox(note);
    }
    m_savedPorts = m_store.readStartupNetworks();
    for (const StartupNetwork& network : m_savedPorts) {
        if (network.isLan() && program.lan()) {
            for (std::uint8_t number : network.ports) {
                program.presence().openPort(*program.lan(), number);
            }
        } else if (!network.isLan()) {
            program.relay().connect(network.server, network.proxy, network.ports);
        }
    }
    if (program.settings().firstExecution) {
        if (m_firstRun) {
            program.loop().post([this] { m_firstRun(helpBookPath()); });
        }
        m_store.clearFirstExecution(program.settings());
    }
    m_started = true;
}

void ProgramHost::portsChanged()
{
    // A closing port is still listed when it says so: the list is read once the loop has moved on.
    if (!m_started || m_keepPosted) {
        return;
    }
    m_keepPosted = true;
    std::weak_ptr<bool> alive = m_alive;
    m_program->loop().post([this, alive] {
        if (alive.lock()) {
            m_keepPosted = false;
            keepOpenPorts();
        }
    });
}

void ProgramHost::keepOpenPorts()
{
    if (m_program->shuttingDown()) {
        return;
    }
    std::vector<StartupNetwork> open = openNetworks();
    if (open != m_savedPorts) {
        if (!m_store.saveStartupNetworks(open)) {
            m_program->frontend().messageBox(ConfigStore::portsNotSavedText);
        }
        m_savedPorts = std::move(open);
    }
}

void ProgramHost::shutdown(std::function<void()> done)
{
    m_program->shutdown([this, done = std::move(done)] {
        m_program->chatLog().closeLog();
        if (done) {
            done();
        }
    });
}

std::string ProgramHost::saveSettings()
{
    return m_store.save(m_program->settings()).problem;
}

bool ProgramHost::saveOpenPorts()
{
    m_savedPorts = openNetworks();
    return m_store.saveStartupNetworks(m_savedPorts);
}

SettingValues::Change ProgramHost::changeSetting(std::string_view name, std::string_view text)
{
    Program& program = *m_program;
    core::Settings changed = program.settings();
    const core::Network* lan = program.lan();
    SettingValues::Change change = SettingValues::set(
        changed, name, text, lan ? lan->encoding() : platform::TextEncoding::windows1252());
    if (!change.ok) {
        return change;
    }
    using Effect = SettingValues::Effect;
    if (change.effect == Effect::NickChanged) {
        // Stores it, derives the nick in force and announces it in every open network.
        program.presence().changeNick(changed.nickName);
    } else {
        program.settings() = changed;
    }
    actOnChange(program, change.effect);
    change.notSaved = saveSettings();
    return change;
}

EncodingChange ProgramHost::setTextEncoding(core::Network& network, std::string_view name)
{
    return app::setTextEncoding(*m_program, m_store, network, name);
}

std::vector<StartupNetwork> ProgramHost::openNetworks() const
{
    return openNetworksOf(*m_program);
}

std::vector<StartupNetwork> openNetworksOf(const Program& program)
{
    std::vector<StartupNetwork> networks;
    for (const auto& network : program.networks().all()) {
        StartupNetwork saved;
        if (!network->isLan()) {
            saved.server = network->serverAddress;
            saved.proxy = network->proxyAddress;
        }
        for (const auto& port : network->ports()) {
            if (port->number() <= startupPortNumberMax) {
                saved.ports.push_back(static_cast<std::uint8_t>(port->number()));
            }
        }
        networks.push_back(std::move(saved));
    }
    return networks;
}

void actOnChange(Program& program, SettingValues::Effect effect)
{
    using Effect = SettingValues::Effect;
    switch (effect) {
    case Effect::LogChanged:
        program.chatLog().closeLog();
        if (program.settings().logChat) {
            program.chatLog().openLog(program.settings());
        }
        break;
    case Effect::DownloadsChanged:
        program.notifyState().refreshFilesIcon(program.settings().downloadsDirectory);
        break;
    case Effect::NextStart:
        program.frontend().messageBox(ProgramHost::nextStartText);
        break;
    case Effect::None:
    case Effect::NickChanged:
        break;
    }
}

std::string ProgramHost::programPath()
{
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    return length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string();
}

std::string ProgramHost::helpBookPath()
{
    // The book installed beside this program, else the one installed where this build installs,
    // and only without either the copy in the sources it was built from.
    std::vector<std::string> candidates;
    if (std::string installed = programPath(); !installed.empty()) {
        installed = installed.substr(0, installed.rfind('/'));
        installed = installed.substr(0, installed.rfind('/')) + "/share/veskar/help/index.html";
        candidates.push_back(installed);
    }
    candidates.emplace_back(VESKAR_INSTALLED_HELP);
    for (const std::string& candidate : candidates) {
        if (access(candidate.c_str(), R_OK) == 0) {
            return candidate;
        }
    }
    return VESKAR_SOURCE_HELP;
}

} // namespace veskar::app
