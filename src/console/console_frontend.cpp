/*
 * Shows chat, questions, transfers, messages and drafts as printed lines on a terminal, and turns
 * typed lines into answers, console commands or room input. handleInput picks the route by a
 * line's first character; consoleCommand finds the handler in commandTable. Models that would be
 * windows elsewhere arrive through open, whose overloads of opened either ask a question through
 * m_questions or print and watch the model. The current room is kept as three serials that
 * showRoom, roomRemoved, closeRoom and portRemoved move. Peer text passes through utf8 before
 * print, and attach must come before input.
 */
#include "console/console_frontend.h"

#include "app/program.h"
#include "commands/user_lookup.h"
#include "console/console_text.h"
#include "core/wire_text.h"
#include "files/progress_model.h"
#include "files/remote_folder_model.h"
#include "messaging/compose_model.h"
#include "messaging/messages_model.h"
#include "messaging/messaging.h"
#include "messaging/question_model.h"
#include "permissions/password_prompt_model.h"
#include "permissions/query_model.h"
#include "permissions/request_sender.h"
#include "permissions/room_rights_model.h"
#include "platform/text_encoding.h"
#include "platform/visible_text.h"
#include "relay/ovix_connect_model.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>

namespace veskar::console {

namespace {

} // namespace

// m_questions and m_folders are given m_out, not out, which has been moved from by then. Members
// are initialised in the order of their declaration, so m_out has to be declared before both. The
// lambda holds this, so the frontend must stay at one address.
ConsoleFrontend::ConsoleFrontend(Writer out)
    : m_out(std::move(out)), m_questions(m_out),
      m_folders(m_out, [this](std::string_view wire) { return utf8(wire); })
{
}

// runConsole calls this before it watches standard input, and commands such as cmdNetworks rely on
// that order: they use m_app without a test. What can run earlier, such as currentRoom or carries'
// callers, tests for null.
void ConsoleFrontend::attach(app::Program& app)
{
    m_app = &app;
    m_folders.attach(app.files());
}

ConsoleFrontend::~ConsoleFrontend() = default;

// For texts that come without their network, such as message boxes, prompts and chat lines.
std::string ConsoleFrontend::utf8(std::string_view text) const
{
    // A terminal acts on control characters: whatever a peer sent is printed as visible signs, on
    // the one line it belongs to. What the program hands over is UTF-8; should a wire text slip
    // through, the reading rule still tells it from UTF-8.
    return platform::visibleLine(platform::TextEncoding::windows1252().toUtf8(text));
}

// For text still in the network's own encoding, such as room and user names. Through the
// one-argument overload, a name in WINDOWS-1251 would be read as Windows-1252 and come out in the
// wrong letters.
std::string ConsoleFrontend::utf8(const core::Network& network, std::string_view wire) const
{
    return platform::visibleLine(network.encoding().toUtf8(wire));
}

// Tells whether the typed UTF-8 can be written in the network's encoding, and prints the refusal
// itself when it cannot. A caller that gets false only has to drop the input or ask again. Without
// a network the measure is Windows-1252, the same fallback wireText converts with.
bool ConsoleFrontend::carries(const core::Network* network, std::string_view typed) const
{
    const platform::TextEncoding& encoding =
        network ? network->encoding() : platform::TextEncoding::windows1252();
    const std::vector<std::string> missing = encoding.missingCharacters(typed);
    if (missing.empty()) {
        return true;
    }
    print(core::uncarriedText(encoding, missing) +
          ". Nothing was taken. To take it, set the network's text " +
          "encoding to UTF-8 (:encoding UTF-8).");
    return false;
}

// An empty optional means refused, with the reason already printed; it does not mean that nothing
// was typed. Empty input gives an empty string, which cmdCompose takes as a draft without an
// addressee.
std::optional<std::string> ConsoleFrontend::wireText(const core::Network* network,
                                                     std::string_view typed) const
{
    if (!carries(network, typed)) {
        return std::nullopt;
    }
    return (network ? network->encoding() : platform::TextEncoding::windows1252()).fromUtf8(typed);
}

std::string ConsoleFrontend::describe(const core::Room& room) const
{
    return utf8(room.port().network(), core::roomDescription(room));
}

// Looks the room up anew at each call, so no pointer is kept that could outlive its room. Callers
// must expect null: before attach, and after the last port has gone and portRemoved has set the
// serials to 0.
core::Room* ConsoleFrontend::currentRoom() const
{
    return m_app ? m_app->findRoom(m_currentNetwork, m_currentPort, m_currentRoom) : nullptr;
}

// ---- output ----

void ConsoleFrontend::showLine(core::Room& room, core::LineKind kind, std::string_view text)
{
    const char* mark = kind == core::LineKind::Own ? ">" : kind == core::LineKind::System ? "*" : " ";
    // The chat view's colour marks ("|K" and a colour digit) mean nothing on a terminal.
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The size test makes sure a colour character follows, so a "|K" at the very end of the
        // text is printed as it stands. In "> |KE hi" the mark is found at 2, i moves to the E at
        // 4, and since plain already ends in a space the one at 5 is skipped too, giving "> hi".
        if (text.compare(i, 2, "|K") == 0 && i + 2 < text.size()) {
            i += 2; // the mark and its colour character
            if (i + 1 < text.size() && text[i + 1] == ' ' && (plain.empty() || plain.back() == ' ')) {
                ++i; // "|KE " after "> ": one space is enough
            }
            continue;
        }
        plain += text[i];
    }
    // The marks are taken out before the conversion, so utf8 sees the text as the user will read
    // it. The room is named on each line because lines of several rooms share the one terminal.
    print("[" + describe(room) + "] " + mark + " " + utf8(plain));
}

