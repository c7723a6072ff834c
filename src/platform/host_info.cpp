/*
 * Names the machine, the user and the folders for this instance by asking the system at each call;
 * nothing is cached, so a changed environment shows in the next answer. The config, data and
 * runtime folders take an XDG variable or a default and then add the same last component, while
 * the public share folder is looked up in the desktop's folder list. Paths are only composed here:
 * no folder is created or checked for existence.
 */
#include "platform/host_info.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <string_view>
#include <unistd.h>

namespace veskar::platform {

namespace {

// Unset, empty and relative values all give the fallback, so a result never depends on the working
// directory through the variable.
std::string envOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return (value && *value == '/') ? std::string(value) : fallback;
}

} // namespace

std::string SystemHostInfo::computerName() const
{
    char name[256] = {};
    // The last byte is withheld from the call and stays zero, so even a cut name is terminated.
    if (gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

std::string SystemHostInfo::loginName() const
{
    // The account of the effective user id decides here and USER is only the fallback; homeDir
    // asks the other way round, HOME first.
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

std::string SystemHostInfo::publicShareDir() const
{
    // The line the desktop's folder list keeps for it: XDG_PUBLICSHARE_DIR="$HOME/Public".
    const std::string home = homeDir();
    const std::string fallback = home + "/Public";
    // When the list cannot be opened, the first getline fails and the fallback is returned.
    std::ifstream list(envOr("XDG_CONFIG_HOME", home + "/.config") + "/user-dirs.dirs");
    static constexpr std::string_view key = "XDG_PUBLICSHARE_DIR=\"";
    static constexpr std::string_view homeMark = "$HOME";
    std::string line;
    while (std::getline(list, line)) {
        // The length test demands a closing quote besides the one that ends key; without it a line
        // cut right after the opening quote would make the substr length below wrap around.
        if (line.compare(0, key.size(), key) != 0 || line.size() < key.size() + 1 || line.back() != '"') {
            continue;
        }
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.compare(0, homeMark.size(), homeMark) == 0) {
            value = home + value.substr(homeMark.size());
        }
        // With home /home/u, "$HOME/" becomes /home/u and so matches the comparison below; a lone
        // "/" is kept.
        while (value.size() > 1 && value.back() == '/') {
            value.pop_back();
        }
        // A folder list that switches the folder off points it at the home folder itself; sharing
        // the whole home is never what that means.
        if (value.empty() || value.front() != '/' || value == home ||
            value.find("/..") != std::string::npos) {
            // The first well-formed line decides even when its folder is refused; later lines are
            // not tried.
            return fallback;
        }
        return value;
    }
    return fallback;
}

} // namespace veskar::platform
