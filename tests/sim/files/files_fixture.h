/*
 * Puts two simulated peers on one LAN for the file tests, with real files in a temporary folder
 * under /tmp. The setup starts both instances and brings them together on one port. A test then
 * calls one side's file services, lets simulated time pass, and reads the outcome from the
 * progress windows, the recorded runs or the folders on disk. The static helpers write and inspect
 * those files, and the teardown removes the whole tree.
 */
#pragma once

#include "app/program.h"
#include "core/port.h"
#include "files/file_services.h"
#include "files/progress_model.h"
#include "files/remote_folder_model.h"
#include "permissions/requests.h"
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_world.h"
#include "support/sim_instance.h"
#include "support/world_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace veskar::files::testing {

namespace fs = std::filesystem;

// One simulated instance as the program wires it, started; granted runs are written down, not started.
struct Instance : veskar::testing::SimInstance {
    Instance(sim::SimHost& host, core::Settings settings)
        : SimInstance(host, std::move(settings)), requests(core.requests()), files(core.files())
    {
        // Set before start(), so the hook is in place before the instance runs; returning true
        // reports the run as done.
        files.runFile = [this](const std::string& path, const std::string& parameters) {
            runs.emplace_back(path, parameters);
            return true;
        };
        start();
    }
    core::Port& port() const { return *SimInstance::port(30); }
    // The nick has to be present on port 30, since the result is dereferenced: after the port is
    // closed or the peer has left, a test must not call this.
    core::PeerUser& user(const std::string& nick) const { return *port().findUserByNick(nick); }
    ProgressModel* window() const { return frontend.progress.empty() ? nullptr : frontend.progress.back(); }

    permissions::Requests& requests;
    FileServices& files;
    std::vector<std::pair<std::string, std::string>> runs;
};

// ann and bob on port 30 of one LAN, each with a guest folder and a downloads folder of its own,
// and every file request allowed.
struct FilesFixture : veskar::testing::WorldFixture<Instance> {
    fs::path base;
    std::unique_ptr<Instance> ann;
    std::unique_ptr<Instance> bob;

    void SetUp() override
    {
        char pattern[] = "/tmp/veskar-files-XXXXXX";
        // mkdtemp writes the final name into the array itself, so base can be taken from it only
        // afterwards.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        base = pattern;
        ann = make("ann", 1);
        bob = make("bob", 2);
        ann->core.presence().openPort(*ann->core.lan(), 30);
        timeOut(); // a lone port's admission request runs out
        bob->core.presence().openPort(*bob->core.lan(), 30);
        exchange();
        ASSERT_NE(ann->port().findUserByNick("bob"), nullptr);
        ASSERT_NE(bob->port().findUserByNick("ann"), nullptr);
    }
    void TearDown() override
    {
        // Both instances go before the tree is removed, so neither is left working in deleted
        // folders.
        ann.reset();
        bob.reset();
        fs::remove_all(base);
    }

    // An instance with its own guest and downloads folders, owned by the test (it may go early).
    std::unique_ptr<Instance> make(const std::string& login, std::uint8_t octet)
    {
        core::Settings settings;
        settings.downloadsDirectory = (base / login / "downloads").string();
        settings.baseDirectory = (base / login / "guests").string();
        settings.fileRecvPrivacy = settings.fileSendPrivacy = settings.fileExecPrivacy =
            settings.fileDirPrivacy = 0;
        // Only the guest folder is created here; the downloads folder may not exist yet, which
        // partials() allows for.
        fs::create_directories(settings.baseDirectory);
        return std::make_unique<Instance>(addHost(login, octet), std::move(settings));
    }

    static fs::path guests(Instance& who) { return who.core.settings().baseDirectory; }
    static fs::path downloads(Instance& who) { return who.core.settings().downloadsDirectory; }

    static std::string pattern(std::size_t size, unsigned seed = 7)
    {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            // The i / 251 term keeps the bytes from repeating every 256: with seed 7, byte 0 is 7
            // and byte 256 is 8, so a block stored 256 bytes off shows up as altered.
            bytes[i] = static_cast<char>((i * 131 + seed + i / 251) & 0xFF);
        }
        return bytes;
    }
    static void write(const fs::path& path, const std::string& bytes)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        // A missing file reads as an empty string, so a comparison with non-empty bytes also fails
        // when nothing arrived.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::vector<std::string> partials(const fs::path& folder)
    {
        std::vector<std::string> names;
        if (fs::exists(folder)) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                // The match is exact in case, and std::filesystem sees no extension in a file
                // named just .Veskar, so neither that nor a.VESKAR is counted.
                if (entry.path().extension() == ".Veskar") {
                    names.push_back(entry.path().filename().string());
                }
            }
        }
        return names;
    }
};

} // namespace veskar::files::testing