void ConsoleFrontend::messageBox(std::string_view text)
{
    print("[Veskar alert] " + utf8(text));
}

// The three serials belong together: currentRoom looks them up as one path, so changing one
// without the others would name no room or a wrong one.
void ConsoleFrontend::showRoom(core::Room& room)
{
    m_currentNetwork = room.port().network().serial();
    m_currentPort = room.port().serial();
    m_currentRoom = room.serial();
}

bool ConsoleFrontend::isInForeground(const core::Room& room) const
{
    // The terminal shows every room's lines as they come, so no room needs a pop-up on top.
    (void)room;
    return true;
}

void ConsoleFrontend::roomRemoved(core::Room& room)
{
    // Only the room serial changes, since the main room lies on the same port and network. Typed
    // lines then go to the main room instead of being refused.
    if (room.serial() == m_currentRoom) {
        m_currentRoom = room.port().mainRoom().serial();
    }
}

void ConsoleFrontend::portRemoved(core::Port& port)
{
    if (port.serial() == m_currentPort) {
        // Set to 0 first, so that with no other port left currentRoom finds nothing and
        // handleInput asks for a port to be opened.
        m_currentNetwork = m_currentPort = m_currentRoom = 0;
        // The most recently opened port that is still there becomes current.
        if (m_app) {
            for (const auto& network : m_app->networks().all()) {
                for (const auto& other : network->ports()) {
                    // The port being removed can still be in its network's list at this point and
                    // must not be chosen again. The loops have no break, so each further port
                    // overwrites the choice and the last one in list order stays.
                    if (other.get() != &port) {
                        m_currentNetwork = network->serial();
                        m_currentPort = other->serial();
                        m_currentRoom = other->mainRoom().serial();
                    }
                }
            }
        }
    }
}

// A reply comes in parts: part 0 fills the seven labels of the first row, part 1 the two of the
// second. The texts are matched to labels by position; a short reply prints just what it holds,
// and texts beyond the last label are dropped.
void ConsoleFrontend::userInfoReply(core::Port&, const core::UserId& user, int part,
                                    const std::vector<std::string>& texts)
{
    static const char* const labels[2][7] = {
        {"Nick", "Computer", "Real name", "Company", "E-mail", "Web page", "Phone"},
        {"Contact address", "Notes"},
    };
    print("[Veskar userinfo] " + user.toString());
    const std::size_t count = part == 0 ? 7 : 2;
    for (std::size_t i = 0; i < texts.size() && i < count; ++i) {
        print(std::string("  ") + labels[part][i] + ": " + utf8(texts[i]));
    }
}

// ---- transfers and remote folders ----

// The kinds of model the console shows.
template <> void ConsoleFrontend::opened(permissions::QueryModel& dialog);
template <> void ConsoleFrontend::opened(permissions::PasswordPromptModel& prompt);
template <> void ConsoleFrontend::opened(permissions::RoomRightsModel& picker);
template <> void ConsoleFrontend::opened(files::ProgressModel& window);
template <> void ConsoleFrontend::opened(files::RemoteFolderModel& window);
template <> void ConsoleFrontend::opened(messaging::QuestionModel& box);
template <> void ConsoleFrontend::opened(messaging::MessagesModel& window);
template <> void ConsoleFrontend::opened(messaging::ComposeModel& window);
template <> void ConsoleFrontend::opened(relay::OvixConnectModel& dialog);

void ConsoleFrontend::open(core::ShownModel model)
{
    // The static type of the pointer in the variant selects the specialisation. The declarations
    // above have to stay ahead of this line, because an explicit specialisation must be declared
    // before the first use that would instantiate the general template. A new kind of model needs
    // its declaration there too.
    std::visit([this](auto* shown) { opened(*shown); }, model);
}

// Adds a watch and, on the way, sweeps out those whose model has gone. Nothing is erased when a
// model closes; its entry stays with watched() null until the next call, so the loops over
// m_watches must accept such entries.
void ConsoleFrontend::watch(core::PresentationModel& model, std::function<void()> onChanged,
                            std::function<void()> onClosed)
{
    std::erase_if(m_watches, [](const auto& watch) { return watch->watched() == nullptr; });
    m_watches.push_back(std::make_unique<core::ModelWatch>(model, std::move(onChanged), std::move(onClosed)));
}

// Keeps a model that is brought forward again from getting a second watch, which would run its
// callbacks twice.
bool ConsoleFrontend::watching(const core::PresentationModel& model) const
{
    return std::any_of(m_watches.begin(), m_watches.end(),
                       [&](const auto& watch) { return watch->watched() == &model; });
}

template <> void ConsoleFrontend::opened(files::RemoteFolderModel& window)
{
    m_folders.opened(window);
}

