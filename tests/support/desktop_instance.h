#pragma once

#include "app/encoding_setting.h"
#include "core/network.h"
#include "platform/text_encoding.h"
#include "support/sim_instance.h"
#include "ui/desktop/notifier.h"
#include "ui/desktop/qt_frontend.h"
#include "ui/main/main_window.h"
#include "ui/main/tray_icons.h"

#include <QApplication>
#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace veskar::testing {

// Writes down the desktop notifications instead of showing them; click() answers one as a click
// on it would.
class RecordingNotifier final : public ui::Notifier {
public:
    void notify(const QString& summary, const QString& body, std::function<void()> clicked) override
    {
        shown.emplace_back(summary, body);
        clicks.push_back(std::move(clicked));
    }
    void click(std::size_t index)
    {
        if (index < clicks.size() && clicks[index]) {
            clicks[index]();
        }
    }
    std::vector<std::pair<QString, QString>> shown;
    std::vector<std::function<void()>> clicks;
};

// One simulated instance shown on the desktop front end: its main window, tray icons and dialogs,
// driven by the simulated world's time and Qt's event processing alike.
class DesktopInstance {
public:
    // store: where the setup sheet saves (none: "Setup" opens nothing).
    DesktopInstance(sim::SimHost& host, core::Settings settings = {}, app::ConfigStore* store = nullptr)
        : frontend(tray, notifier), instance(host, std::move(settings), frontend),
          window(ui::MainWindow::Uses{
              .program = instance.core,
              .network = frontend.networkModel(),
              .tray = tray,
              .helpBook = "/nonexistent/help.html",
              // No web browser: the guide opens in the program's own window.
              .openInBrowser = {},
              .shutdownProgram =
                  [this](std::function<void()> done) {
                      ++shutdowns;
                      instance.core.shutdown(std::move(done));
                  },
              .storeOf = [this](core::Serial room, bool second) { return frontend.storeOf(room, second); },
              .saveWindowOptions =
                  [this](const core::Settings& saved) { savedOptions.push_back(saved.mainWindowOptions); },
              .detachRoom = [this](core::Room& room) { frontend.detachRoom(room); },
              .configStore = store,
              .setTextEncoding =
                  [this, store](core::Network& network, std::string_view name) {
                      if (store != nullptr) {
                          return app::setTextEncoding(instance.core, *store, network, name);
                      }
                      // Without a settings file the choice lasts as long as the instance.
                      const platform::TextEncoding* encoding = platform::TextEncoding::named(name);
                      if (encoding != nullptr) {
                          network.setEncoding(*encoding);
                      }
                      return app::EncodingChange{.ok = encoding != nullptr, .error = {}, .notSaved = {}};
                  },
          })
    {
        frontend.attach(instance.core, window);
        frontend.saveChatWindowOptions = [this](const core::Settings& saved) {
            savedRoomOptions.push_back(saved.roomWindowOptions);
        };
        QObject::connect(&window, &ui::MainWindow::closed, [this] { ++closedCount; });
    }
    ~DesktopInstance()
    {
        frontend.detach();
        // The boxes this instance left open go with it.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top != &window && top->parent() == nullptr && top->isVisible()) {
                top->hide();
                top->deleteLater();
            }
        }
    }
    DesktopInstance(const DesktopInstance&) = delete;
    DesktopInstance& operator=(const DesktopInstance&) = delete;

    // Lets Qt deliver what is pending (posted events, deferred deletes).
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QApplication::processEvents();
        }
    }

    RecordingNotifier notifier;
    ui::TrayIcons tray;
    ui::QtFrontend frontend;
    SimInstance instance;
    ui::MainWindow window;
    int shutdowns = 0;
    int closedCount = 0;
    std::vector<core::WindowOptions> savedOptions;
    std::vector<core::WindowOptions> savedRoomOptions;
};

// Settings that give a user their nick: how the desktop stories name their people.
inline core::Settings named(const std::string& nick)
{
    core::Settings settings;
    settings.nickName = nick;
    return settings;
}

} // namespace veskar::testing
