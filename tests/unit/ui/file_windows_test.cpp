/*
 * Exercises the file windows on Ann's desktop against real files in a temporary folder, with Bob
 * sharing his own folder over a simulated network. The fixture creates a downloads and a shared
 * folder for each user, starts both and opens port 5. The tests then prepare files on disk, open a
 * window through the tray or the file service and act on its rows. pass() lets network exchanges
 * finish before the windows or the disk are checked, while purely local actions need the desktop
 * to settle at most.
 */
#include "core/presence.h"
#include "files/file_services.h"
#include "files/partial_file.h"
#include "files/remote_folder_model.h"
#include "messaging/messaging.h"
#include "permissions/requests.h"
#include "support/desktop_instance.h"
#include "support/world_fixture.h"
#include "ui/boxes/message_box_window.h"
#include "ui/boxes/question_box_window.h"
#include "ui/boxes/room_rights_dialog.h"
#include "ui/files/progress_window.h"
#include "ui/files/received_files_window.h"
#include "ui/files/remote_folder_window.h"
#include "widget_lookup.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>

// Ann runs Veskar on her desktop and keeps what others send her in a downloads folder; Bob shares a
// folder of his on the same LAN.

namespace veskar::ui {
namespace {

namespace fs = std::filesystem;
using platform::Ipv4Address;
using testing::findChild;
using testing::findWindow;

// The member order is part of the setup: base comes first because settings() builds its
// directories below it, and the initialisers of ann and bob already call settings().
struct FileWindowsFixture : ::veskar::testing::WorldFixture<> {
    fs::path base = [] {
        // mkdtemp() writes the unique name over the six X characters, so the pattern has to be a
        // local array that can be modified and not a pointer to a literal.
        char pattern[] = "/tmp/veskar-desk-files-XXXXXX";
        return fs::path(::mkdtemp(pattern));
    }();
    sim::SimHost& annHost = addHost("ann", 1);
    sim::SimHost& bobHost = addHost("bob", 2);
    std::unique_ptr<::veskar::testing::DesktopInstance> ann =
        std::make_unique<::veskar::testing::DesktopInstance>(annHost, settings("Ann"));
    ::veskar::testing::SimInstance bob{bobHost, settings("Bob")};

