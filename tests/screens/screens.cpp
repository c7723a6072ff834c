// Draws every desktop window in its typical states into PNG files, for people to look at:
//   veskar_screens <output folder>
// The program runs in a simulated world (two users on port 5); the windows are the real ones.

#include "app/address_book_model.h"
#include "app/config_store.h"
#include "files/file_services.h"
#include "files/partial_file.h"
#include "files/progress_model.h"
#include "messaging/compose_model.h"
#include "messaging/messaging.h"
#include "messaging/question_model.h"
#include "permissions/query_model.h"
#include "permissions/requests.h"
#include "platform/registry.h"
#include "platform/secret_store.h"
#include "platform/text_encoding.h"
#include "relay/relay_service.h"
#include "support/desktop_instance.h"
#include "ui/boxes/message_box_window.h"
#include "ui/boxes/ovix_connect_dialog.h"
#include "ui/boxes/query_dialog.h"
#include "ui/boxes/question_box_window.h"
#include "ui/boxes/recipient_dialog.h"
#include "ui/boxes/room_rights_dialog.h"
#include "ui/chat/chat_find_bar.h"
#include "ui/chat/chat_panel.h"
#include "ui/chat/chat_window.h"
#include "ui/chat/user_info_window.h"
#include "ui/files/progress_window.h"
#include "ui/files/received_files_window.h"
#include "ui/files/remote_folder_window.h"
#include "ui/lists/list_window.h"
#include "ui/lists/network_view.h"
#include "ui/lists/tree_menus.h"
#include "ui/main/help_window.h"
#include "ui/messages/address_book_window.h"
#include "ui/messages/compose_window.h"
#include "ui/messages/messages_window.h"
#include "ui/setup/setup_sheet_window.h"
#include "ui/widgets/prompt_dialog.h"
#include "ui/widgets/tab_row.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using namespace veskar;

// main sets this once, before the first picture. The path is used without a closing slash, since
// each user of it adds its own.
QString g_folder;
// Counts only the pictures that shoot saved. main turns it into the exit code, so a failed save
// must not raise it.
int g_written = 0;

// Leaves the widget visible, so callers hide or close it themselves when it must not stay around
// for later pictures or for a search through the visible windows.
void shoot(QWidget& widget, const QString& name)
{
    widget.show();
    widget.raise();
    // Showing a widget only queues its layout and painting. The events have to run before the
    // grab, or the picture could have the wrong size or lack content.
    testing::DesktopInstance::settle();
    const QString path = g_folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // grab renders the widget itself rather than copying the screen, so a window lying over it
    // does not spoil the picture. A failed save is reported and skipped, and the run goes on with
    // the next window.
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return;
    }
    ++g_written;
    std::printf("%s\n", qPrintable(path));
}

// The nick matters beyond the pictures: the scenes look the other side up by it, as in user("Bob")
// and user("Ann").
core::Settings named(const std::string& nick)
{
    core::Settings settings;
    settings.nickName = nick;
    return settings;
}

// Finds a window that the program opened by itself, where the scene holds no pointer to it. It
// gives the first visible top-level widget of type T, so an older window of the same type that is
// still showing could be returned instead. With none visible it gives null, and the callers then
// leave that picture out.
template <class T> T* shown()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(top); found != nullptr && found->isVisible()) {
            return found;
        }
    }
    return nullptr;
}

