// Draws every desktop window in its typical states into PNG files, for people to look at:
//   veskar_screens <output folder>
// The program runs in a simulated world (two users on port 5); the windows are the real ones.

#include "messaging/messaging.h"
#include "messaging/question_box.h"
#include "permissions/requests.h"
#include "support/desktop_instance.h"
#include "ui/boxes.h"
#include "ui/chat_panel.h"
#include "ui/chat_window.h"
#include "ui/list_window.h"
#include "ui/model_windows.h"
#include "ui/network_tree.h"
#include "ui/widgets/prompt_dialog.h"
#include "ui/widgets/tab_row.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QWidget>
#include <cstdio>

namespace {

using namespace veskar;

QString g_folder;
int g_written = 0;

void shoot(QWidget& widget, const QString& name)
{
    widget.show();
    widget.raise();
    testing::DesktopInstance::settle();
    const QString path = g_folder + QLatin1Char('/') + name + QStringLiteral(".png");
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return;
    }
    ++g_written;
    std::printf("%s\n", qPrintable(path));
}

core::Settings named(const std::string& nick)
{
    core::Settings settings;
    settings.nickName = nick;
    return settings;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: veskar_screens <output folder>\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_folder);
    // One fixed font, so the pictures do not change with the machine's fonts.
    QFont font(QStringLiteral("DejaVu Sans"), 9);
    QApplication::setFont(font);

    sim::SimWorld world(1);
    world.addSegment(platform::Ipv4Address::fromOctets(10, 0, 0, 0), 24);
    sim::SimHost& annHost = world.addHost({"PC1", "ann", {platform::Ipv4Address::fromOctets(10, 0, 0, 1)}});
    sim::SimHost& bobHost = world.addHost({"PC2", "bob", {platform::Ipv4Address::fromOctets(10, 0, 0, 2)}});

    auto ann = std::make_unique<testing::DesktopInstance>(annHost, named("Ann"));
    testing::SimInstance bob(bobHost, named("Bob"));
    ann->window.resize(760, 520);
    ann->instance.start();
    bob.start();
    world.advance(permissions::requestTimeoutMs + 1000);
    shoot(ann->window, QStringLiteral("main-window-lan-only"));

    ann->instance.open(5);
    bob.open(5);
    world.advance(permissions::requestTimeoutMs + 1000);
    bob.type("Hello Ann, lunch at noon?");
    world.advance(500);
    ann->window.panel()->input()->setText(QStringLiteral("Sure, see you there"));
    shoot(ann->window, QStringLiteral("main-window-chat"));

    // A room of Bob's that Ann joined, in its own window, with its member tree.
    bob.type("/create Design");
    world.advance(1000);
    ann->instance.type("/join Design");
    world.advance(1000);
    bob.type("Here are the sketches for the new lobby", 5, "Design");
    world.advance(500);
    if (core::Room* design = ann->instance.room("Design")) {
        if (ui::ChatWindow* window = ann->frontend.chatWindowOf(design->serial())) {
            window->resize(640, 450);
            shoot(*window, QStringLiteral("chat-window-room"));
            window->windowMenu()->popup(QPoint(200, 200));
            shoot(*window->windowMenu(), QStringLiteral("chat-window-menu"));
            window->windowMenu()->hide();
            window->hide();
        }
    }

    // The two lists, floating, and a user's menu.
    for (ui::ListWindow* list : {ann->window.userList(), ann->window.roomList()}) {
        list->tearOff();
        list->resize(260, 300);
        list->tree()->expandAll();
        shoot(*list,
              list == ann->window.userList() ? QStringLiteral("user-list") : QStringLiteral("room-list"));
        list->hide();
    }
    if (core::PeerUser* bobSeen = ann->instance.user("Bob")) {
        QMenu menu;
        ann->window.menus().fill(
            menu, ui::NetworkTree::refOf(ann->window.userList()->tree()->userItem(bobSeen->serial)));
        menu.popup(QPoint(100, 100));
        shoot(menu, QStringLiteral("user-menu"));
        menu.hide();
    }
    ann->window.panel()->runCommand(256); // the member tree lists the port's rooms
    shoot(ann->window, QStringLiteral("main-window-rooms-view"));
    ann->window.panel()->runCommand(256);

    // Many networks: the tab row scrolls.
    ui::TabRow* tabs = ann->window.tabs();
    for (int i = 1; i <= 6; ++i) {
        tabs->addTab(QStringLiteral("Ovix network %1").arg(i), QIcon(), 1000 + static_cast<std::uint64_t>(i));
    }
    shoot(ann->window, QStringLiteral("main-window-many-networks"));
    for (int i = 1; i <= 6; ++i) {
        tabs->removeTab(1000 + static_cast<std::uint64_t>(i));
    }

    ui::MessageBoxWindow message(QStringLiteral("Port 07 is owned by another user. Access denied."));
    shoot(message, QStringLiteral("message-box"));
    message.hide();

    ui::QuestionBoxWindow question(QStringLiteral("Close port 05 @ LAN?"), {});
    shoot(question, QStringLiteral("question-box"));
    question.hide();

    ui::PromptDialog plain(QStringLiteral("Enter room name to create in Port 05 @ LAN"),
                           ui::PromptDialog::Mode::Plain, {});
    plain.edit()->setText(QStringLiteral("Design review"));
    shoot(plain, QStringLiteral("prompt-plain"));
    plain.hide();
    ui::PromptDialog digits(QStringLiteral("Enter port number to open"), ui::PromptDialog::Mode::Digits, {});
    digits.edit()->setText(QStringLiteral("12"));
    shoot(digits, QStringLiteral("prompt-digits"));
    digits.hide();
    ui::PromptDialog masked(QStringLiteral("Bob asks for a password to enter room Design review"),
                            ui::PromptDialog::Mode::Masked, {});
    masked.edit()->setText(QStringLiteral("secret"));
    shoot(masked, QStringLiteral("prompt-password"));
    masked.hide();

    ann->window.runCommand(static_cast<unsigned>(ui::Command::About));
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowTitle() == QStringLiteral("About Veskar")) {
            shoot(*top, QStringLiteral("about-box"));
            top->hide();
        }
    }

    ann->window.runCommand(static_cast<unsigned>(ui::Command::Mail));
    testing::DesktopInstance::settle();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* compose = qobject_cast<ui::ComposeView*>(top); compose != nullptr && compose->isVisible()) {
            shoot(*compose, QStringLiteral("compose"));
            compose->hide();
        }
    }

    QMenu* programMenu = ann->tray.programMenu();
    programMenu->popup(QPoint(100, 100));
    shoot(*programMenu, QStringLiteral("tray-program-menu"));
    programMenu->hide();

    std::printf("%d pictures\n", g_written);
    ann.reset();
    return g_written > 0 ? 0 : 1;
}
