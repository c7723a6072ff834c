#pragma once

#include "app/config_blocks.h"
#include "app/frontend.h"
#include "console/question_broker.h"
#include "console/remote_folder_listing.h"
#include "core/presentation_model.h"
#include "core/serial.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::app {
class Program;
class ProgramHost;
} // namespace veskar::app

namespace veskar::console {

// The terminal front end. Every line shown in any room is printed with the room's description in
// front and a mark for its kind (">" own text, " " others' text and notices, "*" system lines).
// What the graphical front end would ask in a dialog becomes a numbered question ("?3 ..."),
// answered with "#3 <answer>". Lines that start with ":" are the console's own commands; anything
// else is typed into the current room, exactly as into a chat panel's input line.
class ConsoleFrontend final : public app::Frontend {
public:
    using Writer = std::function<void(std::string_view utf8Line)>;
    // The current room's parser: slash commands and chat text, as typed (UTF-8). What it answers
    // is why nothing was sent (text the network cannot carry), for the console to print.
    using RoomInput = std::function<std::optional<std::string>(core::Room& room, std::string_view utf8Text)>;

    explicit ConsoleFrontend(Writer out);
    ~ConsoleFrontend() override;

    void attach(app::Program& app);
    // The program has started with its saved networks: the first LAN port's main room becomes
    // current, the console says what guests may reach, and from now on what the user changes with
    // /nick or by opening and closing ports is kept for the next start, as the setup sheet's
    // saving points keep it.
    void started(app::ProgramHost& host);
    RoomInput roomInput;
    // Set by ":quit".
    std::function<void()> quitRequested;

    // One line the user typed (UTF-8).
    void handleInput(std::string_view utf8Line);

    core::Room* currentRoom() const;
    std::size_t openQuestions() const { return m_questions.waiting().size(); }
    // Every console command with its arguments and help, as :help prints them.
    static std::string helpText();
    // The commands typed into a room ("/join NAME"...), as :help and /help print them.
    static std::string slashHelpText();

    // ---- app::Frontend ----
    void showLine(core::Room& room, core::LineKind kind, std::string_view text) override;
    // A terminal cannot take back a printed line: a tagged line prints as any, and its
    // replacement after it.
    void showTaggedLine(core::Room& room, core::LineTag, core::LineKind kind, std::string_view text) override
    {
        showLine(room, kind, text);
    }
    void replaceLine(core::Room& room, core::LineTag, core::LineKind kind, std::string_view text) override
    {
        showLine(room, kind, text);
    }
    // What calls for attention was printed with its line already.
    void callAttention(const core::Attention&) override {}
    // A terminal keeps what it printed: nothing to empty.
    void clearLines(core::Room&) override {}
    void messageBox(std::string_view text) override;
    void showRoom(core::Room& room) override;
    void promptText(std::string_view prompt, std::function<void(std::string)> done) override;
    bool isInForeground(const core::Room& room) const override;
    void confirmCloseOvixNetwork(core::Network& network) override;
    void userInfoReply(core::Port& port, const core::UserId& user, int part,
                       const std::vector<std::string>& texts) override;
    // Each model becomes a numbered question, a transfer line, a listing or a draft.
    void open(core::ShownModel model) override;
    void askKeepPartialFile(std::string_view text, std::function<void(bool keep)> answer) override;
    void showProgramIcon(app::ProgramIcon icon) override;
    void showFilesIcon(app::FilesIcon icon) override;
    void roomRemoved(core::Room& room) override;
    void portRemoved(core::Port& port) override;
    void showMessagesIcon(bool shown) override;
    void openAddressBook(messaging::ComposeModel& window) override;
    void closeRoom(core::Room& room) override;
    bool otherProgramInForeground() const override { return false; }
    void networkAdded(core::Network& network) override;
    void networkChanged(core::Network& network) override;
    void chooseFilesToSend(std::string_view title,
                           std::function<void(std::vector<std::string>)> chosen) override;
    void relayConnectionEvent(std::string_view text) override;
    void openServerList(relay::OvixConnectModel& dialog) override;
    void beep() override;

private:
    using Answer = QuestionBroker::Answer;
    // One console command: its name (typed after ":"), what it takes, what it does, and the
    // member that runs it with the rest of the line.
    struct Command {
        std::string_view name;
        std::string_view arguments;
        std::string_view help;
        void (ConsoleFrontend::*run)(std::string_view rest);
    };
    static const std::vector<Command>& commandTable();