// The setup sheet's four pages and the colour picker under a swatch, on a configuration of its
// own in a temporary home.
void shootSetupSheet(testing::DesktopInstance& ann)
{
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "VESKAR_MACHINE_HIVE"}) {
        // Each variable gets a path of its own below the temporary folder, so HOME becomes
        // <home>/HOME. This comes before the registry, the secret store and the configuration
        // store are made, so that they start out with these paths. qputenv acts on the whole
        // process, not just on this function.
        qputenv(name, (home.path() + QLatin1Char('/') + QLatin1String(name)).toLocal8Bit());
    }
    platform::Registry registry;
    platform::SecretStore secrets(app::ConfigStore::secretKeyPath(registry.paths()));
    app::ConfigStore store(registry, secrets, ann.instance.host.info());
    ui::SetupSheetWindow sheet(
        ui::SetupSheetWindow::Uses{
            .program = ann.instance.core, .store = store, .openHelp = {}, .colorsChanged = {}},
        app::SetupSheetModel::Page::General, nullptr);
    // The names stand in the order of the Page values 0 to 3, because the loop casts its index to
    // Page. Reordering the pages without this list would put pictures under the wrong names.
    const char* pages[] = {"setup-general", "setup-permissions", "setup-user-information", "setup-advanced"};
    for (int page = 0; page < 4; ++page) {
        sheet.showPage(static_cast<app::SetupSheetModel::Page>(page));
        shoot(sheet, QString::fromLatin1(pages[page]));
    }
    sheet.showPage(app::SetupSheetModel::Page::General);
    // findChild goes through the whole widget tree of the sheet and gives the first swatch it
    // meets. Without a swatch or a picker the colour pictures are left out.
    if (auto* swatch = sheet.findChild<ui::ColorSwatch*>()) {
        sheet.openPicker(*swatch);
        if (ui::ColorPicker* picker = sheet.picker()) {
            shoot(*picker, QStringLiteral("setup-color-picker"));
            // The picker where it opens, under its swatch.
            if (QScreen* screen = QGuiApplication::primaryScreen()) {
                // Both rectangles are joined so that one picture holds the sheet with its window
                // frame and the picker together.
                const QRect around = sheet.frameGeometry().united(picker->geometry());
                // Window 0 stands for the whole screen, so this copies the pixels as displayed,
                // unlike shoot, which renders one widget. It does not go through shoot, so it is
                // neither printed nor counted in g_written.
                screen->grabWindow(0, around.x(), around.y(), around.width(), around.height())
                    .save(g_folder + QStringLiteral("/setup-color-picker-on-sheet.png"));
            }
            picker->close();
        }
    }
    sheet.hide();
}

// The compose window in both modes, the messages window, user information, both address books
// and the Ovix dialog.
void shootMessageWindows(sim::SimWorld& world, testing::DesktopInstance& ann, testing::SimInstance& bob)
{
    // Simulated time goes first, so that packets arrive and timers fire; then the desktop's own
    // events run, so that windows opened by them are laid out. The other way round, a window
    // opened during the advance would not be ready when it is looked up.
    auto pass = [&world] {
        world.advance(500);
        testing::DesktopInstance::settle();
    };
    // Needs port 5 open on both sides and each user known to the other, since the port and user
    // pointers are dereferenced unchecked. main sees to that before the call.
    core::Port& port = *ann.instance.port(5);
    // The scene drives the model, while the window that the front end opens for it is found by
    // type afterwards.
    messaging::ComposeModel* compose =
        ann.instance.core.messaging().composeTo(&port, ann.instance.user("Bob"));
    compose->setSubject("Minutes of the design review");
    compose->setText("Hi Bob,\n\nthe minutes are on the share. Please add your notes by Friday.\n\nAnn");
    pass();
    if (auto* view = shown<ui::ComposeWindow>()) {
        shoot(*view, QStringLiteral("compose-instant"));
        // The same window is drawn twice, so the toggle has to come after the first picture. The
        // recipient is then typed as a nick and workstation.
        compose->toggleMode();
        compose->setNick("Cy");
        compose->setWorkstation("PC7");
        pass();
        shoot(*view, QStringLiteral("compose-delayed"));
    }
    compose->close();
    pass();

    // Bob is the sender because the window to be drawn is Ann's. Both messages go out before the
    // single pass, so both have had time to arrive when the window is drawn.
    bob.core.messaging().sendInstantMessage(*bob.port(5), *bob.user("Ann"), "Lunch",
                                            "Noon at the usual place?", false);
    bob.core.messaging().sendInstantMessage(*bob.port(5), *bob.user("Ann"),
                                            "Re: Minutes of the design review",
                                            "Notes added. Two open questions are marked in red.", true);
    pass();
    if (auto* view = shown<ui::MessagesWindow>()) {
        shoot(*view, QStringLiteral("messages-window"));
        view->hide();
    }

    ann.instance.core.presence().requestWhois(port, *ann.instance.user("Bob"));
    pass();
    if (auto* info = shown<ui::UserInfoWindow>()) {
        shoot(*info, QStringLiteral("user-info"));
        info->hide();
    }

    {
        // The entries reach the store through a model that ends with this block, before the window
        // below is made on the same store and reads them.
        app::AddressBookModel filling(ann.instance.core.addressBooks().store(app::BookKind::Users), {});
        filling.addFilled(app::BookEntry{{"Bob Example", "Bob", "PC2", "bob@example.org"}});
        filling.addFilled(app::BookEntry{{"Cy Miller", "Cy", "PC7", "cy@example.org"}});
        filling.addFilled(app::BookEntry{{"Ann Example", "Ann", "PC1", ""}});
    }
    ui::AddressBookWindow users(ann.instance.core.addressBooks().store(app::BookKind::Users), {}, nullptr);
    users.model().select(1);
    shoot(users, QStringLiteral("address-book-users"));
    users.hide();
    ui::AddressBookWindow servers(ann.instance.core.addressBooks().store(app::BookKind::Servers), {},
                                  nullptr);
    shoot(servers, QStringLiteral("address-book-servers-empty"));
    // Added through the window's own model this time, after the empty book was drawn, so that one
    // window gives both pictures.
    servers.model().addFilled(app::BookEntry{{"Head office", "ovix.example.org", "10.0.0.2", "3,7"}});
    shoot(servers, QStringLiteral("address-book-servers"));
    servers.hide();

    // Made directly instead of by a real request from Bob, so the two packets carry nothing but
    // their types. The model is declared before the dialog that refers to it and so outlives it.
    permissions::QueryModel query(ann.instance.core.requests(),
                                  "Bob (PC2) requires permission to receive your file report.pdf (1.2 MB)",
                                  core::Packet(core::PacketType::RequestAnswer),
                                  core::Packet(core::PacketType::Request), {});
    ui::QueryDialog consent(query, nullptr);
    shoot(consent, QStringLiteral("query-dialog"));
    consent.hide();

    ann.instance.core.relay().openDialog();
    pass();
    if (auto* dialog = shown<ui::OvixConnectDialog>()) {
        shoot(*dialog, QStringLiteral("ovix-dialog"));
        dialog->hide();
    }
}