// The number is what the user types after :stop, so it has to stay with its window. The window is
// recognised by address; a new one takes the next value of m_nextTransfer, and that counter is not
// wound back when a transfer ends, so an old number does not come to mean another transfer.
template <> void ConsoleFrontend::opened(files::ProgressModel& window)
{
    // A transfer is no question: it is listed by :transfers and stopped with :stop N. A window
    // brought forward again keeps its number.
    const auto known = std::find_if(m_transfers.begin(), m_transfers.end(),
                                    [&](const auto& entry) { return entry.second.model == &window; });
    const int number = known != m_transfers.end() ? known->first : m_nextTransfer++;
    m_transfers[number] = TransferShown{&window, 0};
    if (!watching(window)) {
        watch(
            window, [this, &window, number] { progressChanged(window, number); },
            [this, number] { m_transfers.erase(number); });
    }
    print(transferLine(number, window) + "  (:stop " + std::to_string(number) + " stops it)");
}

void ConsoleFrontend::progressChanged(files::ProgressModel& window, int number)
{
    // A line every tenth of the way, not one per packet.
    const std::uint32_t percent = window.percent();
    std::uint32_t& shown = m_transfers[number].percent;
    // Integer division compares the tenths. With 30 shown, 37 gives 3 against 3 and stays silent,
    // while 40 gives 4 and is printed. The start below 10 is silent too, as shown begins at 0. 100
    // is let through whatever was shown last, so the end is reported.
    if (percent / 10 == shown / 10 && percent != 100) {
        return;
    }
    shown = percent;
    print("(transfer) " + utf8(window.fileText()) + ": " + window.progressText() +
          "  Rate: " + window.rateText() + "  Time left: " + window.timeLeftText());
}

// No model stands behind this question, so nothing withdraws it and it waits until it is answered.
// The callback is copied into both answers, since either may be the one that runs.
void ConsoleFrontend::askKeepPartialFile(std::string_view text, std::function<void(bool keep)> answer)
{
    ask(nullptr, utf8(text),
        {{"yes", [answer](std::string_view) { answer(true); }},
         {"no", [answer](std::string_view) { answer(false); }}});
}

void ConsoleFrontend::showProgramIcon(app::ProgramIcon icon)
{
    print(std::string("(icon) ") + std::string(app::programIconTip(icon)));
}

void ConsoleFrontend::showFilesIcon(app::FilesIcon icon)
{
    switch (icon) {
    case app::FilesIcon::None:
        print("(files) no received files");
        break;
    case app::FilesIcon::PartialOnly:
        print("(files) incomplete files wait in the downloads folder");
        break;
    case app::FilesIcon::Received:
        print("(files) received files wait in the downloads folder");
        break;
    }
}

// ---- questions ----

int ConsoleFrontend::ask(core::PresentationModel* model, std::string text,
                         std::map<std::string, Answer> answers, std::string staysOpenOn)
{
    // A model opened again (brought forward) stands for one question, not two.
    if (model) {
        for (auto& watch : m_watches) {
            if (watch->watched() == model) {
                // Runs the old watch's closing callback by hand, though the model is still open,
                // and then detaches it so that it cannot fire again when the model really closes.
                // The callback only withdraws a question and leaves m_watches alone, so the loop
                // may go on.
                watch->modelClosed(); // withdraws the question it asked
                watch->unwatch();
            }
        }
    }
    const QuestionBroker::QuestionId id =
        m_questions.ask(std::move(text), std::move(answers), std::move(staysOpenOn));
    if (model) {
        // Ties the question to its model: if the model closes by another way than an answer, the
        // question goes with it. The answers of the opened functions hold references to their
        // models and depend on this.
        watch(*model, {}, [this, id] { m_questions.withdraw(id); });
    }
    return id;
}

template <> void ConsoleFrontend::opened(permissions::QueryModel& dialog)
{
    // "info" is passed as the word that keeps the question open, so the user can look at who is
    // asking and still allow or deny under the same number.
    ask(&dialog, utf8(dialog.text()),
        {{"allow", [&dialog](std::string_view) { dialog.allow(); }},
         {"deny", [&dialog](std::string_view) { dialog.deny(); }},
         {"info", [&dialog](std::string_view) { dialog.getUserInfo(); }}},
        "info");
}

template <> void ConsoleFrontend::opened(permissions::PasswordPromptModel& prompt)
{
    ask(&prompt, utf8(prompt.text()),
        {{"password",
          [this, &prompt](std::string_view typed) {
              // Two passwords of characters the network lacks would both travel as "??".
              if (!carries(m_app ? m_app->networks().find(prompt.context().network) : nullptr, typed)) {
                  // The refused answer has used up the question, while the prompt itself is still
                  // open. Asking again gives it a new number to answer.
                  opened(prompt);
                  return;
              }
              prompt.setPassword(typed);
              prompt.ok();
          }},
         {"cancel", [&prompt](std::string_view) { prompt.cancel(); }}});
}

void ConsoleFrontend::confirmCloseOvixNetwork(core::Network& network)
{
    // The serial is captured instead of the reference, because the answer may come long after the
    // network has gone. The yes answer looks the network up again and does nothing if it, or its
    // Ovix port, is no longer there.
    const core::Serial serial = network.serial();
    if (auto asked = m_networkQuestions.find(serial); asked != m_networkQuestions.end()) {
        // One question per network: a second request to close replaces the first, so two answers
        // cannot both try to close it.
        m_questions.withdraw(asked->second);
    }
    m_networkQuestions[serial] =
        ask(nullptr, "Closing this Ovix port will close entire network. Proceed anyway?",
            {{"yes",
              [this, serial](std::string_view) {
                  core::Network* still = m_app ? m_app->networks().find(serial) : nullptr;
                  if (still) {
                      if (core::Port* ovix = still->findPort(core::ovixPortNumber)) {
                          // Passes true where cmdClose passes false, since the user has just
                          // confirmed the closing.
                          m_app->presence().closePort(*ovix, true);
                      }
                  }
              }},
             {"no", [](std::string_view) {}}});
}