    FileWindowsFixture()
    {
        ann->window.show();
        ann->instance.start();
        bob.start();
        // Both programs get time to start and find each other before either opens the port, and
        // the second wait lets the requests for the port itself run out.
        pass(permissions::requestTimeoutMs + 1000);
        ann->instance.open(5);
        bob.open(5);
        pass(permissions::requestTimeoutMs + 1000);
    }
    ~FileWindowsFixture() override
    {
        // The desktop is taken down before the directory is deleted, so that no window of Ann's
        // still shows or uses files in it.
        ann.reset();
        ::veskar::testing::DesktopInstance::settle();
        fs::remove_all(base);
    }
    // Besides filling in the settings, this creates both directories, so the folders exist by the
    // time an instance starts with them.
    core::Settings settings(const std::string& nick) const
    {
        core::Settings made;
        made.nickName = nick;
        made.downloadsDirectory = (base / nick / "downloads").string();
        made.baseDirectory = (base / nick / "shared").string();
        made.fileDirPrivacy = made.fileSendPrivacy = 0; // browsing and fetching allowed to all
        fs::create_directories(made.downloadsDirectory);
        fs::create_directories(made.baseDirectory);
        return made;
    }
    void pass(std::uint64_t ms = 500)
    {
        world.advance(ms);
        ::veskar::testing::DesktopInstance::settle();
    }
    // Read from the running program's settings, so the tests look in the folder that the program
    // really uses.
    fs::path downloads() const { return ann->instance.core.settings().downloadsDirectory; }
    static void write(const fs::path& path, const std::string& text)
    {
        fs::create_directories(path.parent_path());
        // The stream is a temporary that closes at the end of the statement, so the whole text is
        // on disk when the function returns.
        std::ofstream(path, std::ios::binary) << text;
    }
    // Goes through the tray icon's signal as a user's click would. Calling it again while the
    // window is open makes the list read the folder anew.
    ReceivedFilesWindow* openReceivedFiles()
    {
        emit ann->tray.filesClicked();
        ::veskar::testing::DesktopInstance::settle();
        return findWindow<ReceivedFilesWindow>();
    }
    // The search has to be recursive because the received files are listed below group rows, not
    // at the top level. It returns null when no row matches, which the tests also use to show that
    // a file is gone from the list.
    static QTreeWidgetItem* rowNamed(QTreeWidget& tree, const QString& name)
    {
        const auto found = tree.findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
};

TEST_F(FileWindowsFixture, TheFilesIconOpensTheDownloadsInTwoGroupsThatStayOpen)
{
    write(downloads() / "report.txt", "the report");
    const fs::path shared = bob.core.settings().baseDirectory;
    write(shared / "movie.avi", std::string(5000, 'm'));
    // The header says where the rest can be fetched: the peer, the port, the folder and the full
    // size of 5000 bytes. It matches the file that Bob shares, so the resume below finds its
    // source.
    const files::PartialHeader header{.fileSize = 5000,
                                      .fileName = "movie.avi",
                                      .folder = shared.string(),
                                      .peerNick = "Bob",
                                      .peerWorkstation = "PC2",
                                      .portNumber = 5,
                                      .networkName = "LAN"};
    const auto bytes = *header.encode();
    // An incomplete file is the encoded header followed by the bytes received so far, here three.
    // Its row is later found as movie.avi, so the list takes the name from the header and not from
    // the file on disk.
    write(downloads() / "file000.Veskar", std::string(bytes.begin(), bytes.end()) + "abc");

    ReceivedFilesWindow* files = openReceivedFiles();
    ASSERT_NE(files, nullptr);
    QTreeWidget& tree = *files->tree();
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("Received files"));
    EXPECT_EQ(tree.topLevelItem(1)->text(0), QStringLiteral("Incomplete files"));
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded() && tree.topLevelItem(1)->isExpanded());
    // Being expanded is not enough, since a click could fold a group; switching off expanding
    // keeps the rows in sight.
    EXPECT_FALSE(tree.itemsExpandable()) << "the groups cannot be collapsed";
    QTreeWidgetItem* report = rowNamed(tree, QStringLiteral("report.txt"));
    QTreeWidgetItem* movie = rowNamed(tree, QStringLiteral("movie.avi"));
    ASSERT_TRUE(report && movie);
    EXPECT_FALSE(report->icon(0).isNull());
    EXPECT_EQ(files->actionsOf(report),
              (QStringList{QStringLiteral("Open"), QStringLiteral("Save as..."), QStringLiteral("Delete")}));
    EXPECT_EQ(files->actionsOf(movie),
              (QStringList{QStringLiteral("Resume file"), QStringLiteral("Delete")}));
    EXPECT_TRUE(files->actionsOf(tree.topLevelItem(0)).isEmpty()) << "a group is no file";

    // Double-clicking the incomplete file asks Bob for it again and the reception goes on from the
    // three bytes kept.
    files->act(movie);
    pass(permissions::requestTimeoutMs);
    std::ifstream received(downloads() / "movie.avi", std::ios::binary);
    // The kept bytes are "abc" while Bob's file holds nothing but "m". The result, 3 + 4997 = 5000
    // bytes, shows that the transfer continued at offset 3; a fresh start would have replaced the
    // "abc".
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(received), {}), "abc" + std::string(4997, 'm'));
}