    // Asks a numbered question; with a model given, the question stands for it: it is withdrawn
    // when the model closes, and asked anew when the model is opened again.
    int ask(core::PresentationModel* model, std::string text, std::map<std::string, Answer> answers,
            std::string staysOpenOn = {});
    // Watches an opened model for as long as it is open; the watch goes with it.
    void watch(core::PresentationModel& model, std::function<void()> onChanged,
               std::function<void()> onClosed);
    bool watching(const core::PresentationModel& model) const;
    // What the console does with each kind of model it is asked to show: one definition per kind
    // in the .cpp; a kind without one does not link.
    template <class Model> void opened(Model& model);
    void printNewMessages(const messaging::MessagesModel& window);
    void progressChanged(files::ProgressModel& window, int number);
    void consoleCommand(std::string_view input);
    // After each line the user typed: saves the nick when it changed (the open ports are kept by
    // the program host as they open and close).
    void keepChanges();
    // Room input the console answers itself: "/help", and a line too long for one chat line.
    bool roomLineHandled(core::Room& room, std::string_view utf8Line);
    void cmdSettings(std::string_view rest);
    void cmdTransfers(std::string_view rest);
    void cmdStop(std::string_view rest);
    std::string transferLine(int number, const files::ProgressModel& window) const;
    void cmdSet(std::string_view rest);
    void cmdEncoding(std::string_view rest);
    void print(std::string_view utf8) const { m_out(utf8); }
    // Text for the terminal: what the program hands over (UTF-8), or a network's own wire text
    // (a name of its users, rooms and ports) read through its encoding.
    std::string utf8(std::string_view text) const;
    std::string utf8(const core::Network& network, std::string_view wire) const;
    // Whether the network (Windows-1252 without one) carries what the user typed; when not, says
    // which characters it lacks.
    bool carries(const core::Network* network, std::string_view typed) const;
    // The wire text for what the user typed, or nothing after saying what the network lacks.
    std::optional<std::string> wireText(const core::Network* network, std::string_view typed) const;
    std::string describe(const core::Room& room) const;
    void listRooms();
    void listUsers();
    // A message number as typed (from 1), or nothing when it names no message.
    std::optional<std::size_t> messageNumber(std::string_view text) const;
    messaging::ComposeModel* needDraft();
    void cmdHelp(std::string_view rest);
    void cmdQuit(std::string_view rest);
    void cmdOpen(std::string_view rest);
    void cmdClose(std::string_view rest);
    void cmdNetworks(std::string_view rest);
    void cmdRooms(std::string_view rest);
    void cmdRoom(std::string_view rest);
    void cmdUsers(std::string_view rest);
    void cmdAbout(std::string_view rest);
    void cmdQuestions(std::string_view rest);
    void cmdFolders(std::string_view rest) { m_folders.list(rest); }
    void cmdFolder(std::string_view rest) { m_folders.show(rest); }
    void cmdCd(std::string_view rest) { m_folders.enter(rest); }
    void cmdFetch(std::string_view rest) { m_folders.fetch(rest); }
    void cmdRun(std::string_view rest) { m_folders.run(rest); }
    void cmdCloseFolder(std::string_view rest) { m_folders.close(rest); }
    void cmdMessages(std::string_view rest);
    void cmdRead(std::string_view rest);
    void cmdReply(std::string_view rest);
    void cmdDelete(std::string_view rest);
    void cmdCompose(std::string_view rest);
    void cmdTo(std::string_view rest);
    void cmdSubject(std::string_view rest);
    void cmdText(std::string_view rest);
    void cmdDelayed(std::string_view rest);
    void cmdReceipt(std::string_view rest);
    void cmdDraft(std::string_view rest);
    void cmdSend(std::string_view rest);
    void cmdDiscard(std::string_view rest);
    void listMessages();
    void printMessage(std::size_t index);
    void printDraft(const messaging::ComposeModel& window);
    messaging::ComposeModel* draft() const { return m_drafts.empty() ? nullptr : m_drafts.back(); }

    Writer m_out;
    app::Program* m_app = nullptr;
    app::ProgramHost* m_host = nullptr;
    std::string m_savedNick;
    core::Serial m_currentNetwork = 0;
    core::Serial m_currentPort = 0;
    core::Serial m_currentRoom = 0;
    QuestionBroker m_questions;
    RemoteFolderListing m_folders;
    // The models open now, each with its watch (a question, a transfer, a draft, the messages).
    std::vector<std::unique_ptr<core::ModelWatch>> m_watches;
    // The question the Ovix question of each network stands for.
    std::map<core::Serial, QuestionBroker::QuestionId> m_networkQuestions;
    // The name each network was last shown under.
    std::map<core::Serial, std::string> m_networkNames;
    // Open transfers by their number, with the last tenth of the way printed.
    struct TransferShown {
        files::ProgressModel* model = nullptr;
        std::uint32_t percent = 0;
    };
    std::map<int, TransferShown> m_transfers;
    int m_nextTransfer = 1;
    std::size_t m_messagesShown = 0;                // messages already announced
    std::vector<messaging::ComposeModel*> m_drafts; // open compose windows, the newest current
};

} // namespace veskar::console
