/*
 * Tests the pop-up that lists a downloads folder as received and incomplete files, and the actions
 * on its rows: resume, open, save as and delete. The folder is filled either by a real fetch from
 * ann or by files written straight into it, including partial files with a hand-made header. A
 * model is then built over bob's instance and a row is acted on. Results are read from the
 * questions, message boxes and icon changes that bob's frontend records, and from the disk.
 */
#include "app/notify_icons.h"
#include "app/received_files_model.h"
#include "core/network.h"
#include "files/partial_file.h"
#include "files_fixture.h"
#include "messaging/messaging.h"
#include "messaging/question_model.h"

#include <sys/stat.h>
#include <unistd.h>

namespace veskar::files::testing {
namespace {

using app::FilesIcon;
using app::ReceivedFilesModel;
using Group = ReceivedFilesModel::Group;

// bob's received-files pop-up as it reads his downloads folder now.
struct ReceivedFilesFixture : FilesFixture {
    // The tests call this again after the folder has changed and take their rows from the new
    // model, rather than expecting an older one to follow the disk.
    ReceivedFilesModel popup(Instance& who)
    {
        return ReceivedFilesModel({.settings = who.core.settings(),
                                   .networks = who.core.networks(),
                                   .files = who.files,
                                   .messaging = who.core.messaging()});
    }
    static std::vector<std::string> names(const ReceivedFilesModel& files, Group group)
    {
        std::vector<std::string> shown;
        for (const auto& row : files.rows(group)) {
            shown.push_back(row.name);
        }
        // Sorted so that the expectations don't depend on the order in which the model lists its
        // rows.
        std::sort(shown.begin(), shown.end());
        return shown;
    }
    static const ReceivedFilesModel::Row& row(const ReceivedFilesModel& files, Group group,
                                              const std::string& name)
    {
        const auto& rows = files.rows(group);
        // The name must be in the group, because the result of the search is dereferenced without
        // a test for the end. The reference points into the model's own rows, so the model has to
        // outlive it.
        return *std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.name == name; });
    }
    // A partial file as an interrupted reception from who leaves it.
    void writePartial(const fs::path& path, Instance& from, const std::string& name, std::size_t stored,
                      const std::string& workstation = "PC1")
    {
        // The header announces 100000 bytes whatever stored is, so a call with stored = 10 gives a
        // file that is plainly unfinished. The nick is fixed to ann; from only supplies the
        // folder.
        PartialHeader header{.fileSize = 100000,
                             .fileName = name,
                             .folder = guests(from).string(),
                             .peerNick = "ann",
                             .peerWorkstation = workstation,
                             .portNumber = 30,
                             .networkName = bob->core.lan()->name};
        const auto bytes = *header.encode();
        // The stored bytes are the start of pattern(100000), the same data a full file of that
        // size would begin with.
        write(path, std::string(bytes.begin(), bytes.end()) + pattern(100000).substr(0, stored));
    }
    // Needs at least one question to have been asked already; back() on an empty list is
    // undefined.
    messaging::QuestionModel& lastQuestion(Instance& who) { return *who.frontend.questions.back(); }
};