// The received-files pop-up, a remote folder and a transfer's progress, on real files in a
// temporary folder.
void shootFileWindows(sim::SimWorld& world, testing::DesktopInstance& ann, testing::SimInstance& bob)
{
    namespace fs = std::filesystem;
    // Unlike the one for the message windows, this wait takes its length, as a listing and a
    // transfer need different times; 500 ms is the default.
    auto pass = [&world](std::uint64_t ms = 500) {
        world.advance(ms);
        testing::DesktopInstance::settle();
    };
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal. If it fails, the file pictures are left out, and no setting has
    // been changed yet that would need putting back.
    char pattern[] = "/tmp/veskar-screens-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        return;
    }
    const fs::path base = pattern;
    const fs::path downloads = base / "downloads";
    const fs::path shared = base / "shared";
    auto write = [](const fs::path& path, std::size_t bytes) {
        // The parent folders are made on demand, so the first file written in a folder also
        // creates it.
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'v');
    };
    for (const char* name : {"minutes.pdf", "holiday.jpg", "notes.txt", "setup-2.4.tar.gz"}) {
        write(downloads / name, 1000);
    }
    // A partly received file: the header promises 700000 bytes, but the file written below holds
    // the header alone, with none of the data after it.
    const files::PartialHeader header{.fileSize = 700000,
                                      .fileName = "talk-recording.ogg",
                                      .folder = shared.string(),
                                      .peerNick = "Bob",
                                      .peerWorkstation = "PC2",
                                      .portNumber = 5,
                                      .networkName = "LAN"};
    const auto headerBytes = *header.encode();
    std::ofstream(downloads / "file000.Veskar", std::ios::binary)
        << std::string(headerBytes.begin(), headerBytes.end());
    write(shared / "Docs" / "plan.odt", 18432);
    write(shared / "Photos" / "team.png", 320000);
    write(shared / "readme.txt", 812);
    write(shared / "tools.zip", 2400000);
    // Written empty and then stretched to 700 * 1048576 = 734003200 bytes, so that no string of
    // that length has to be built in memory first.
    write(shared / "big.iso", 0);
    fs::resize_file(shared / "big.iso", 700u << 20); // sparse: a transfer that is still running when drawn

    // main goes on using this instance afterwards, so the old folder is kept here and put back
    // before the temporary one is removed.
    const std::string annDownloads = ann.instance.core.settings().downloadsDirectory;
    ann.instance.core.settings().downloadsDirectory = downloads.string();
    bob.core.settings().baseDirectory = shared.string();
    bob.core.settings().fileDirPrivacy = bob.core.settings().fileSendPrivacy = 0;

    {
        ui::ReceivedFilesWindow popup(ann.instance.core, ui::ReceivedFilesWindow::Kind::Popup);
        shoot(popup, QStringLiteral("received-files"));
        popup.hide();
    }

    ann.instance.core.files().browseFolder(*ann.instance.user("Bob"), "", true);
    // Waits the full request time-out, so that Bob's answer has had all the time a request is
    // given before the window is looked up.
    pass(permissions::requestTimeoutMs);
    if (auto* view = shown<ui::RemoteFolderWindow>()) {
        if (auto* rows = view->findChild<QTreeWidget*>()) {
            // Selects the last row, so the picture shows a selection too. With an empty list the
            // index is -1, for which Qt gives a null item, and nothing is selected.
            rows->setCurrentItem(rows->topLevelItem(rows->topLevelItemCount() - 1));
        }
        shoot(*view, QStringLiteral("remote-folder"));
        view->hide();
    }

    ann.instance.core.files().requestFile(*ann.instance.user("Bob"), "big.iso", "");
    pass(700);
    // One whole tick more, so the progress model has had the chance to work out a rate before it
    // is drawn.
    pass(files::ProgressModel::rateTickMs);
    if (auto* view = shown<ui::ProgressWindow>()) {
        shoot(*view, QStringLiteral("progress-receiving"));
        view->hide();
    }
    // The folders drawn later (the setup sheet) are not this temporary one.
    ann.instance.core.settings().downloadsDirectory = annDownloads;
    fs::remove_all(base);
}

} // namespace

