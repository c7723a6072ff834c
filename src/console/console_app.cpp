#include "console/console_app.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "app/app_core.h"
#include "app/chat_log.h"
#include "app/config_store.h"
#include "app/notify_state.h"
#include "app/single_instance.h"
#include "app/sound_events.h"
#include "core/rooms.h"
#include "relay/relay_service.h"
#include "platform/registry.h"
#include "platform/secret_store.h"
#include "platform/sound_player.h"
#include "console/console_frontend.h"
#include "platform/clock.h"
#include "platform/host_info.h"
#include "platform/poll_loop.h"
#include "platform/posix_net.h"

namespace veskar::console {

namespace {

constexpr std::size_t inputLineBytesMax = 4096;

const char* usageText =
    "usage: veskar [--console] [--quit-at-eof] [/HIDE]\n"
    "\n"
    "Veskar, a chat for the local network. This build runs the console front end: every chat\n"
    "line is printed with its room, and what you type goes to the current room. Type :help once\n"
    "it runs for the console's own commands.\n"
    "\n"
    "  --console       use the terminal front end (the default where no graphical one exists)\n"
    "  --quit-at-eof   leave every port and end when standard input ends; without it the program\n"
    "                  keeps serving with its input closed (for servers)\n"
    "  /HIDE           start hidden (any case; accepted for the log-on command line)\n"
    "  --help          this text\n";

void writeLine(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The help book: beside the installed program, else in the source tree it was built from.
std::string helpBookPath()
{
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string installed(self, static_cast<std::size_t>(length));
        installed = installed.substr(0, installed.rfind('/'));
        installed = installed.substr(0, installed.rfind('/')) + "/share/veskar/help/index.html";
        if (access(installed.c_str(), R_OK) == 0) {
            return installed;
        }
    }
    return VESKAR_SOURCE_HELP;
}

bool startsHidden(std::string_view arg)
{
    if (arg.size() < 5) {
        return false;
    }
    static constexpr std::string_view hide = "/HIDE";
    for (std::size_t i = 0; i < hide.size(); ++i) {
        char c = arg[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 32);
        }
        if (c != hide[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool parseOptions(const std::vector<std::string>& args, ConsoleOptions& options, std::string& message, int& exitCode)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            message = usageText;
            exitCode = 0;
            return false;
        }
        if (arg == "--console") {
            continue;
        }
        if (arg == "--quit-at-eof") {
            options.quitAtEof = true;
        } else if (i == 0 && startsHidden(arg)) {
            options.hidden = true;
        } else {
            message = "veskar: unknown option " + arg + "\n" + usageText;
            exitCode = 2;
            return false;
        }
    }
    return true;
}

int runConsole(const ConsoleOptions& options)
{
    platform::SystemClock clock;
    platform::PollLoop loop(clock);
    platform::PosixNetStack net(loop);
    platform::SystemHostInfo host;
    ConsoleFrontend frontend(writeLine);

    // One instance per user: a second start asks the running one to come forward and ends.
    app::SingleInstance instance(host.runtimeDir());
    const app::SingleInstance::Role role = instance.start();
    if (role == app::SingleInstance::Role::Secondary) {
        writeLine("Veskar is already running; it was asked to show itself.");
        return 0;
    }
    if (role == app::SingleInstance::Role::Primary) {
        instance.setShowHandler([] { writeLine("Another start of Veskar asked this one to come forward."); });
        loop.watch(instance.fd(), platform::fdWatch::readable, [&](std::uint8_t) { instance.handlePending(); });
    }

    // Settings: every registry read falls back to defaults, so the program always starts.
    const platform::RegistryPaths paths = platform::RegistryPaths::fromEnvironment();
    platform::Registry registry(paths);
    platform::SecretStore secrets(app::ConfigStore::secretKeyPath(paths));
    app::ConfigStore store(registry, secrets, host);
    app::Settings settings = store.load();

    app::AppCore core(app::AppCore::Services{loop, net, host, frontend}, settings);
    frontend.attach(core);

    // The chat log, sounds and notification icons.
    app::ChatLog chatLog(clock);
    if (core.settings().logChat) {
        chatLog.openLog(core.settings());
    }
    core.logSink = [&](const std::string& text) { chatLog.logLine(text); };
    platform::EventSoundPlayer player("Veskar");
    app::SoundEvents sounds(player, frontend);
    app::NotifyState notify(frontend);
    core::ChatFeed& feed = core.rooms().feed();
    feed.playSound = [&](std::string_view name) { sounds.playSound(name); };
    feed.logLine = [&](const std::string& description, const std::string& text) {
        chatLog.logLine(text, description);
    };
    feed.unreadChanged = [&](core::Serial room, std::uint32_t count) { notify.chatUnreadChanged(room, count); };
    notify.refreshFilesIcon(core.settings().downloadsDirectory);
    frontend.roomInput = [&](core::Room& room, std::string_view text) { core.commands().handleLine(room, text); };

    bool stopping = false;
    auto stop = [&] {
        if (stopping) {
            return;
        }
        stopping = true;
        core.shutdown();
        loop.quit();
    };
    frontend.quitRequested = [&] { loop.post(stop); };

    // SIGINT and SIGTERM arrive through the loop, so the shutdown runs like any other command.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigprocmask(SIG_BLOCK, &signals, nullptr);
    const int signalFd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signalFd >= 0) {
        loop.watch(signalFd, platform::fdWatch::readable, [&](std::uint8_t) {
            signalfd_siginfo info{};
            while (read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            }
            loop.post(stop);
        });
    }
    signal(SIGPIPE, SIG_IGN);

    std::string pending;
    platform::WatchId inputWatch = 0;
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    inputWatch = loop.watch(STDIN_FILENO, platform::fdWatch::readable, [&](std::uint8_t) {
        char buffer[4096];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got > 0) {
            pending.append(buffer, static_cast<std::size_t>(got));
            std::size_t newline;
            while ((newline = pending.find('\n')) != std::string::npos) {
                const std::string line = pending.substr(0, newline);
                pending.erase(0, newline + 1);
                frontend.handleInput(line);
            }
            if (pending.size() > inputLineBytesMax) {
                pending.clear();  // a line longer than any chat line can be is dropped
            }
            return;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            return;
        }
        // End of input: a server keeps serving; with --quit-at-eof the program ends.
        loop.unwatch(inputWatch);
        if (!pending.empty()) {
            frontend.handleInput(pending);
            pending.clear();
        }
        if (options.quitAtEof) {
            loop.post(stop);
        }
    });

    writeLine("Veskar version 3.0 Ovix - console. Type :help for the console's commands.");
    core.start();
    // The start-up list: LAN ports (the LAN itself is open already) and Ovix networks.
    for (const app::StartupNetwork& network : store.readStartupNetworks()) {
        if (network.isLan() && core.lan()) {
            for (std::uint8_t number : network.ports) {
                core.presence().openPort(*core.lan(), number);
            }
        } else if (!network.isLan() && core.relay()) {
            core.relay()->connect(network.server, network.proxy, network.ports);
        }
    }
    if (core.settings().firstExecution) {
        // First run: help topic 1, then the user-information page of the setup.
        loop.post([&] {
            writeLine("Welcome to Veskar. Help: file://" + helpBookPath() + "#topic1");
            writeLine("Set your nick with /nick, open a port with :open N; :help lists the console's commands.");
        });
        store.clearFirstExecution(core.settings());
    }
    loop.run();
    chatLog.closeLog();
    if (signalFd >= 0) {
        close(signalFd);
    }
    return 0;
}

}  // namespace veskar::console