TEST_F(ReceivedFilesFixture, InterruptedFetchIsResumedFromThePopupAndTheFilesIconFollows)
{
    const std::string data = pattern(100000);
    write(guests(*ann) / "resume.bin", data);
    bob->files.requestFile(bob->user("ann"), "resume.bin", "");
    // Stops between 20000 and 100000 bytes, so that there is a partial file to list while the
    // reception is still running.
    ASSERT_TRUE(
        world.runUntil([&] { return bob->window() && bob->window()->transfer().offset() > 20000; }, 60000));
    EXPECT_EQ(ann->sounds(), std::vector<std::string>{"VskFile"}) << "the sender's transfer started";
    EXPECT_EQ(bob->sounds(), std::vector<std::string>{"VskFile"}) << "the receiver's transfer started";

    // While the reception runs, "Resume file" brings its window forward and asks nobody.
    {
        ReceivedFilesModel files = popup(*bob);
        ASSERT_EQ(names(files, Group::Incomplete), std::vector<std::string>{"resume.bin"});
        files.resume(files.rows(Group::Incomplete).front());
        // The list holds exactly the running window, so resuming raised that one and opened no
        // second reception.
        EXPECT_EQ(bob->frontend.raisedProgress, std::vector<ProgressModel*>{bob->window()});
    }
    bob->window()->stop();
    // Time has to pass here for the stop to take effect and the icon to follow before either is
    // checked.
    world.advance(1000);
    EXPECT_EQ(bob->frontend.filesIcons, std::vector<FilesIcon>{FilesIcon::PartialOnly})
        << "the kept partial file shows the incomplete-files icon";

    ReceivedFilesModel files = popup(*bob);
    EXPECT_TRUE(files.rows(Group::Received).empty());
    ASSERT_EQ(names(files, Group::Incomplete), std::vector<std::string>{"resume.bin"});
    // This is the same call as before, but with no reception running it now asks ann for the rest
    // of the file.
    files.resume(files.rows(Group::Incomplete).front());
    world.advance(5000);
    EXPECT_EQ(read(downloads(*bob) / "resume.bin"), data) << "the fetch went on from the partial file";
    EXPECT_TRUE(partials(downloads(*bob)).empty());
    // filesIcons is a history, not a state: one entry was added when the partial file was kept and
    // one when the file was complete, with no other change in between.
    EXPECT_EQ(bob->frontend.filesIcons,
              (std::vector<FilesIcon>{FilesIcon::PartialOnly, FilesIcon::Received}));

    // Deleting the finished file after a yes takes the icon away.
    ReceivedFilesModel after = popup(*bob);
    ASSERT_EQ(names(after, Group::Received), std::vector<std::string>{"resume.bin"});
    after.remove(after.rows(Group::Received).front());
    EXPECT_EQ(lastQuestion(*bob).text(), "resume.bin: Do you want to delete this file?");
    EXPECT_EQ(lastQuestion(*bob).code(), messaging::QuestionCode::deleteFile);
    // No time is advanced after the yes: the file and the icon are expected to be gone as soon as
    // it returns.
    lastQuestion(*bob).yes();
    EXPECT_FALSE(fs::exists(downloads(*bob) / "resume.bin"));
    EXPECT_EQ(bob->frontend.filesIcons.back(), FilesIcon::None);
}

TEST_F(ReceivedFilesFixture, FolderIsSortedIntoReceivedAndIncompleteFilesByName)
{
    const fs::path folder = downloads(*bob);
    write(folder / "notes.txt", "x");
    write(folder / ".Veskar", "a name that is only the ending");
    writePartial(folder / "a.VESKAR", *ann, "big.iso", 10);
    write(folder / "file001.Veskar", "damaged header");
    fs::create_directories(folder / "a folder");

    const ReceivedFilesModel files = popup(*bob);
    // A name that is only the ending counts as an ordinary file, and so does file001.Veskar, whose
    // header can't be read. The ending alone doesn't make a file incomplete, and the subfolder
    // isn't listed at all.
    EXPECT_EQ(names(files, Group::Received),
              (std::vector<std::string>{".Veskar", "file001.Veskar", "notes.txt"}));
    // The ending is matched without regard to case, and the row shows the name from the header,
    // while its path still leads to a.VESKAR on disk.
    EXPECT_EQ(names(files, Group::Incomplete), std::vector<std::string>{"big.iso"});
    EXPECT_EQ(row(files, Group::Incomplete, "big.iso").path, (folder / "a.VESKAR").string());
}

TEST_F(ReceivedFilesFixture, ResumingWithoutItsNetworkPortOrUserSaysWhatIsMissing)
{
    const fs::path folder = downloads(*bob);
    // ann is present on the port, but the header says PC9, so the nick alone must not be enough to
    // find her.
    writePartial(folder / "file000.Veskar", *ann, "moved.bin", 10, "PC9");
    ReceivedFilesModel files = popup(*bob);
    files.resume(files.rows(Group::Incomplete).front());
    // Copied before the network is renamed below, because the messages name the network stored in
    // the partial file's header.
    const std::string lan = bob->core.lan()->name;
    EXPECT_EQ(bob->frontend.boxes.back(), "ann: Unknown user in Port 30 @ " + lan)
        << "ann is on another workstation now";

    bob->core.presence().closePort(bob->port(), true);
    // The row is unchanged, yet the message now names the port: a missing port is reported ahead
    // of a missing user.
    files.resume(files.rows(Group::Incomplete).front());
    EXPECT_EQ(bob->frontend.boxes.back(),
              "Port 30 @ " + lan + ": Port not found. You must be connected to complete operation");

    // The port is still closed at this point, so getting the network message shows that the
    // network is looked up before the port.
    bob->core.lan()->name = "Elsewhere";
    files.resume(files.rows(Group::Incomplete).front());
    EXPECT_EQ(bob->frontend.boxes.back(),
              lan + ": Network not found. You must be connected to complete operation");
    EXPECT_TRUE(ann->frontend.progress.empty()) << "nothing was asked of anyone";
}