TEST_F(FileWindowsFixture, SaveAsMovesTheFileAndDeleteAsksFirst)
{
    write(downloads() / "report.txt", "the report");
    write(downloads() / "old.txt", "old");
    const fs::path documents = base / "Ann" / "Documents";
    fs::create_directories(documents);

    ReceivedFilesWindow* files = openReceivedFiles();
    ASSERT_NE(files, nullptr);
    QString offered;
    // Replaces the save dialog with a function that answers at once. The move is therefore
    // finished when act() returns, and the checks below need no waiting.
    files->chooseTarget = [&](QWidget*, const QString& start, std::function<void(const QString&)> chosen) {
        offered = start;
        chosen(QString::fromStdString((documents / "report.txt").string()));
    };
    files->act(rowNamed(*files->tree(), QStringLiteral("report.txt")), QStringLiteral("Save as..."));
    EXPECT_EQ(offered.toStdString(), (downloads() / "report.txt").string())
        << "the dialog starts at the file";
    // The file has to be gone from the downloads folder as well as present in the new place, since
    // saving moves it and makes no copy.
    EXPECT_FALSE(fs::exists(downloads() / "report.txt"));
    EXPECT_TRUE(fs::exists(documents / "report.txt"));

    files = openReceivedFiles();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(rowNamed(*files->tree(), QStringLiteral("report.txt")), nullptr) << "read afresh";
    // act() only raises the question. The file is deleted from the answer's side, which is why its
    // existence is checked both before and after the yes.
    files->act(rowNamed(*files->tree(), QStringLiteral("old.txt")), QStringLiteral("Delete"));
    ::veskar::testing::DesktopInstance::settle();
    auto* question = findWindow<QuestionBoxWindow>();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("old.txt: Do you want to delete this file?"));
    EXPECT_TRUE(fs::exists(downloads() / "old.txt")) << "nothing goes before the yes";
    question->answer(QuestionBoxWindow::Answer::Yes);
    ::veskar::testing::DesktopInstance::settle();
    EXPECT_FALSE(fs::exists(downloads() / "old.txt"));
    // The icon can go only because both files have left the folder: report.txt was moved to the
    // documents and old.txt deleted.
    EXPECT_EQ(ann->tray.filesIcon(), app::FilesIcon::None) << "the emptied folder took the icon away";
}

TEST_F(FileWindowsFixture, BrowsingBobsFolderMovesDownAndBackUp)
{
    const fs::path shared = bob.core.settings().baseDirectory;
    // 1536 bytes are 1.5 times 1024, which the window shows as 1.5 kB.
    write(shared / "Docs" / "plan.txt", std::string(1536, 'x'));
    write(shared / "readme.txt", "hi");
    ann->instance.core.files().browseFolder(*ann->instance.user("Bob"), "", true);
    pass(permissions::requestTimeoutMs);

    auto* view = findWindow<RemoteFolderWindow>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Remote folder - Bob"));
    auto* header = findChild<QLabel>(*view, QStringLiteral("Folder"));
    auto* rows = findChild<QTreeWidget>(*view, QStringLiteral("Files"));
    auto* up = findChild<QPushButton>(*view, QStringLiteral("Up"));
    ASSERT_TRUE(header && rows && up);
    EXPECT_EQ(header->text(), QStringLiteral("(Root folder)"));
    // There is nothing above the root of the shared folder, so the way up is closed until a
    // subfolder is open.
    EXPECT_FALSE(up->isEnabled());
    QTreeWidgetItem* docs = rowNamed(*rows, QStringLiteral("Docs"));
    ASSERT_NE(docs, nullptr);
    EXPECT_EQ(docs->text(2), QStringLiteral("Folder"));

    rows->setCurrentItem(docs);
    // The button is looked up while the folder is selected, because its name follows the
    // selection. The pointer is kept, and the same button reads "Fetch file" once plan.txt is the
    // current row.
    auto* ok = findChild<QPushButton>(*view, QStringLiteral("Open folder"));
    ASSERT_NE(ok, nullptr) << "OK says what it does on a folder";
    EXPECT_TRUE(ok->isEnabled());
    emit rows->itemActivated(docs, 0);
    pass();
    // The header shows the path in capitals, although the row just opened reads Docs.
    EXPECT_EQ(header->text(), QStringLiteral("DOCS"));
    // Rows are looked up again after the move, as the tree now lists another folder.
    QTreeWidgetItem* plan = rowNamed(*rows, QStringLiteral("plan.txt"));
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->text(1), QStringLiteral("1.5 kB"));
    rows->setCurrentItem(plan);
    EXPECT_EQ(findChild<QLabel>(*view, QStringLiteral("Status"))->text(),
              QStringLiteral(" plan.txt (1.5 kB)"));

    EXPECT_EQ(ok->accessibleName(), QStringLiteral("Fetch file")) << "and on a file";

    QTest::keyClick(rows, Qt::Key_Backspace);
    pass();
    EXPECT_EQ(header->text(), QStringLiteral("(Root folder)")) << "Backspace went up";
    auto* close = findChild<QPushButton>(*view, QStringLiteral("Close"));
    ASSERT_NE(close, nullptr);
    close->click();
    pass();
    EXPECT_EQ(findWindow<RemoteFolderWindow>(), nullptr);
}

} // namespace
} // namespace veskar::ui
