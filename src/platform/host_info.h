#pragma once

#include <string>

namespace veskar::platform {

// Who and where this instance is: names of the machine and the user, and the folders it keeps its
// files in. The real one reads the system and the XDG variables; each simulated host has its own.
class HostInfo {
public:
    virtual ~HostInfo() = default;
    virtual std::string computerName() const = 0;
    virtual std::string loginName() const = 0;
    virtual std::string homeDir() const = 0;
    virtual std::string configDir() const = 0;  // $XDG_CONFIG_HOME/veskar
    virtual std::string dataDir() const = 0;    // $XDG_DATA_HOME/veskar
    virtual std::string runtimeDir() const = 0; // $XDG_RUNTIME_DIR/veskar (or a private temp folder)
    // The desktop's folder for files shared with others ("Public" in the home folder unless the
    // user's folder list names another one).
    virtual std::string publicShareDir() const { return homeDir() + "/Public"; }
};

class SystemHostInfo final : public HostInfo {
public:
    std::string computerName() const override;
    std::string loginName() const override;
    std::string homeDir() const override;
    std::string configDir() const override;
    std::string dataDir() const override;
    std::string runtimeDir() const override;
    std::string publicShareDir() const override;
};

} // namespace veskar::platform