void ConsoleFrontend::promptText(std::string_view prompt, std::function<void(std::string)> done)
{
    // Whoever asked takes the text as typed and tells the user when its network cannot carry it.
    ask(nullptr, utf8(prompt),
        {{"text", [done](std::string_view typed) { done(std::string(typed)); }},
         {"cancel", [](std::string_view) {}}});
}

// ---- input ----

void ConsoleFrontend::handleInput(std::string_view line)
{
    line = trim(line);
    if (line.empty()) {
        return;
    }
    if (line.front() == '#') {
        m_questions.answer(line);
    } else if (line.front() == ':') {
        consoleCommand(line.substr(1));
    } else if (core::Room* room = currentRoom()) {
        // The console's own room commands get the line first; only what they leave goes on to
        // roomInput, which runConsole connects to the program's command handling. A returned text
        // is a refusal to print; an empty optional means there is nothing to say.
        if (!roomLineHandled(*room, line) && roomInput) {
            if (const auto refusal = roomInput(*room, line)) {
                print(*refusal);
            }
        }
    } else {
        print("No room is current: open a port first (:open N).");
    }
    // Reached after whichever route the line took, so a handler need not call it. Blank lines
    // return earlier and change nothing.
    keepChanges();
}

// The console's own commands: the one table both :help and the dispatcher read.
const std::vector<ConsoleFrontend::Command>& ConsoleFrontend::commandTable()
{
    // Names have to be in lower case, since consoleCommand lowers the typed word before it
    // compares, and the first match wins. The arguments text is for :help alone: each handler gets
    // the rest of the line unparsed and checks it itself.
    static const std::vector<Command> table = {
        {"help", "", "this text", &ConsoleFrontend::cmdHelp},
        {"open", "N", "open LAN port N (0-99) and make its main room current", &ConsoleFrontend::cmdOpen},
        {"close", "", "close the current room's port", &ConsoleFrontend::cmdClose},
        {"networks", "", "list the open networks and their ports", &ConsoleFrontend::cmdNetworks},
        {"rooms", "", "list the rooms of the current port (numbered)", &ConsoleFrontend::cmdRooms},
        {"room", "N", "make room N of that list current (0: the main room)", &ConsoleFrontend::cmdRoom},
        {"users", "", "list the users of the current port", &ConsoleFrontend::cmdUsers},
        {"questions", "", "list the questions waiting for an answer", &ConsoleFrontend::cmdQuestions},
        {"transfers", "", "list the file transfers under way (numbered)", &ConsoleFrontend::cmdTransfers},
        {"stop", "N", "stop transfer N of that list", &ConsoleFrontend::cmdStop},
        {"about", "", "the program's version", &ConsoleFrontend::cmdAbout},
        {"settings", "", "list every setting with its value (passwords as set or unset)",
         &ConsoleFrontend::cmdSettings},
        {"set", "NAME VALUE", "change a setting and save it (:set NAME alone empties a text)",
         &ConsoleFrontend::cmdSet},
        {"encoding", "[NAME]",
         "the current network's text encoding; NAME (UTF-8, WINDOWS-1251...) sets and saves it",
         &ConsoleFrontend::cmdEncoding},
        {"folders", "", "list the open remote folders (* marks the current one)",
         &ConsoleFrontend::cmdFolders},
        {"folder", "[N]", "show the current remote folder, or folder N of that list",
         &ConsoleFrontend::cmdFolder},
        {"cd", "N|..", "open folder row N of the remote folder, or go up", &ConsoleFrontend::cmdCd},
        {"fetch", "N", "fetch file row N of the remote folder", &ConsoleFrontend::cmdFetch},
        {"run", "N", "ask the owner's machine to run file row N", &ConsoleFrontend::cmdRun},
        {"closefolder", "", "close the current remote folder", &ConsoleFrontend::cmdCloseFolder},
        {"messages", "", "list the received messages (* marks the selected one)",
         &ConsoleFrontend::cmdMessages},
        {"read", "N", "show message N", &ConsoleFrontend::cmdRead},
        {"reply", "[N]", "answer message N (else the selected one) in a new draft",
         &ConsoleFrontend::cmdReply},
        {"delete", "N|all", "delete message N, or every message", &ConsoleFrontend::cmdDelete},
        {"compose", "[NICK]", "a new draft on the current port, to NICK when given",
         &ConsoleFrontend::cmdCompose},
        {"to", "NICK [COMPUTER]", "address the draft: a present user directly, else through the server",
         &ConsoleFrontend::cmdTo},
        {"subject", "TEXT", "the draft's subject", &ConsoleFrontend::cmdSubject},
        {"text", "TEXT", "add a line to the draft's text", &ConsoleFrontend::cmdText},
        {"delayed", "", "switch the draft between instant and delayed message", &ConsoleFrontend::cmdDelayed},
        {"receipt", "on|off", "ask for a delivery receipt", &ConsoleFrontend::cmdReceipt},
        {"draft", "", "show the current draft", &ConsoleFrontend::cmdDraft},
        {"send", "", "send the draft", &ConsoleFrontend::cmdSend},
        {"discard", "", "throw the draft away", &ConsoleFrontend::cmdDiscard},
        {"quit", "", "leave every port and end the program", &ConsoleFrontend::cmdQuit},
        {"exit", "", "the same as :quit", &ConsoleFrontend::cmdQuit},
    };
    return table;
}

