#include "sim/sim_host_info.h"

#include "sim/sim_fatal.h"

#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <sys/stat.h>
#include <vector>

namespace veskar::sim {

namespace {

std::string makeTempRoot()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && *tmp == '/') ? tmp : "/tmp";
    std::string pattern = base + "/veskar-sim-XXXXXX";
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (!mkdtemp(path.data())) {
        simFatal("cannot create a temporary folder under " + base);
    }
    return std::string(path.data());
}

} // namespace

SimHostInfo::SimHostInfo(std::string computerName, std::string loginName)
    : m_computerName(std::move(computerName)), m_loginName(std::move(loginName)), m_root(makeTempRoot())
{
    // As on a real machine the home folder and the runtime folder exist; the program makes its own
    // folders beneath them.
    if (::mkdir(homeDir().c_str(), 0700) != 0 || ::mkdir((m_root + "/run").c_str(), 0700) != 0) {
        simFatal("cannot create the folders of simulated host " + m_computerName + " in " + m_root);
    }
}

SimHostInfo::~SimHostInfo()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

} // namespace veskar::sim