// Builds up one continuous scene, so the order counts: each picture shows what the steps before it
// left behind. Returns 2 without an output folder, 0 when at least one picture was saved and 1
// when none was. A single failed picture does not change the exit code.
int main(int argc, char** argv)
{
    // Has to exist before any widget. It also takes the options Qt knows out of argv, which is why
    // argc is checked only afterwards: "-platform offscreen out" leaves just the folder, as
    // argv[1].
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: veskar_screens <output folder>\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    // Also succeeds when the folder is already there. A folder that cannot be made shows up later,
    // as a message for each picture that could not be written.
    QDir().mkpath(g_folder);
    // One fixed font, so the pictures do not change with the machine's fonts.
    QFont font(QStringLiteral("DejaVu Sans"), 9);
    QApplication::setFont(font);

    // Declared before the instances, so that it is destroyed after them: they run on hosts that
    // belong to this world.
    sim::SimWorld world(1);
    world.addSegment(platform::Ipv4Address::fromOctets(10, 0, 0, 0), 24);
    sim::SimHost& annHost = world.addHost({"PC1", "ann", {platform::Ipv4Address::fromOctets(10, 0, 0, 1)}});
    sim::SimHost& bobHost = world.addHost({"PC2", "bob", {platform::Ipv4Address::fromOctets(10, 0, 0, 2)}});

    // Only Ann has a desktop; Bob is a plain simulated peer whose side is driven by calls. Ann is
    // held by pointer so that she can be ended explicitly before main returns.
    auto ann = std::make_unique<testing::DesktopInstance>(annHost, named("Ann"));
    testing::SimInstance bob(bobHost, named("Bob"));
    ann->window.resize(760, 520);
    ann->instance.start();
    bob.start();
    // A second more than the request time-out, so that what the two instances ask at start has
    // been answered or given up before the picture.
    world.advance(permissions::requestTimeoutMs + 1000);
    shoot(ann->window, QStringLiteral("main-window-lan-only"));

    ann->instance.open(5);
    bob.open(5);
    world.advance(permissions::requestTimeoutMs + 1000);
    bob.type("Hello Ann, lunch at noon?");
    world.advance(500);
    // Typed but not sent, so the picture shows text waiting in the input line. It is cleared again
    // before the find bar is drawn.
    ann->window.panel()->input()->setText(QStringLiteral("Sure, see you there"));
    shoot(ann->window, QStringLiteral("main-window-chat"));

    // Looking back through the chat with the find bar.
    bob.type("The room on the third floor is free");
    bob.type("Or we eat at the lunch place on the corner");
    world.advance(500);
    ann->window.panel()->input()->clear();
    ann->window.panel()->openFind();
    if (ui::ChatFindBar* find = ann->window.panel()->findBar()) {
        // Of Bob's three lines so far, "lunch" is in the first and the third but not in the one
        // about the third floor, so the picture has both matching and other lines.
        find->input()->setText(QStringLiteral("lunch"));
        shoot(ann->window, QStringLiteral("main-window-find"));
        find->closeBar();
    }

    // Bob's LAN sends UTF-8: his Cyrillic and Greek read as he wrote them on Ann's, which is still on
    // the protocol's Windows-1252.
    bob.core.lan()->setEncoding(platform::TextEncoding::utf8());
    bob.type("\u041F\u0440\u0438\u0432\u0435\u0442, Ann! \u0393\u03B5\u03B9\u03AC \u03C3\u03BF\u03C5");
    bob.type("Caf\u00E9 at noon: \u20AC4,50");
    world.advance(500);
    shoot(ann->window, QStringLiteral("main-window-scripts"));

    // A room of Bob's that Ann joined, in its own window, with its member tree.
    bob.type("/create Design");
    // Gives the news of the room time to reach Ann before she joins it by name.
    world.advance(1000);
    ann->instance.type("/join Design");
    world.advance(1000);
    bob.type("Here are the sketches for the new lobby", 5, "Design");
    world.advance(500);
    if (core::Room* design = ann->instance.room("Design")) {
        if (ui::ChatWindow* window = ann->frontend.chatWindowOf(design->serial())) {
            window->resize(640, 450);
            shoot(*window, QStringLiteral("chat-window-room"));
            // popup returns at once, whereas exec would wait for someone to choose an entry and
            // stop the run. The other menus are opened the same way.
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
        const ui::NetworkView& users = *ann->window.userList()->tree();
        // Goes from Bob's serial to his row in the list and from there to the reference the menu
        // is filled for. This works although the list window was hidden just before.
        ann->window.menus().fill(menu, users.refOf(users.rowOf(bobSeen->serial)));
        menu.popup(QPoint(100, 100));
        shoot(menu, QStringLiteral("user-menu"));
        menu.hide();
    }
    ann->window.panel()->toggleUsersRooms(); // the member tree lists the port's rooms
    shoot(ann->window, QStringLiteral("main-window-rooms-view"));
    ann->window.panel()->toggleUsersRooms();

    // Many networks: the tab row scrolls.
    ui::TabRow* tabs = ann->window.tabs();
    for (int i = 1; i <= 6; ++i) {
        // The third argument is the tab's id, here 1001 to 1006. The loop below removes the tabs
        // by these same ids, so they must differ from those of the real tabs in the row.
        tabs->addTab(QStringLiteral("Ovix network %1").arg(i), QIcon(), 1000 + static_cast<std::uint64_t>(i));
    }
    shoot(ann->window, QStringLiteral("main-window-many-networks"));
    for (int i = 1; i <= 6; ++i) {
        // Takes the made-up tabs out again, so that the main window is left with its real
        // networks.
        tabs->removeTab(1000 + static_cast<std::uint64_t>(i));
    }

    ui::MessageBoxWindow message(QStringLiteral("Port 07 is owned by another user. Access denied."));
    shoot(message, QStringLiteral("message-box"));
    message.hide();

    // The longest box at start: a settings file set aside, named with its path.
    ui::MessageBoxWindow damaged(
        QStringLiteral("The settings file /home/ann/.config/veskar/user.reg is damaged: 2 line(s) could not "
                       "be read and were "
                       "left out; the file as it was is kept as /home/ann/.config/veskar/user.reg.damaged."));
    shoot(damaged, QStringLiteral("message-box-damaged-settings"));
    damaged.hide();

    // Files dropped on a chat of several users: whom they go to.
    ui::RecipientDialog whom(
        QStringLiteral("Send plan.txt to whom?"),
        {{1, QStringLiteral("Bob")}, {2, QStringLiteral("Carl")}, {3, QStringLiteral("Dora")}}, {});
    shoot(whom, QStringLiteral("send-to-whom"));
    whom.hide();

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

    // The action gives no pointer to the box it opens, so the box is found by its title, which
    // must match the text below exactly. The action also has to return while the box is open,
    // since the search follows directly.
    ann->window.actions().about->trigger();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowTitle() == QStringLiteral("About Veskar")) {
            shoot(*top, QStringLiteral("about-box"));
            top->hide();
        }
    }

    shootMessageWindows(world, *ann, bob);
    shootFileWindows(world, *ann, bob);

    // Comes after the message and file windows because it changes the home variables of the whole
    // process; run earlier, it would change them for those scenes too.
    shootSetupSheet(*ann);

    // The guide's own window, where no browser is named, on a page as written in the sources.
    ui::HelpWindow help(QUrl::fromLocalFile(QStringLiteral(VESKAR_GUIDE_SOURCE_DIR "/index.html")), nullptr);
    help.resize(640, 480);
    // The macro must be a string literal set by the build, as it is joined to the page's name at
    // compile time.
    help.showPage(QUrl::fromLocalFile(QStringLiteral(VESKAR_GUIDE_SOURCE_DIR "/keyboard.html")));
    shoot(help, QStringLiteral("help-window"));
    help.hide();

    QMenu* programMenu = ann->tray.programMenu();
    programMenu->popup(QPoint(100, 100));
    shoot(*programMenu, QStringLiteral("tray-program-menu"));
    programMenu->hide();

    std::printf("%d pictures\n", g_written);
    // Ends Ann's windows and instance while Bob, the world and the application still exist. Left
    // to the end of main, she would go after Bob, who is declared later.
    ann.reset();
    return g_written > 0 ? 0 : 1;
}