std::string ConsoleFrontend::helpText()
{
    constexpr std::size_t usageColumns = 20;
    std::string text = "Console commands:\n";
    for (const Command& command : commandTable()) {
        std::string usage = ":" + std::string(command.name);
        if (!command.arguments.empty()) {
            usage += " " + std::string(command.arguments);
        }
        // Pads the usage to 20 columns but keeps at least one space before the help text. ":open
        // N" with 7 characters grows to 20; ":to NICK [COMPUTER]" with 19 also becomes 20, which
        // leaves just the one space. Longer usages push their help text to the right instead of
        // being cut.
        usage.resize(std::max(usage.size() + 1, usageColumns), ' ');
        text += "  " + usage + std::string(command.help) + "\n";
    }
    text += "Messages: /msg NICK TEXT and /alert NICK [TEXT] work in any room.\n"
            "Remote folders: /dir NICK [FOLDER] lists another user's folder for guests.\n"
            "Answering a question ?N: #N followed by one of the answers it offers, e.g. #3 allow.\n"
            "Everything else is typed into the current room: chat text, or a /command.\n";
    text += slashHelpText();
    return text;
}

// The word is lowered for the search only; the complaint repeats it as typed.
void ConsoleFrontend::consoleCommand(std::string_view input)
{
    auto [word, rest] = splitWord(input);
    const std::string name = lower(word);
    for (const Command& command : commandTable()) {
        if (command.name == name) {
            (this->*command.run)(rest);
            return;
        }
    }
    print("Unknown console command :" + std::string(word) + " (:help lists them).");
}

void ConsoleFrontend::cmdHelp(std::string_view)
{
    print(helpText());
}

// In runConsole quitRequested only posts the shutdown to the loop, so this returns first and
// handleInput can still finish its keepChanges. A direct shutdown from here would run in the
// middle of the command.
void ConsoleFrontend::cmdQuit(std::string_view)
{
    if (quitRequested) {
        quitRequested();
    }
}

void ConsoleFrontend::cmdOpen(std::string_view rest)
{
    int number = -1;
    // from_chars reads the leading digits and ignores what follows, so "5x" opens port 5. A
    // missing, unreadable or overflowing number becomes -1 and still goes to openPort, which
    // judges the number and reports a bad one.
    if (rest.empty() || std::from_chars(rest.data(), rest.data() + rest.size(), number).ec != std::errc{}) {
        number = -1;
    }
    core::Network* lan = m_app ? m_app->lan() : nullptr;
    if (!lan) {
        print("The LAN is not open.");
        return;
    }
    const core::OpenPortResult result = m_app->presence().openPort(*lan, number);
    if (result == core::OpenPortResult::InvalidNumber) {
        return; // the message box has said why
    }
    // This method does not choose the room itself; it names whichever one is current after
    // openPort has returned.
    if (core::Room* room = currentRoom()) {
        print((result == core::OpenPortResult::AlreadyOpen ? "Already open; current room: "
                                                           : "Current room: ") +
              describe(*room));
    }
}

void ConsoleFrontend::cmdClose(std::string_view)
{
    core::Room* room = currentRoom();
    if (!room) {
        print("No room is current.");
        return;
    }
    // Taken before the call, because room and its port may no longer exist once closePort has
    // succeeded. For the same reason the current room is looked up afresh afterwards, and it may
    // be null.
    const std::string description = describe(room->port().mainRoom());
    // A port that is not closed now has said why (its own notice, or a question).
    if (m_app->presence().closePort(room->port(), false)) {
        core::Room* now = currentRoom();
        print("Closed " + description + "." + (now ? " Current room: " + describe(*now) : std::string()));
    }
}

void ConsoleFrontend::cmdNetworks(std::string_view)
{
    for (const auto& network : m_app->networks().all()) {
        std::string ports;
        for (const auto& port : network->ports()) {
            // A port without a link counts as inactive, just like one whose link is down.
            ports += " " + std::to_string(port->number()) +
                     (port->link() && port->link()->active() ? "" : "(inactive)");
        }
        print(utf8(*network, network->name) + ":" + ports);
    }
}

void ConsoleFrontend::cmdRooms(std::string_view)
{
    listRooms();
}

void ConsoleFrontend::cmdRoom(std::string_view rest)
{
    core::Room* room = currentRoom();
    // from_chars leaves the value alone when it fails, so -1 stands for missing or unreadable
    // input and is refused below.
    int index = -1;
    std::from_chars(rest.data(), rest.data() + rest.size(), index);
    // The highest number allowed equals the count of rooms, not one less, because 0 is the main
    // room and the list starts at 1. With three rooms, 3 is valid and picks rooms()[2].
    if (!room || index < 0 || static_cast<std::size_t>(index) > room->port().rooms().size()) {
        print("No such room; :rooms lists them.");
        return;
    }
    core::Room& chosen =
        index == 0 ? room->port().mainRoom() : *room->port().rooms()[static_cast<std::size_t>(index - 1)];
    showRoom(chosen);
    print("Current room: " + describe(chosen));
}

void ConsoleFrontend::cmdUsers(std::string_view)
{
    listUsers();
}

