/*
 * Gives configuration tests a throwaway home with its own hive files, and a host description whose
 * folders match it. SetUp saves and replaces the environment, a test writes hives through the
 * helpers, and TearDown restores the variables and deletes the folder. Objects that take their
 * paths from the environment must therefore be built after SetUp.
 */
#pragma once

#include "platform/host_info.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace veskar::test {

// A private home for one test: HOME and the XDG folders point into a fresh temporary folder and
// the machine hive is moved there too; everything is put back afterwards.
class ConfigEnv : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/veskar-config-XXXXXX";
        // mkdtemp writes the final name into the array, so the pattern cannot be a string
        // constant.
        const char* made = ::mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_root = made;
        setVar("HOME", m_root + "/home");
        setVar("XDG_CONFIG_HOME", m_root + "/home/.config");
        setVar("XDG_DATA_HOME", m_root + "/home/.local/share");
        setVar("VESKAR_MACHINE_HIVE", m_root + "/etc/veskar/machine.reg");
        std::filesystem::create_directories(m_root + "/home");
    }

    void TearDown() override
    {
        // In reverse order, a variable that was set twice gets its oldest value back last.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            // A variable that was unset before is removed again, not left as an empty text.
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    const std::string& root() const { return m_root; }
    std::string home() const { return m_root + "/home"; }
    std::string userHivePath() const { return m_root + "/home/.config/veskar/user.reg"; }
    std::string machineHivePath() const { return m_root + "/etc/veskar/machine.reg"; }

    static std::string readFile(const std::string& path)
    {
        // A missing file reads as empty text, not as a failure.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void writeFile(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the caller goes on.
        std::ofstream(path, std::ios::binary) << text;
    }

private:
    void setVar(const char* name, const std::string& value)
    {
        // The old value is copied before setenv runs, which may invalidate the pointer from
        // getenv.
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }

    std::string m_root;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Host facts for the configuration: only the home folder matters to it.
class FakeHost final : public platform::HostInfo {
public:
    explicit FakeHost(std::string home) : m_home(std::move(home)) {}
    std::string computerName() const override { return "PC1"; }
    std::string loginName() const override { return "ann"; }
    std::string homeDir() const override { return m_home; }
    std::string configDir() const override { return m_home + "/.config/veskar"; }
    std::string dataDir() const override { return m_home + "/.local/share/veskar"; }
    std::string runtimeDir() const override { return m_home + "/run/veskar"; }

private:
    std::string m_home;
};

} // namespace veskar::test