TEST_F(ReceivedFilesFixture, SaveAsMovesTheFileAndNeverLosesIt)
{
    const fs::path folder = downloads(*bob);
    // Lies under base like the downloads folder, since a hard link can't cross file systems.
    const fs::path elsewhere = base / "bob" / "Documents";
    fs::create_directories(elsewhere);
    write(folder / "report.txt", "the report");
    ::link((folder / "report.txt").c_str(), (elsewhere / "same.txt").c_str());
    write(elsewhere / "old.txt", "an older file");
    // The files were written directly and not received, so the icon is refreshed by hand; without
    // this the history below would lack its first entry.
    bob->core.notifyState().refreshFilesIcon(folder.string());

    ReceivedFilesModel files = popup(*bob);
    const auto& report = files.rows(Group::Received).front();
    struct Case {
        fs::path target;
        ReceivedFilesModel::SaveResult result;
        bool sourceKept;
    };
    // The order matters: the first three cases must leave the source in place for the next one,
    // and only the last moves it away. Under POSIX, renaming a file onto another link to itself
    // succeeds and does nothing, so same.txt has to be recognised as the same file and not
    // reported as moved.
    const Case cases[] = {
        {folder / "report.txt", ReceivedFilesModel::SaveResult::SameFile, true},
        {elsewhere / "same.txt", ReceivedFilesModel::SaveResult::SameFile, true}, // another name of it
        {base / "no such folder" / "report.txt", ReceivedFilesModel::SaveResult::Failed, true},
        {elsewhere / "old.txt", ReceivedFilesModel::SaveResult::Moved, false}, // replaces the older file
    };
    for (const Case& c : cases) {
        EXPECT_EQ(files.saveAs(report, c.target.string()), c.result) << c.target;
        EXPECT_EQ(fs::exists(folder / "report.txt"), c.sourceKept) << c.target;
        // Reads the text from wherever it should be now, so a move that lost or cut the content
        // fails even if the result code is right.
        EXPECT_EQ(read(c.sourceKept ? folder / "report.txt" : c.target), "the report") << c.target;
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(elsewhere)) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"old.txt", "same.txt"})) << "no temporary copy is left behind";
    EXPECT_EQ(bob->frontend.filesIcons, (std::vector<FilesIcon>{FilesIcon::Received, FilesIcon::None}))
        << "the moved file took the icon away";
}

TEST_F(ReceivedFilesFixture, OpeningAsksFirstAndDeletingARunningReceptionStopsIt)
{
    write(downloads(*bob) / "tool.sh", "#!/bin/sh\n");
    write(guests(*ann) / "big.bin", pattern(200000));
    bob->files.requestFile(bob->user("ann"), "big.bin", "");
    // Waits until some bytes are stored, so the pop-up built next has a row for big.bin and its
    // reception is still running.
    ASSERT_TRUE(
        world.runUntil([&] { return bob->window() && bob->window()->transfer().offset() > 0; }, 60000));

    ReceivedFilesModel files = popup(*bob);
    std::vector<std::string> opened;
    // Records the path instead of opening it, so the test can tell what would have run and when.
    bob->core.messaging().openFile = [&](const std::string& path) {
        opened.push_back(path);
        return true;
    };
    files.open(row(files, Group::Received, "tool.sh"));
    EXPECT_EQ(
        lastQuestion(*bob).text(),
        "tool.sh: PROCEED WITH CAUTION! Executing this file may cause security problems. Proceed anyway?");
    EXPECT_TRUE(opened.empty()) << "nothing runs before the yes";
    lastQuestion(*bob).yes();
    EXPECT_EQ(opened, std::vector<std::string>{(downloads(*bob) / "tool.sh").string()});

    // Sets the frontend's answer to the question about keeping the partial file; it must be in
    // place before remove() stops the reception.
    bob->frontend.keepPartial = false;
    files.remove(row(files, Group::Incomplete, "big.bin"));
    world.advance(1000);
    EXPECT_EQ(bob->window(), nullptr) << "the reception was stopped";
    EXPECT_EQ(bob->frontend.keepQuestions.size(), 1u) << "stopping asked whether to keep the partial file";
    EXPECT_TRUE(partials(downloads(*bob)).empty());
}

} // namespace
} // namespace veskar::files::testing
