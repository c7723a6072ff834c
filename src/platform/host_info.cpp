#include "platform/host_info.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace veskar::platform {

namespace {

std::string envOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return (value && *value == '/') ? std::string(value) : fallback;
}

} // namespace

std::string SystemHostInfo::computerName() const
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

std::string SystemHostInfo::loginName() const
{
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name) {
        return pw->pw_name;
    }
    const char* user = std::getenv("USER");
    return user ? user : "";
}

std::string SystemHostInfo::homeDir() const
{
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return home;
    }
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir) {
        return pw->pw_dir;
    }
    return "/tmp";
}

std::string SystemHostInfo::configDir() const
{
    return envOr("XDG_CONFIG_HOME", homeDir() + "/.config") + "/veskar";
}

std::string SystemHostInfo::dataDir() const
{
    return envOr("XDG_DATA_HOME", homeDir() + "/.local/share") + "/veskar";
}

std::string SystemHostInfo::runtimeDir() const
{
    return envOr("XDG_RUNTIME_DIR", "/tmp/veskar-" + std::to_string(geteuid())) + "/veskar";
}

} // namespace veskar::platform
