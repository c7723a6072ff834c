#pragma once

#include "app/frontend.h"
#include "core/port.h"
#include "core/presentation_model.h"
#include "core/room.h"
#include "files/progress_model.h"
#include "files/remote_folder_model.h"
#include "files/transfer.h"
#include "messaging/compose_model.h"
#include "messaging/messages_model.h"
#include "messaging/question_model.h"
#include "permissions/password_prompt_model.h"
#include "permissions/query_model.h"
#include "permissions/room_rights_model.h"
#include "platform/sound_player.h"
#include "relay/ovix_connect_model.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>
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
        core::LineTag tag = 0;
    };

    // --- chat ---
    void showLine(core::Room& room, core::LineKind kind, std::string_view text) override
    {
        if (recordLines) {
            lines.push_back(Line{room.name(), kind, std::string(text)});
        }
    }
    void showTaggedLine(core::Room& room, core::LineTag tag, core::LineKind kind,
                        std::string_view text) override
    {
        if (recordLines) {
            lines.push_back(Line{room.name(), kind, std::string(text), tag});
        }
    }
    // As the desktop does: the tagged line goes, the new one comes last.
    void replaceLine(core::Room& room, core::LineTag replaced, core::LineKind kind,
                     std::string_view text) override
    {
        std::erase_if(lines,
                      [&](const Line& line) { return line.tag == replaced && line.room == room.name(); });
        showLine(room, kind, text);
    }
    void clearLines(core::Room& room) override { cleared.push_back(room.name()); }
    void callAttention(const core::Attention& attention) override { attentions.push_back(attention); }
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
    void networkChanged(core::Network&) override { ++networksRenamed; }

    // --- windows on models: the models open right now, oldest first ---
    void open(core::ShownModel shown) override
    {
        std::visit([this](auto* model) { opened(*model); }, shown);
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
    void showMessagesIcon(bool on) override { messagesIcon.push_back(on); }
    void openAddressBook(messaging::ComposeModel&) override { ++addressBooksOpened; }
    void relayConnectionEvent(std::string_view text) override { relayEvents.emplace_back(text); }
    void openServerList(relay::OvixConnectModel&) override { ++serverListsOpened; }

    // --- the program's icons ---
    void showProgramIcon(app::ProgramIcon icon) override { programIcons.push_back(icon); }
    void showFilesIcon(app::FilesIcon icon) override { filesIcons.push_back(icon); }
    void beep() override { ++beeps; }

    // Off where a long run (a fuzz target, a benchmark) would otherwise keep every line.
    bool recordLines = true;
    std::vector<Line> lines;
    std::vector<std::string> boxes;
    std::vector<core::Attention> attentions; // what a desktop would raise notifications for
    std::vector<std::string> cleared;        // rooms whose chat text was emptied
    std::vector<std::string> textPrompts;
    std::function<void(std::string)> pendingPrompt;
    std::vector<std::string> shown;  // rooms brought forward
    std::vector<std::string> closed; // rooms whose windows closed
    std::set<std::string> inFront;   // names of the rooms whose window is the foreground window
    bool otherProgramInFront = false;
    std::vector<std::vector<std::string>> whois;
    int ovixCloseQuestions = 0;
    int networksRenamed = 0;
    std::vector<permissions::QueryModel*> queries;
    std::vector<permissions::PasswordPromptModel*> prompts;
    std::vector<permissions::RoomRightsModel*> pickers;
    std::vector<files::ProgressModel*> progress;
    std::vector<std::uint32_t> openedAtOffset; // each transfer's offset when its window opened
    std::uint64_t progressChanges = 0;
    std::vector<files::ProgressModel*> raisedProgress;
    std::uint64_t windowsClosed = 0;
    std::vector<std::string> keepQuestions;
    bool keepPartial = true;
    std::vector<std::string> filesToChoose;
    std::vector<files::RemoteFolderModel*> folders;
    std::vector<messaging::QuestionModel*> questions;
    int messagesToFront = 0;
    std::vector<bool> messagesIcon; // every change of the messages icon
    std::vector<messaging::ComposeModel*> composers;
    int addressBooksOpened = 0;
    int serverListsOpened = 0;
    std::vector<relay::OvixConnectModel*> ovixDialogs;
    std::vector<std::string> relayEvents; // what the relay server said about its connections
    std::vector<app::ProgramIcon> programIcons;
    std::vector<app::FilesIcon> filesIcons;
    int beeps = 0;

private:
    bool watching(const core::PresentationModel& model) const
    {
        return std::any_of(m_watches.begin(), m_watches.end(),
                           [&](const auto& watch) { return watch->watched() == &model; });
    }
    // Keeps the model on its list while it is open; a model opened again stays once.
    template <class Model>
    bool track(std::vector<Model*>& list, Model& model, std::function<void()> onChanged = {},
               std::function<void()> onClosed = {})
    {
        if (watching(model)) {
            return false;
        }
        std::erase_if(m_watches, [](const auto& watch) { return watch->watched() == nullptr; });
        list.push_back(&model);
        m_watches.push_back(std::make_unique<core::ModelWatch>(
            model, std::move(onChanged), [&list, &model, onClosed = std::move(onClosed)] {
                std::erase(list, &model);
                if (onClosed) {
                    onClosed();
                }
            }));
        return true;
    }
    void opened(permissions::QueryModel& model) { track(queries, model); }
    void opened(permissions::PasswordPromptModel& model) { track(prompts, model); }
    void opened(permissions::RoomRightsModel& model) { track(pickers, model); }
    void opened(files::ProgressModel& model)
    {
        if (!track(
                progress, model, [this] { ++progressChanges; }, [this] { ++windowsClosed; })) {
            raisedProgress.push_back(&model);
            return;
        }
        openedAtOffset.push_back(model.transfer().offset());
    }
    void opened(files::RemoteFolderModel& model) { track(folders, model); }
    void opened(messaging::QuestionModel& model) { track(questions, model); }
    void opened(messaging::MessagesModel& model)
    {
        if (!track(messagesWindows, model)) {
            ++messagesToFront;
        }
    }
    void opened(messaging::ComposeModel& model) { track(composers, model); }
    void opened(relay::OvixConnectModel& model) { track(ovixDialogs, model); }
    // A kind no test reads yet is kept all the same.
    template <class Model> void opened(Model& model)
    {
        core::PresentationModel& kept = model;
        track(otherModels, kept);
    }

    std::vector<messaging::MessagesModel*> messagesWindows;
    std::vector<core::PresentationModel*> otherModels;
    std::vector<std::unique_ptr<core::ModelWatch>> m_watches;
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
