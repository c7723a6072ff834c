#include "app/program_host.h"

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
                                                            .frontend = platform.frontend},
                                          m_store.load());
}

ProgramHost::~ProgramHost() = default;

void ProgramHost::start()
{
    Program& program = *m_program;
    program.start();
    for (const StartupNetwork& network : m_store.readStartupNetworks()) {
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

std::string ProgramHost::helpBookPath()
{
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string installed(self, static_cast<std::size_t>(length));
        installed = installed.substr(0, installed.rfind('/'));
        installed = installed.substr(0, installed.rfind('/')) + "/share/veskar/help/index.html";
        if (access(installed.c_str(), R_OK) == 0) {
            return installed;
        }
    }
    return VESKAR_SOURCE_HELP;
}

} // namespace veskar::app
