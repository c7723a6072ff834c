// What many known users cost: an instance on 100 ports of the LAN learns 200 users on each (20 000
// users), as the console or as the desktop with its User list open. Prints the heap and resident
// memory each user adds, and on the desktop the time the User list takes to open and the time one
// more user takes to appear in it. Numbers are reported, never judged.
//   veskar_user_list_bench console|desktop [ports] [users per port]

#include "app/program.h"
#include "console/console_frontend.h"
#include "core/network.h"
#include "core/peer_user.h"
#include "core/port.h"
#include "core/presence.h"
#include "sim/sim_host.h"
#include "sim/sim_world.h"
#include "support/desktop_instance.h"
#include "support/recording_frontend.h"
#include "ui/lists/list_window.h"
#include "ui/lists/network_view.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace veskar;

// A snapshot of the process's memory in bytes. Only the difference between two of them means
// anything, since each also counts whatever was loaded before the users.
struct Memory {
    double heapBytes = 0;
    double residentBytes = 0;
};

// Reads the resident size as the second field of statm, which the kernel gives in pages, hence the
// multiplication by the page size. If statm can't be read, the resident figure is 0.
Memory measure()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return Memory{static_cast<double>(mallinfo2().uordblks),
                  static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE))};
}

// Opens the ports (their owners' admission runs out) and lets every port learn its users.
void openPorts(app::Program& program, sim::SimWorld& world, int ports)
{
    for (int number = 0; number < ports; ++number) {
        program.presence().openPort(*program.lan(), number);
    }
    world.advance(6000);
}

// Adds the users straight to the ports, with no network traffic. The ports must already be open,
// as the result of findPort is dereferenced.
void learnUsers(app::Program& program, int ports, int usersPerPort)
{
    for (int number = 0; number < ports; ++number) {
        core::Port& port = *program.lan()->findPort(static_cast<std::uint8_t>(number));
        for (int i = 0; i < usersPerPort; ++i) {
            core::PeerUser record;
            record.id =
                core::UserId{platform::Ipv4Address::fromOctets(10, 1, static_cast<std::uint8_t>(i / 250),
                                                               static_cast<std::uint8_t>(1 + i % 250)),
                             1};
            record.nick = "user" + std::to_string(i);
            record.computerName = "PC" + std::to_string(i);
            port.addUser(record, 0, 1);
        }
    }
}

// Runs queued Qt work without entering exec(). Deferred deletes are sent explicitly because
// processEvents alone doesn't deliver them here, and the rounds repeat because one handler may
// post further events.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

void report(const char* front, const Memory& before, const Memory& after, int users)
{
    std::printf("%s: %d users: heap %.1f bytes/user, resident %.1f bytes/user\n", front, users,
                (after.heapBytes - before.heapBytes) / users,
                (after.residentBytes - before.residentBytes) / users);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string front = argc > 1 ? argv[1] : "desktop";
    const int ports = argc > 2 ? std::atoi(argv[2]) : 100;
    const int usersPerPort = argc > 3 ? std::atoi(argv[3]) : 200;
    const int users = ports * usersPerPort;

    sim::SimWorld world(1);
    world.addSegment(platform::Ipv4Address::fromOctets(10, 0, 0, 0), 24);
    sim::SimHost& host = world.addHost({"PC1", "ann", {platform::Ipv4Address::fromOctets(10, 0, 0, 1)}});

    // The console run returns before a QApplication exists, so its figures hold no widget cost.
    if (front == "console") {
        testing::RecordingSoundPlayer player;
        console::ConsoleFrontend frontend([](std::string_view) {});
        app::Program program(app::Program::Platform{.loop = host.loop(),
                                                    .net = host.net(),
                                                    .host = host.info(),
                                                    .sound = player,
                                                    .frontend = frontend},
                             core::Settings{});
        frontend.attach(program);
        program.start();
        openPorts(program, world, ports);
        // Taken once the ports are open, so their own cost stays out of the per-user figure.
        const Memory before = measure();
        learnUsers(program, ports, usersPerPort);
        report("console", before, measure(), users);
        return 0;
    }

    QApplication application(argc, argv);
    testing::DesktopInstance ann(host);
    ann.window.show();
    ann.instance.start();
    openPorts(ann.instance.core, world, ports);
    settle();
    const Memory before = measure();
    learnUsers(ann.instance.core, ports, usersPerPort);
    settle();

    QElapsedTimer clock;
    clock.start();
    // The list opens after the users are learned, so the time covers filling it with all of them
    // at once.
    ann.window.actions().users->trigger();
    ui::NetworkView& list = *ann.window.userList()->tree();
    list.repaint(); // laid out and drawn
    settle();
    const double openMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    // Measured with the list open, so the desktop figure includes what the list holds for each
    // user.
    report("desktop", before, measure(), users);

    core::Port& last = *ann.instance.core.lan()->findPort(static_cast<std::uint8_t>(ports - 1));
    core::PeerUser record;
    // Lies outside the 10.1.x.x range of learnUsers, so this is a new user and not an update of a
    // known one.
    record.id = core::UserId{platform::Ipv4Address::fromOctets(10, 2, 0, 1), 1};
    record.nick = "latecomer";
    clock.restart();
    last.addUser(record, 0, 1);
    // Paints at once; settle then runs whatever the addition queued, and both count towards the
    // time.
    list.repaint();
    settle();
    const double addMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    std::printf("desktop: User list opened in %.1f ms; one more user shown in %.2f ms (%d rows)\n", openMs,
                addMs, list.model()->rowCount());
    return 0;
}