void ConsoleFrontend::cmdAbout(std::string_view)
{
    print("About Veskar: Veskar version 3.0 Ovix");
    print("We appreciate your suggestion !!");
}

void ConsoleFrontend::cmdQuestions(std::string_view)
{
    if (m_questions.waiting().empty()) {
        print("No question is waiting.");
    }
    for (const auto& q : m_questions.waiting()) {
        // The number printed is the broker's id, the same one the user types after '#'. It is not
        // a position in this list.
        print("?" + std::to_string(q.id) + " " + q.text);
    }
}

void ConsoleFrontend::listRooms()
{
    core::Room* room = currentRoom();
    if (!room) {
        print("No room is current.");
        return;
    }
    core::Port& port = room->port();
    print("0 " + describe(port.mainRoom()) + " (" + std::to_string(port.mainRoom().members().size()) +
          " users)");
    // These numbers are positions, and cmdRoom counts the same way. They hold only until a room
    // comes or goes, so both must keep to the order of port.rooms().
    int index = 1;
    for (const auto& other : port.rooms()) {
        print(std::to_string(index++) + " " + describe(*other) + (other->joined ? " (joined, " : " (") +
              std::to_string(other->members().size()) + " members)");
    }
}

void ConsoleFrontend::listUsers()
{
    core::Room* room = currentRoom();
    if (!room) {
        print("No room is current.");
        return;
    }
    if (room->port().users().empty()) {
        print("No users on " + describe(room->port().mainRoom()) + " yet.");
    }
    for (const auto& user : room->port().users()) {
        print(user->id.toString() + " " + utf8(room->port().network(), user->displayName) +
              (user->away ? " (away)" : "") + (user.get() == room->port().me ? " (you)" : ""));
    }
}

} // namespace veskar::console

namespace veskar::console {

// ---- messages ----

template <> void ConsoleFrontend::opened(messaging::QuestionModel& box)
{
    ask(&box, utf8(box.text()),
        {{"yes", [&box](std::string_view) { box.yes(); }}, {"no", [&box](std::string_view) { box.no(); }}});
}

// Opening prints what has not been shown yet, and the watch does the same at each later change.
// The watch is set once per window; the print runs at each opening.
template <> void ConsoleFrontend::opened(messaging::MessagesModel& window)
{
    if (!watching(window)) {
        watch(window, [this, &window] { printNewMessages(window); }, {});
    }
    printNewMessages(window);
}

// m_messagesShown counts the messages already announced, on the understanding that new ones join
// at the end. After deletions the count is first lowered to the size: with 5 announced and 3 left
// it becomes 3, nothing is printed, and the next arrival is announced as number 4. Without that
// step it would pass unannounced.
void ConsoleFrontend::printNewMessages(const messaging::MessagesModel& window)
{
    const auto& messages = window.messages();
    m_messagesShown = std::min(m_messagesShown, messages.size());
    for (std::size_t i = m_messagesShown; i < messages.size(); ++i) {
        print("(message) " + std::to_string(i + 1) + " from " + utf8(messages[i].senderNick) + " on " +
              utf8(messages[i].portDescription) + ": " + utf8(messages[i].subject) + "  (:read " +
              std::to_string(i + 1) + ")");
    }
    m_messagesShown = messages.size();
}

void ConsoleFrontend::showMessagesIcon(bool shown)
{
    print(shown ? "(icon) Veskar messages" : "(icon) no messages");
}

template <> void ConsoleFrontend::opened(messaging::ComposeModel& window)
{
    if (!watching(window)) {
        // m_drafts holds plain pointers, so the closing callback below has to take the window out
        // again before it goes.
        m_drafts.push_back(&window);
        // The draft is printed when it is shown (:draft); every keystroke of a window has no echo here.
        watch(window, {}, [this, &window] { std::erase(m_drafts, &window); });
    }
    printDraft(window);
}

void ConsoleFrontend::openAddressBook(messaging::ComposeModel&)
{
    print("(draft) The console has no address book: address the draft with :to NICK [COMPUTER].");
}

// Sums the draft up in one line, printed after changes that the user should see confirmed.
// chosenUser and chosenRow are optional positions in the rows of the model, so both are tested
// before the rows are read.
void ConsoleFrontend::printDraft(const messaging::ComposeModel& window)
{
    std::string to;
    if (window.mode() == messaging::ComposeModel::Mode::Instant) {
        to = window.chosenUser() ? utf8(window.userRows()[*window.chosenUser()].text) + " (instant)"
                                 : "nobody yet (instant)";
    } else {
        to = utf8(window.nick()) + (window.workstation().empty() ? "" : " at " + utf8(window.workstation())) +
             " (delayed)";
    }
    const std::string port =
        window.chosenRow() ? utf8(window.networkRows()[*window.chosenRow()].text) : std::string("no port");
    print("(draft) To: " + to + " on " + port + (window.wantsReceipt() ? ", receipt asked" : "") +
          "; Subject: " + utf8(window.subject()) + "; " + std::to_string(window.text().size()) +
          " characters of text" + (window.canSend() ? "; :send sends it" : "; not ready to send"));
}

void ConsoleFrontend::listMessages()
{
    const auto& window = m_app->messaging().messagesWindow();
    if (window.messages().empty()) {
        print("No messages.");
        return;
    }
    for (std::size_t i = 0; i < window.messages().size(); ++i) {
        const messaging::ReceivedMessage& message = window.messages()[i];
        print((window.selection() == i ? "*" : " ") + std::to_string(i + 1) + " " + utf8(message.senderNick) +
              "  " + utf8(message.arrivalText) + "  " + utf8(message.subject));
    }
}

// index counts from 0 and is not checked here; it must come from messageNumber.
void ConsoleFrontend::printMessage(std::size_t index)
{
    const messaging::ReceivedMessage& message = m_app->messaging().messagesWindow().messages()[index];
    print("From: " + utf8(message.senderNick) +
          (message.senderWorkstation.empty() ? "" : " (" + utf8(message.senderWorkstation) + ")"));
    print("Port: " + utf8(message.portDescription));
    print("Date: " + utf8(message.arrivalText));
    print("Subject: " + utf8(message.subject));
    std::string_view text = message.messageText;
    while (true) {
        // The text is split before utf8 is applied, because utf8 turns control characters into
        // visible signs and the line breaks would be lost. "a\r\nb" prints as two lines, a and b,
        // without the carriage return. The last piece has no newline and is printed before the
        // loop ends, so an empty text still gives one empty line.
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        print("  " + utf8(line));
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
}

// Turns the number a user sees, from 1, into a position from 0: with three messages "3" gives 2,
// while "0", "4" and a word give nothing. n - 1 cannot wrap around, as 0 is refused first.
std::optional<std::size_t> ConsoleFrontend::messageNumber(std::string_view text) const
{
    const auto& messages = m_app->messaging().messagesWindow().messages();
    std::size_t n = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), n).ec != std::errc{} || n == 0 ||
        n > messages.size()) {
        return std::nullopt;
    }
    return n - 1;
}

