/*
 * Builds the desktop program as locals of one function, runs Qt's event loop and takes it all
 * apart again. Construction order matters: later objects are given references to earlier ones, and
 * locals are destroyed in reverse. Closing has one path: a stop signal, the session's end and the
 * first-frame switch all call the main window's startClosing, and its closed signal then quits the
 * loop. A second start returns before the tray icons, the host or a window are made.
 */
#include "ui/desktop/gui_app.h"

#include "app/help_places.h"
#include "app/program_host.h"
#include "app/single_instance.h"
#include "platform/clock.h"
#include "platform/host_info.h"
#include "platform/posix_net.h"
#include "ui/desktop/accessibility.h"
#include "ui/desktop/icons.h"
#include "ui/desktop/notifier.h"
#include "ui/desktop/process_clock.h"
#include "ui/desktop/qt_frontend.h"
#include "ui/desktop/qt_loop.h"
#include "ui/main/main_window.h"
#include "ui/main/tray_icons.h"

#include <QApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QThreadPool>
#include <QUrl>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace veskar::ui {

namespace {

// Reports the first frame the main window draws.
class FirstFrameWatch final : public QObject {
public:
    FirstFrameWatch(MainWindow& window, bool quitAfter) : m_window(&window), m_quitAfter(quitAfter)
    {
        // An event filter runs before the window's own handler, so the time is taken as the first
        // paint begins.
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            std::printf("first frame after %lld ms\n", static_cast<long long>(msSinceProcessStart()));
            // Standard output is buffered in blocks when it goes to a pipe or file; the flush lets
            // a waiting reader have the line at once.
            std::fflush(stdout);
            if (m_quitAfter) {
                // The queued call starts the closing from the event loop, once this paint has been
                // delivered, and not from inside it.
                QMetaObject::invokeMethod(
                    m_window,
                    [window = m_window] {
                        if (window != nullptr) {
                            window->startClosing();
                        }
                    },
                    Qt::QueuedConnection);
            }
        }
        // False passes the event on to the window; true would swallow its paint.
        return false;
    }

private:
    QPointer<MainWindow> m_window;
    bool m_quitAfter = false;
    bool m_seen = false;
};

} // namespace

