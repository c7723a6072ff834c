#pragma once

#include "app/app_core.h"
#include "core/port.h"
#include "files/file_services.h"
#include "files/progress_window.h"
#include "files/remote_folder_window.h"
#include "permissions/requests.h"
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_world.h"
#include "support/recording_frontend.h"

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

// Writes down the file windows and answers the keep-partial question as told.
struct FilesFrontend : veskar::testing::RecordingFrontend {
    std::vector<ProgressWindow*> progress;
    std::vector<std::uint32_t> openedAtOffset; // each transfer's offset when its window opened
    std::vector<RemoteFolderWindow*> folders;
    std::vector<std::string> keepQuestions;
    bool keepPartial = true;

    void progressOpened(ProgressWindow& window) override
    {
        progress.push_back(&window);
        openedAtOffset.push_back(window.transfer().offset());
    }
    void progressClosed(ProgressWindow& window) override { std::erase(progress, &window); }
    void askKeepPartialFile(std::string_view text, std::function<void(bool)> answer) override
    {
        keepQuestions.emplace_back(text);
        answer(keepPartial);
    }
    void remoteFolderOpened(RemoteFolderWindow& window) override { folders.push_back(&window); }
    void remoteFolderClosed(RemoteFolderWindow& window) override { std::erase(folders, &window); }
};

struct Instance {
    Instance(sim::SimHost& host, app::Settings settings)
        : host(host),
          core(app::AppCore::Services{host.loop(), host.net(), host.info(), frontend}, std::move(settings)),
          requests(permissions::installRequestHandlers(core)), files(installFileServices(core, requests))
    {
        files.runFile = [this](const std::string& path, const std::string& parameters) {
            runs.emplace_back(path, parameters);
            return true;
        };
        core.start();
    }

    core::Port& port() const { return *core.lan()->findPort(30); }
    core::PeerUser& user(const std::string& nick) const { return *port().findUserByNick(nick); }
    bool saw(const std::string& text) const
    {
        return std::any_of(frontend.lines.begin(), frontend.lines.end(),
                           [&](const auto& line) { return line.text == text; });
    }
    ProgressWindow* window() const { return frontend.progress.empty() ? nullptr : frontend.progress.back(); }

    sim::SimHost& host;
    FilesFrontend frontend;
    app::AppCore core;
    permissions::Requests& requests;
    FileServices& files;
    std::vector<std::pair<std::string, std::string>> runs;
};

// ann and bob on port 30 of one LAN, each with a guest folder and a downloads folder of its own,
// and every file request allowed.
struct FilesFixture : ::testing::Test {
    sim::SimWorld world{sim::SimWorld::seedFromEnvironment()};
    sim::SegmentId lan = world.addSegment(platform::Ipv4Address::fromOctets(10, 0, 0, 0), 24);
    ::testing::ScopedTrace seedTrace{
        __FILE__, __LINE__, std::string(sim::SimWorld::seedVariable) + "=" + std::to_string(world.seed())};
    fs::path base;
    std::unique_ptr<Instance> ann;
    std::unique_ptr<Instance> bob;

    void SetUp() override
    {
        char pattern[] = "/tmp/veskar-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        base = pattern;
        ann = add("ann", 1);
        bob = add("bob", 2);
        ann->core.presence().openPort(*ann->core.lan(), 30);
        world.advance(6000); // a lone port's admission request runs out
        bob->core.presence().openPort(*bob->core.lan(), 30);
        world.advance(1000);
        ASSERT_NE(ann->port().findUserByNick("bob"), nullptr);
        ASSERT_NE(bob->port().findUserByNick("ann"), nullptr);
    }
    void TearDown() override
    {
        ann.reset();
        bob.reset();
        fs::remove_all(base);
    }

    std::unique_ptr<Instance> add(const std::string& login, std::uint8_t octet)
    {
        app::Settings settings;
        settings.downloadsDirectory = (base / login / "downloads").string();
        settings.baseDirectory = (base / login / "guests").string();
        settings.fileRecvPrivacy = settings.fileSendPrivacy = settings.fileExecPrivacy =
            settings.fileDirPrivacy = 0;
        fs::create_directories(settings.baseDirectory);
        sim::SimHost& host = world.addHost(
            {"PC" + std::to_string(octet), login, {platform::Ipv4Address::fromOctets(10, 0, 0, octet)}});
        return std::make_unique<Instance>(host, std::move(settings));
    }

    static fs::path guests(Instance& who) { return who.core.settings().baseDirectory; }
    static fs::path downloads(Instance& who) { return who.core.settings().downloadsDirectory; }

    static std::string pattern(std::size_t size, unsigned seed = 7)
    {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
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
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::vector<std::string> partials(const fs::path& folder)
    {
        std::vector<std::string> names;
        if (fs::exists(folder)) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                if (entry.path().extension() == ".Veskar") {
                    names.push_back(entry.path().filename().string());
                }
            }
        }
        return names;
    }
};

} // namespace veskar::files::testing