// Says itself that a draft is missing, so the commands built on it simply do nothing on null.
messaging::ComposeModel* ConsoleFrontend::needDraft()
{
    messaging::ComposeModel* current = draft();
    if (!current) {
        print("No draft is open: :compose [NICK] or :reply [N] starts one.");
    }
    return current;
}

void ConsoleFrontend::cmdMessages(std::string_view)
{
    listMessages();
}

void ConsoleFrontend::cmdRead(std::string_view rest)
{
    const auto index = messageNumber(rest);
    if (!index) {
        print("No such message; :messages lists them.");
        return;
    }
    // Reading also selects, so a following :reply without a number answers this message.
    m_app->messaging().messagesWindow().select(*index);
    printMessage(*index);
}

void ConsoleFrontend::cmdReply(std::string_view rest)
{
    messaging::MessagesModel& window = m_app->messaging().messagesWindow();
    if (!rest.empty()) {
        const auto index = messageNumber(rest);
        if (!index) {
            print("No such message; :messages lists them.");
            return;
        }
        window.select(*index);
    }
    // With no number the selection made earlier counts, and there may be none.
    if (!window.selected()) {
        print("No message is selected; :read N selects one.");
        return;
    }
    window.replyToAuthor();
}

void ConsoleFrontend::cmdDelete(std::string_view rest)
{
    messaging::MessagesModel& window = m_app->messaging().messagesWindow();
    if (lower(rest) == "all") {
        window.deleteAll();
        print("Every message is deleted.");
        return;
    }
    const auto index = messageNumber(rest);
    if (!index) {
        print("No such message; :messages lists them.");
        return;
    }
    // deleteMessage acts on the selection, so the message must be selected first. Numbers are
    // positions, so the messages after a deleted one move down by one and a list printed before no
    // longer fits.
    window.select(*index);
    window.deleteMessage();
    print("Message " + std::to_string(*index + 1) + " is deleted.");
}

void ConsoleFrontend::cmdCompose(std::string_view rest)
{
    core::Room* room = currentRoom();
    core::Port* port = room ? &room->port() : nullptr;
    // lookUpUser compares wire texts, so the nick is converted first. What the encoding cannot
    // carry has been refused with a message by then, and no draft is opened. With no current room
    // there is no port, and Windows-1252 is the measure.
    const auto typed = wireText(port ? &port->network() : nullptr, rest);
    if (!typed) {
        return;
    }
    const std::string& nick = *typed;
    const commands::UserLookup found =
        port && !nick.empty() ? commands::lookUpUser(*port, nick) : commands::UserLookup{};
    if (found.ambiguous()) {
        // port is not null here: the lookup runs only with a port, and a default UserLookup has no
        // candidates.
        print(utf8(port->network(), commands::ambiguousUserText(nick, found.candidates)));
        return;
    }
    core::PeerUser* user = found.user;
    messaging::ComposeModel* opened = m_app->messaging().composeTo(port, user);
    if (!opened) {
        print("Too many drafts are open.");
    } else if (!rest.empty() && !user) {
        // A nick that no present user has is put into the draft as it was typed, in UTF-8 and not
        // as the wire text used for the lookup, so a message can still be addressed to someone who
        // is away.
        opened->addressBookEntry(rest, {});
        printDraft(*opened);
    }
}

void ConsoleFrontend::cmdTo(std::string_view rest)
{
    if (messaging::ComposeModel* current = needDraft()) {
        auto [nick, computer] = splitWord(rest);
        current->addressBookEntry(nick, computer); // the draft says at sending what it cannot carry
        printDraft(*current);
    }
}

void ConsoleFrontend::cmdSubject(std::string_view rest)
{
    // Nothing is printed on success; :draft shows the result.
    if (messaging::ComposeModel* current = needDraft()) {
        current->setSubject(rest);
    }
}

