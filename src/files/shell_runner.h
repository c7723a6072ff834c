#pragma once

#include "platform/event_loop.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace veskar::files {

// Starts files of this machine for a granted remote run, the way the desktop would: an executable
// file is started directly with its parameters as separate arguments, anything else is handed to
// the desktop's default handler (xdg-open). Nothing goes through a shell, so no parameter can
// become a command of its own. Children are reaped from the loop so none is left behind.
class ShellRunner {
public:
    static constexpr std::uint32_t reapIntervalMs = 1000;
    static constexpr std::size_t argumentsMax = 64;
    static constexpr std::string_view documentOpener = "xdg-open";

    explicit ShellRunner(platform::EventLoop& loop) : m_loop(loop) {}
    ~ShellRunner();
    ShellRunner(const ShellRunner&) = delete;
    ShellRunner& operator=(const ShellRunner&) = delete;

    // False when nothing could be started.
    bool run(const std::string& localPath, const std::string& parameters);

    // The parameters as an argument vector: blanks separate, double quotes group (and are
    // dropped), a backslash before a quote makes it literal. At most argumentsMax arguments.
    static std::vector<std::string> splitParameters(std::string_view parameters);
    // The argument vector run() starts for a path: the file itself, or the opener with the path.
    static std::vector<std::string> commandFor(const std::string& localPath, const std::string& parameters);

    // Starts argv[0] (searched in PATH when it has no "/"); the child's pid, or -1.
    static pid_t spawn(const std::vector<std::string>& argv);

private:
    void reap();

    platform::EventLoop& m_loop;
    std::vector<pid_t> m_children;
    platform::TimerId m_reapTimer = 0;
};

} // namespace veskar::files
