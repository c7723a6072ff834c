#pragma once

#include "platform/host_info.h"

#include <string>

namespace veskar::sim {

// A simulated host's names and folders. The folders live under a private temporary folder made for
// this host and removed with it, so hosts never see each other's files or the real user's.
class SimHostInfo final : public platform::HostInfo {
public:
    SimHostInfo(std::string computerName, std::string loginName);
    ~SimHostInfo() override;
    SimHostInfo(const SimHostInfo&) = delete;
    SimHostInfo& operator=(const SimHostInfo&) = delete;

    std::string computerName() const override { return m_computerName; }
    std::string loginName() const override { return m_loginName; }
    std::string homeDir() const override { return m_root + "/home"; }
    std::string configDir() const override { return m_root + "/home/.config/veskar"; }
    std::string dataDir() const override { return m_root + "/home/.local/share/veskar"; }
    std::string runtimeDir() const override { return m_root + "/run/veskar"; }

    // The temporary folder that holds everything of this host.
    const std::string& rootDir() const { return m_root; }

private:
    std::string m_computerName;
    std::string m_loginName;
    std::string m_root;
};

} // namespace veskar::sim