void ConsoleFrontend::cmdText(std::string_view rest)
{
    if (messaging::ComposeModel* current = needDraft()) {
        // Each :text adds one line. "Hello" and then "there" give "Hello\r\nthere"; the first line
        // gets no break in front of it.
        current->setText(current->text().empty() ? std::string(rest)
                                                 : current->text() + "\r\n" + std::string(rest));
    }
}

void ConsoleFrontend::cmdDelayed(std::string_view)
{
    if (messaging::ComposeModel* current = needDraft()) {
        current->toggleMode();
        printDraft(*current);
    }
}

void ConsoleFrontend::cmdReceipt(std::string_view rest)
{
    if (messaging::ComposeModel* current = needDraft()) {
        // Only "off", in any case, turns the receipt off. Anything else, a bare :receipt included,
        // turns it on.
        current->setReceipt(lower(rest) != "off");
        printDraft(*current);
    }
}

void ConsoleFrontend::cmdDraft(std::string_view)
{
    if (messaging::ComposeModel* current = needDraft()) {
        printDraft(*current);
    }
}

void ConsoleFrontend::cmdSend(std::string_view)
{
    if (messaging::ComposeModel* current = needDraft()) {
        // Tested here so that the user is told what is missing; a refused draft stays open and can
        // be completed.
        if (!current->canSend()) {
            print("The draft needs an addressee (:to) and a subject or a text.");
            return;
        }
        current->send();
        print("(draft) sent.");
    }
}

void ConsoleFrontend::cmdDiscard(std::string_view)
{
    if (messaging::ComposeModel* current = needDraft()) {
        // Closing runs the watch's callback, which takes the draft out of m_drafts, so current
        // must not be used after this.
        current->close();
        print("(draft) discarded.");
    }
}

// Closing the view of the current room moves the user to the port's main room, as roomRemoved
// does, so typed lines do not go on to a room whose window was closed.
void ConsoleFrontend::closeRoom(core::Room& room)
{
    if (room.serial() == m_currentRoom) {
        m_currentRoom = room.port().mainRoom().serial();
    }
}

void ConsoleFrontend::networkAdded(core::Network& network)
{
    // Remembered so that networkChanged can tell a new name from a change of encoding.
    m_networkNames[network.serial()] = network.name;
}

void ConsoleFrontend::networkChanged(core::Network& network)
{
    // Told for a new name and for a new text encoding; only a new name is news here (the
    // encoding is said where it is chosen).
    std::string& shown = m_networkNames[network.serial()];
    if (shown != network.name) {
        shown = network.name;
        print("(network) now called " + utf8(network, network.name));
    }
}

template <> void ConsoleFrontend::opened(permissions::RoomRightsModel& picker)
{
    using permissions::PrivacyMode;
    // Builds the answer for one privacy mode. picker is held by reference, which is sound because
    // ask withdraws the question when the picker closes. What is typed after the word counts only
    // for the password mode.
    auto choose = [this, &picker](PrivacyMode mode) {
        return [this, &picker, mode](std::string_view typed) {
            const bool withPassword = mode == PrivacyMode::AllowWithPassword;
            if (withPassword &&
                !carries(m_app ? m_app->networks().find(picker.context().network) : nullptr, typed)) {
                opened(picker); // asked again
                return;
            }
            // The mode and the password are set before ok, which concludes the dialog with what it
            // holds. The encoding test above comes first, so a refused password leaves the
            // picker's mode unchanged.
            picker.chooseMode(mode);
            if (withPassword) {
                picker.setPassword(typed);
            }
            picker.ok();
        };
    };
    ask(&picker,
        utf8(picker.prompt()) + " (now: " + std::string(permissions::privacyModeCaption(picker.mode())) + ")",
        {{"all", choose(PrivacyMode::AllowAll)},
         {"password", choose(PrivacyMode::AllowWithPassword)},
         {"query", choose(PrivacyMode::QueryMe)},
         {"cancel", [&picker](std::string_view) { picker.cancel(); }}});
}

void ConsoleFrontend::chooseFilesToSend(std::string_view title,
                                        std::function<void(std::vector<std::string>)> chosen)
{
    ask(nullptr, std::string(title) + ": the local path of the file to send",
        {{"path",
          [chosen = std::move(chosen)](std::string_view typed) {
              // An empty path ends the question without calling chosen, the same as cancel.
              // Otherwise chosen gets a list with exactly one path, as the console takes one file
              // per question.
              if (!typed.empty()) {
                  chosen({std::string(typed)});
              }
          }},
         {"cancel", [](std::string_view) {}}});
}

template <> void ConsoleFrontend::opened(relay::OvixConnectModel& dialog)
{
    ask(&dialog, "Ovix connection: server[#proxy][:ports]",
        {{"connect",
          [&dialog](std::string_view typed) {
              // The typed text is handed over whole; taking it apart into server, proxy and ports
              // is left to the dialog. It must be set before connect, which uses it.
              dialog.setServer(std::string(typed));
              dialog.connect();
          }},
         {"cancel", [&dialog](std::string_view) { dialog.cancel(); }}});
}

void ConsoleFrontend::openServerList(relay::OvixConnectModel&)
{
    print(
        "(ovix) The console has no server list: answer the connection question with server[#proxy][:ports].");
}

void ConsoleFrontend::beep()
{
    // Goes to print without utf8, which would turn the bell character into a visible sign and
    // leave the terminal silent.
    print("\a");
}

} // namespace veskar::console
