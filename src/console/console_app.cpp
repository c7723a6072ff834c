#include "console/console_app.h"

#include "app/help_places.h"
#include "app/program_host.h"
#include "app/single_instance.h"
#include "console/console_frontend.h"
#include "platform/clock.h"
#include "platform/host_info.h"
#include "platform/poll_loop.h"
#include "platform/posix_net.h"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <fcntl.h>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/signalfd.h>
#include <unistd.h>

namespace veskar::console {

namespace {

constexpr std::size_t inputLineBytesMax = 4096;

const char* usageText =
    "usage: veskar [--console] [--quit-at-eof] [/HIDE]\n"
    "\n"
    "Veskar, a chat for the local network. On a desktop it opens its window; with --console, or\n"
    "where there is no display, it runs in the terminal: every chat line is printed with its\n"
    "room, and what you type goes to the current room. Type :help once it runs for the\n"
    "console's own commands.\n"
    "\n"
    "  --console       use the terminal front end even where a desktop is\n"
    "  --quit-at-eof   leave every port and end when standard input ends; without it the program\n"
    "                  keeps serving with its input closed (for servers), except that the end of\n"
    "                  input typed at a terminal (Ctrl-D) always ends it\n"
    "  /HIDE           start hidden (any case; accepted for the log-on command line)\n"
    "  --help          this text\n";

void writeLine(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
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

// A server started with its input or output closed must not find a descriptor of its own in their
// place: it would read commands from its own socket, or print into it.
void holdStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
            if (null >= 0 && null != fd) {
                dup2(null, fd);
                close(null);
            }
        }
    }
}

} // namespace

bool parseOptions(const std::vector<std::string>& args, ConsoleOptions& options, std::string& message,
                  int& exitCode)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            message = std::string(usageText) +
                      "\nThe user guide, with pictures: " + app::ProgramHost::helpBookPath() + "\n";
            exitCode = 0;
            return false;
        }
        if (arg == "--console") {
            options.console = true;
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
    holdStandardDescriptors();
    // Dates and times read as the user's locale writes them (the desktop's toolkit does the same);
    // numbers keep the C locale's decimal point.
    std::setlocale(LC_TIME, "");
    platform::SystemClock clock;
    platform::PollLoop loop(clock);
    platform::PosixNetStack net(loop);
    platform::SystemHostInfo hostInfo;
    ConsoleFrontend frontend(writeLine);

    // One instance per user: a second start asks the running one to come forward and ends.
    app::SingleInstance instance(hostInfo.runtimeDir());
    const app::SingleInstance::Role role = instance.start();
    if (role == app::SingleInstance::Role::Secondary) {
        writeLine("Veskar is already running; it was asked to show itself.");
        return 0;
    }
    if (role == app::SingleInstance::Role::Primary) {
        instance.setShowHandler([] { writeLine("Another start of Veskar asked this one to come forward."); });
        loop.watch(instance.fd(), platform::fdWatch::readable,
                   [&](std::uint8_t) { instance.handlePending(); });
    }

    app::ProgramHost host(
        app::ProgramHost::Platform{.loop = loop, .net = net, .host = hostInfo, .frontend = frontend},
        [](const std::string& helpBook) {
            const app::help::Target guide = app::help::target(helpBook, app::help::console);
            writeLine("Welcome to Veskar. The user guide: file://" + guide.file);
            writeLine("Set your nick with /nick, open a port with :open N; :help lists the "
                      "console's commands.");
        });
    app::Program& program = host.program();
    frontend.attach(program);
    frontend.roomInput = [&](core::Room& room, std::string_view text) {
        return program.commands().handleTypedLine(room, text);
    };

    bool stopping = false;
    auto stop = [&] {
        if (stopping) {
            return;
        }
        stopping = true;
        host.shutdown([&] { loop.quit(); });
    };
    frontend.quitRequested = [&] { loop.post(stop); };

    // SIGINT, SIGTERM and SIGHUP (the terminal or the remote session closed) arrive through the
    // loop, so the shutdown runs like any other command: every port is left in order.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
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
    bool skippingLongLine = false;
    auto refuseLongLine = [] {
        writeLine("A line of more than " + std::to_string(inputLineBytesMax) +
                  " bytes was not taken; nothing of it was sent.");
    };
    platform::WatchId inputWatch = 0;
    const bool inputIsTerminal = isatty(STDIN_FILENO) == 1;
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
                if (skippingLongLine) {
                    skippingLongLine = false; // the end of the line already refused
                } else if (line.size() > inputLineBytesMax) {
                    refuseLongLine();
                } else {
                    frontend.handleInput(line);
                }
            }
            if (pending.size() > inputLineBytesMax) {
                // A line longer than any chat line can be is dropped whole, its end included.
                pending.clear();
                if (!skippingLongLine) {
                    refuseLongLine();
                }
                skippingLongLine = true;
            }
            return;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            return;
        }
        // End of input: a person at a terminal who typed Ctrl-D wants to leave, and so does a
        // script run with --quit-at-eof; a server fed from a pipe or from nothing keeps serving.
        loop.unwatch(inputWatch);
        if (!pending.empty() && !skippingLongLine) {
            frontend.handleInput(pending);
            pending.clear();
        }
        if (options.quitAtEof || inputIsTerminal) {
            writeLine("End of input: leaving every port.");
            loop.post(stop);
        }
    });

    writeLine("Veskar version 3.0 Ovix - console. Type :help for the console's commands.");
    host.start();
    frontend.started(host);
    loop.run();
    if (signalFd >= 0) {
        close(signalFd);
    }
    return 0;
}

} // namespace veskar::console
