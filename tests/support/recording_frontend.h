#pragma once

#include "app/frontend.h"
#include "core/port.h"
#include "core/room.h"
#include "files/progress_window.h"
#include "files/transfer.h"
#include "platform/sound_player.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::testing {

// The one front end of the tests: it draws nothing and writes down everything it was asked to
// show, keeps the dialogs open until their models close them, and answers the questions a test
// scripts (keepPartial). Tests read the lists; the models are driven through the program.
class RecordingFrontend : public app::Frontend {
public:
    struct Line {
        std::string room;
        core::LineKind kind;
        std::string text;
    };

    // --- chat ---
    void showLine(core::Room& room, core::LineKind kind, std::string_view text) override
    {
        if (recordLines) {
            lines.push_back(Line{room.name(), kind, std::string(text)});
        }
    }
    void clearLines(core::Room& room) override { cleared.push_back(room.name()); }
    void messageBox(std::string_view text) override
    {
        if (recordLines) {
            boxes.emplace_back(text);
        }
    }
    void confirmCloseOvixNetwork(core::Network&) override { ++ovixCloseQuestions; }
    void promptText(std::string_view prompt, std::function<void(std::string)> done) override
    {
        textPrompts.emplace_back(prompt);
        pendingPrompt = std::move(done);
    }
    void showRoom(core::Room& room) override { shown.push_back(room.name()); }
    bool isInForeground(const core::Room& room) const override { return inFront.contains(room.name()); }
    void closeRoom(core::Room& room) override { closed.push_back(room.name()); }
    bool otherProgramInForeground() const override { return otherProgramInFront; }
    void userInfoReply(core::Port&, const core::UserId&, int part,
                       const std::vector<std::string>& texts) override
    {
        whois.resize(2);
        whois[static_cast<std::size_t>(part)] = texts;
    }
    void networkRenamed(core::Network&) override { ++networksRenamed; }

    // --- consent dialogs, open right now, oldest first ---
    void queryOpened(permissions::QueryDialog& dialog) override { queries.push_back(&dialog); }
    void queryClosed(permissions::QueryDialog& dialog) override { std::erase(queries, &dialog); }
    void passwordPromptOpened(permissions::PasswordPrompt& prompt) override { prompts.push_back(&prompt); }
    void passwordPromptClosed(permissions::PasswordPrompt& prompt) override { std::erase(prompts, &prompt); }
    void roomRightsOpened(permissions::RoomRightsPicker& picker) override { pickers.push_back(&picker); }
    void roomRightsClosed(permissions::RoomRightsPicker& picker) override { std::erase(pickers, &picker); }

    // --- files ---
    void progressOpened(files::ProgressWindow& window) override
    {
        progress.push_back(&window);
        openedAtOffset.push_back(window.transfer().offset());
    }
    void progressChanged(files::ProgressWindow&) override { ++progressChanges; }
    void progressRaised(files::ProgressWindow& window) override { raisedProgress.push_back(&window); }
    void progressClosed(files::ProgressWindow& window) override
    {
        std::erase(progress, &window);
        ++windowsClosed;
    }
    void askKeepPartialFile(std::string_view text, std::function<void(bool keep)> answer) override
    {
        keepQuestions.emplace_back(text);
        answer(keepPartial);
    }
    void chooseFilesToSend(std::string_view, std::function<void(std::vector<std::string>)> chosen) override
    {
        if (!filesToChoose.empty()) {
            chosen(filesToChoose);
        }
    }
    void remoteFolderOpened(files::RemoteFolderWindow& window) override { folders.push_back(&window); }
    void remoteFolderChanged(files::RemoteFolderWindow&) override {}
    void remoteFolderClosed(files::RemoteFolderWindow& window) override { std::erase(folders, &window); }

    // --- messaging ---
    void questionOpened(messaging::QuestionBox& box) override { questions.push_back(&box); }
    void questionClosed(messaging::QuestionBox& box) override { std::erase(questions, &box); }
    void messagesWindowChanged(messaging::MessagesWindow&, bool toFront) override
    {
        messagesToFront += toFront ? 1 : 0;
    }
    void showMessagesIcon(bool on) override { messagesIcon.push_back(on); }
    void composeOpened(messaging::ComposeWindow& window) override { composers.push_back(&window); }
    void composeChanged(messaging::ComposeWindow&) override {}
    void composeClosed(messaging::ComposeWindow& window) override { std::erase(composers, &window); }
    void openAddressBook(messaging::ComposeWindow&) override { ++addressBooksOpened; }

    // --- relay ---
    void ovixDialogOpened(relay::OvixConnectDialog& dialog) override
    {
        if (std::find(ovixDialogs.begin(), ovixDialogs.end(), &dialog) == ovixDialogs.end()) {
            ovixDialogs.push_back(&dialog);
        }
    }
    void ovixDialogClosed(relay::OvixConnectDialog& dialog) override { std::erase(ovixDialogs, &dialog); }
    void relayConnectionEvent(std::string_view text) override { relayEvents.emplace_back(text); }

    // --- the program's icons ---
    void showProgramIcon(app::ProgramIcon icon) override { programIcons.push_back(icon); }
    void showFilesIcon(app::FilesIcon icon) override { filesIcons.push_back(icon); }
    void beep() override { ++beeps; }

    // Off where a long run (a fuzz target, a benchmark) would otherwise keep every line.
    bool recordLines = true;
    std::vector<Line> lines;
    std::vector<std::string> boxes;
    std::vector<std::string> cleared; // rooms whose chat text was emptied
    std::vector<std::string> textPrompts;
    std::function<void(std::string)> pendingPrompt;
    std::vector<std::string> shown;  // rooms brought forward
    std::vector<std::string> closed; // rooms whose windows closed
    std::set<std::string> inFront;   // names of the rooms whose window is the foreground window
    bool otherProgramInFront = false;
    std::vector<std::vector<std::string>> whois;
    int ovixCloseQuestions = 0;
    int networksRenamed = 0;
    std::vector<permissions::QueryDialog*> queries;
    std::vector<permissions::PasswordPrompt*> prompts;
    std::vector<permissions::RoomRightsPicker*> pickers;
    std::vector<files::ProgressWindow*> progress;
    std::vector<std::uint32_t> openedAtOffset; // each transfer's offset when its window opened
    std::uint64_t progressChanges = 0;
    std::vector<files::ProgressWindow*> raisedProgress;
    std::uint64_t windowsClosed = 0;
    std::vector<std::string> keepQuestions;
    bool keepPartial = true;
    std::vector<std::string> filesToChoose;
    std::vector<files::RemoteFolderWindow*> folders;
    std::vector<messaging::QuestionBox*> questions;
    int messagesToFront = 0;
    std::vector<bool> messagesIcon; // every change of the messages icon
    std::vector<messaging::ComposeWindow*> composers;
    int addressBooksOpened = 0;
    std::vector<relay::OvixConnectDialog*> ovixDialogs;
    std::vector<std::string> relayEvents; // what the relay server said about its connections
    std::vector<app::ProgramIcon> programIcons;
    std::vector<app::FilesIcon> filesIcons;
    int beeps = 0;
};

// Writes down the sound events asked for (the event's own name) and plays nothing.
class RecordingSoundPlayer final : public platform::SoundPlayer {
public:
    bool play(std::initializer_list<std::string_view> names) override
    {
        if (names.size() > 0) {
            sounds.emplace_back(*names.begin());
        }
        return true;
    }
    std::vector<std::string> sounds;
};

} // namespace veskar::testing
