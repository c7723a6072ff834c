/*
 * Turns a local path and a parameter string into an argument vector, starts it as a child process
 * and keeps the pid until the child has been collected. run() chains commandFor() and spawn(),
 * then makes sure one periodic timer on the event loop is calling reap(). Once the list of
 * children is empty reap() cancels that timer, and the next successful run() starts it again.
 */
#include "files/shell_runner.h"

#include <algorithm>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace veskar::files {

ShellRunner::~ShellRunner()
{
    if (m_reapTimer) {
        m_loop.cancelTimer(m_reapTimer);
    }
    reap();
}

std::vector<std::string> ShellRunner::splitParameters(std::string_view parameters)
{
    std::vector<std::string> out;
    std::string current;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const char c = parameters[i];
        if (c == '\\' && i + 1 < parameters.size() && parameters[i + 1] == '"') {
            current += '"';
            inWord = true;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            // Set even when nothing stands between the quotes, so "" yields an empty argument
            // instead of vanishing.
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) {
                out.push_back(std::move(current));
                current.clear();
                inWord = false;
            }
        } else {
            current += c;
            inWord = true;
        }
        if (out.size() == argumentsMax) {
            return out;
        }
    }
    if (inWord) {
        out.push_back(std::move(current));
    }
    return out;
}

std::vector<std::string> ShellRunner::commandFor(const std::string& localPath, const std::string& parameters)
{
    struct stat info {};
    // Directories usually pass X_OK too; the regular-file test sends them to the opener, where the
    // parameters are dropped.
    const bool executable = ::stat(localPath.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                            ::access(localPath.c_str(), X_OK) == 0;
    if (!executable) {
        return {std::string(documentOpener), localPath};
    }
    std::vector<std::string> argv{localPath};
    for (std::string& argument : splitParameters(parameters)) {
        argv.push_back(std::move(argument));
    }
    return argv;
}

pid_t ShellRunner::spawn(const std::vector<std::string>& argv)
{
    if (argv.empty()) {
        return -1;
    }
    std::vector<char*> raw;
    // The pointers borrow the strings in argv, and the extra slot holds the null that ends the
    // vector.
    raw.reserve(argv.size() + 1);
    for (const std::string& argument : argv) {
        raw.push_back(const_cast<char*>(argument.c_str()));
    }
    raw.push_back(nullptr);
    pid_t pid = -1;
    const bool searchPath = argv.front().find('/') == std::string::npos;
    const int error = searchPath ? ::posix_spawnp(&pid, raw[0], nullptr, nullptr, raw.data(), environ)
                                 : ::posix_spawn(&pid, raw[0], nullptr, nullptr, raw.data(), environ);
    // The spawn calls return the error number itself, and pid counts only when that is 0.
    return error == 0 ? pid : -1;
}

bool ShellRunner::run(const std::string& localPath, const std::string& parameters)
{
    const pid_t pid = spawn(commandFor(localPath, parameters));
    if (pid < 0) {
        return false;
    }
    m_children.push_back(pid);
    if (!m_reapTimer) {
        m_reapTimer = m_loop.startPeriodic(reapIntervalMs, [this] { reap(); });
    }
    return true;
}

void ShellRunner::reap()
{
    // With WNOHANG, 0 means the child still runs and stays listed; its pid (collected) or -1
    // (nothing to wait for) removes it.
    std::erase_if(m_children, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
    if (m_children.empty() && m_reapTimer) {
        m_loop.cancelTimer(m_reapTimer);
        m_reapTimer = 0;
    }
}

} // namespace veskar::files