int runGui(const GuiOptions& options, int argc, char** argv)
{
    // SIGINT and SIGTERM arrive through the loop, so the shutdown runs like "Exit".
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Done before QApplication, because threads started later inherit this mask and a thread
    // without it could still be ended by the signal. A signal that comes before the descriptor
    // below exists stays pending and is read from it then.
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a socket whose peer has closed then fails with EPIPE instead of ending the
    // process.
    signal(SIGPIPE, SIG_IGN);

    QApplication application(argc, argv);
    // Qt's painter hands large fills to the global thread pool, one thread for each core, which
    // then idle with a stack and a heap arena each; the window's fills are small, one helper does.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    QApplication::setApplicationName(QStringLiteral("veskar"));
    QApplication::setApplicationDisplayName(QStringLiteral("Veskar"));
    QGuiApplication::setDesktopFileName(QStringLiteral("veskar"));
    // The program goes on with its windows hidden or closed; the loop ends through the quit
    // handler set below.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(icon("veskar"));
    installAccessibility();

    platform::SystemClock clock;
    QtLoop loop(clock);
    platform::PosixNetStack net(loop);
    platform::SystemHostInfo hostInfo;

    // One instance per user: a second start asks the running one to come forward and ends.
    app::SingleInstance instance(hostInfo.runtimeDir());
    const app::SingleInstance::Role role = instance.start();
    if (role == app::SingleInstance::Role::Secondary) {
        std::puts("Veskar is already running; it was asked to show itself.");
        return 0;
    }

    TrayIcons tray;
    DesktopNotifier notifier;
    QtFrontend frontend(tray, notifier);
    // Made before the host because the host's callback captures it. It is null until the window
    // exists, and a call before then does nothing.
    QPointer<MainWindow> window;
    app::ProgramHost host(
        app::ProgramHost::Platform{.loop = loop, .net = net, .host = hostInfo, .frontend = frontend},
        [&window](const std::string&) {
            if (window != nullptr) {
                window->firstRun();
            }
        });
    app::Program& program = host.program();

    MainWindow main(MainWindow::Uses{
        .program = program,
        .network = frontend.networkModel(),
        .tray = tray,
        .helpBook = app::ProgramHost::helpBookPath(),
        .openInBrowser =
            [](const QUrl& page) {
                // Without a viewer the expression stops at its left side, so openUrl is not tried
                // and the caller gets false.
                return app::help::viewerNamed(app::help::viewerPlaces()) && QDesktopServices::openUrl(page);
            },
        .shutdownProgram = [&host](std::function<void()> done) { host.shutdown(std::move(done)); },
        .storeOf = [&frontend](core::Serial room, bool second) { return frontend.storeOf(room, second); },
        .saveWindowOptions =
            [&host](const core::Settings& settings) { host.store().saveMainWindowOptions(settings); },
        .detachRoom = [&frontend](core::Room& room) { frontend.detachRoom(room); },
        .configStore = &host.store(),
        .setTextEncoding = [&host](core::Network& network,
                                   std::string_view name) { return host.setTextEncoding(network, name); },
    });
    window = &main;
    // The host needs the front end at construction, and the window needs the host's program, so
    // the front end learns of both only here.
    frontend.attach(program, main);
    frontend.saveChatWindowOptions = [&host](const core::Settings& settings) {
        host.store().saveChatWindowOptions(settings);
    };

    // The exit code given here is what exec() returns below, and so this function's result.
    loop.setQuitHandler([] { QCoreApplication::exit(0); });
    QObject::connect(&main, &MainWindow::closed, &main, [&loop] { loop.quit(); });
    // The session ending runs the same closing sequence.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &main,
                     [&main] { main.startClosing(); });

    // The primary alone listens for later starts; another role that gets this far runs without
    // doing so.
    if (role == app::SingleInstance::Role::Primary) {
        instance.setShowHandler([&main] { main.bringForward(); });
        loop.watch(instance.fd(), platform::fdWatch::readable,
                   [&instance](std::uint8_t) { instance.handlePending(); });
    }
    // SFD_NONBLOCK is what lets the reading loop below end, and SFD_CLOEXEC keeps the descriptor
    // out of programs started from this one.
    const int signalFd = signalfd(-1, &stopSignals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (signalFd >= 0) {
        loop.watch(signalFd, platform::fdWatch::readable, [signalFd, &main](std::uint8_t) {
            signalfd_siginfo info{};
            // Reads until nothing is waiting, so signals that arrived together cause one closing
            // and the descriptor does not stay readable.
            while (read(signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            }
            main.startClosing();
        });
    }

    const char* quitAfterFrame = std::getenv("VESKAR_QUIT_AFTER_FIRST_FRAME");
    // The watch is made on every run and prints its line each time; the variable only decides
    // whether closing follows, and an empty value counts as not set.
    FirstFrameWatch firstFrame(main, quitAfterFrame != nullptr && *quitAfterFrame != '\0');

    if (options.hidden) {
        frontend.startHidden(); // what comes before the user opens the window goes to notifications
    }
    // Started after the front end, the window and the watches are connected, so that what it
    // reports at once has somewhere to go.
    host.start();
    if (!options.hidden) {
        main.show();
    }
    const int code = QApplication::exec();
    // Must come while the program and the window still exist: the front end outlives both, and
    // this makes it drop its pointers to them.
    frontend.detach();
    if (signalFd >= 0) {
        close(signalFd);
    }
    return code;
}

} // namespace veskar::ui

// C linkage keeps the symbol's name unmangled for the caller. The options pointer must not be
// null.
extern "C" int veskar_run_desktop(const veskar::ui::GuiOptions* options, int argc, char** argv)
{
    return veskar::ui::runGui(*options, argc, argv);
}
