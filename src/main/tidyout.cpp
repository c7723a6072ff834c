// tidyout: removes an installed application as its removal script lists, after asking.
#include "platform/registry.h"
#include "uninstaller/command_line.h"
#include "uninstaller/script_writer.h"
#include "uninstaller/terminal_frontend.h"
#include "uninstaller/tidyout_app.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>
#if TIDYOUT_HAVE_GUI
#include "ui/tidyout/gui_frontend.h"
#endif

namespace {

using namespace veskar;

constexpr std::size_t ownPathBytesMax = 4096;

// The program's own full path, as it leads the command line the system builds.
std::string ownPath(const char* argv0)
{
    // readlink() adds no terminating NUL, so the string is built from the returned length.
    std::vector<char> buffer(ownPathBytesMax);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // A path that exactly fills the buffer may have been cut short, so a count of 4096 is treated
    // like a failure and argv[0] is used instead.
    if (n > 0 && static_cast<std::size_t>(n) < buffer.size()) {
        return std::string(buffer.data(), static_cast<std::size_t>(n));
    }
    return argv0 ? argv0 : "tidyout";
}

void sleepMs(std::uint32_t ms)
{
    // Nanoseconds must stay below one second, hence the split: 1500 ms becomes 1 s and 500,000,000
    // ns.
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    // A signal ends the sleep early with the unslept time written back to left, so the loop sleeps
    // only the rest.
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

#if TIDYOUT_HAVE_GUI
bool hasDisplay()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        // A variable that is set but empty counts as not set.
        if (const char* value = std::getenv(name); value && *value) {
            return true;
        }
    }
    return false;
}
#endif

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // This option is recognised only as the first argument, and this is the one path whose status
    // reaches the caller.
    if (!arguments.empty() && arguments.front() == tidyout::writeScriptOption) {
        return tidyout::runWriteScript({arguments.begin() + 1, arguments.end()}, std::cerr);
    }
    const std::string commandLine =
        tidyout::buildCommandLine(ownPath(argc > 0 ? argv[0] : nullptr), arguments);
    platform::Registry registry;
#if TIDYOUT_HAVE_GUI
    if (hasDisplay()) {
        // Without a graphical front end the program goes on to the terminal one below.
        if (auto gui = tidyout::makeGuiFrontend(argc > 0 ? argv[0] : "tidyout")) {
            tidyout::runTidyout(commandLine, *gui, registry, tidyout::guiSleeper());
            return 0;
        }
    }
#endif
    tidyout::TerminalFrontend terminal(std::cin, std::cout, ::isatty(STDIN_FILENO) == 0);
    tidyout::runTidyout(commandLine, terminal, registry, sleepMs);
    // The program has no exit status of meaning.
    return 0;
}
