#include "console/console_frontend.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>

#include "app/program.h"
#include "files/progress_window.h"
#include "files/remote_folder_window.h"
#include "messaging/messaging.h"
#include "permissions/password_prompt.h"
#include "permissions/query_dialog.h"
#include "permissions/room_rights_picker.h"
#include "relay/ovix_connect_dialog.h"
#include "permissions/request_sender.h"
#include "platform/code_page.h"

namespace veskar::console {

namespace {

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

std::pair<std::string_view, std::string_view> splitWord(std::string_view text)
{
    text = trim(text);
    const auto space = text.find(' ');
    if (space == std::string_view::npos) {
        return {text, {}};
    }
    return {text.substr(0, space), trim(text.substr(space + 1))};
}

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });
    return out;
}

const char* helpText =
    "Console commands:\n"
    "  :help               this text\n"
    "  :open N             open LAN port N (0-99) and make its main room current\n"
    "  :close              close the current room's port\n"
    "  :networks           list the open networks and their ports\n"
    "  :rooms              list the rooms of the current port (numbered)\n"
    "  :room N             make room N of that list current (0: the main room)\n"
    "  :users              list the users of the current port\n"
    "  :questions          list the questions waiting for an answer\n"
    "  :about              the program's version\n"
    "Messages (/msg NICK TEXT and /alert NICK [TEXT] work in any room):\n"
    "  :messages           list the received messages (* marks the selected one)\n"
    "  :read N             show message N\n"
    "  :reply [N]          answer message N (else the selected one) in a new draft\n"
    "  :delete N|all       delete message N, or every message\n"
    "  :compose [NICK]     a new draft on the current port, to NICK when given\n"
    "  :to NICK [COMPUTER] address the draft: a present user directly, else through the server\n"
    "  :subject TEXT       the draft's subject\n"
    "  :text TEXT          add a line to the draft's text\n"
    "  :delayed            switch the draft between instant and delayed message\n"
    "  :receipt on|off     ask for a delivery receipt\n"
    "  :draft              show the current draft\n"
    "  :send               send the draft;  :discard  throw it away\n"
    "  :quit               leave every port and end the program\n"
    "Answering a question ?N: #N followed by one of the answers it offers, e.g. #3 allow.\n"
    "Everything else is typed into the current room: chat text, or a /command.";

}  // namespace

ConsoleFrontend::ConsoleFrontend(Writer out) : m_out(std::move(out)) {}

ConsoleFrontend::~ConsoleFrontend() = default;

std::string ConsoleFrontend::utf8(std::string_view wire) const
{
    return platform::CodePage::windows1252().toUtf8(wire);
}

std::string ConsoleFrontend::describe(const core::Room& room) const
{
    return utf8(core::roomDescription(room));
}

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
        if (text.compare(i, 2, "|K") == 0 && i + 2 < text.size()) {
            i += 2;  // the mark and its colour character
            if (i + 1 < text.size() && text[i + 1] == ' ' && (plain.empty() || plain.back() == ' ')) {
                ++i;  // "|KE " after "> ": one space is enough
            }
            continue;
        }
        plain += text[i];
    }
    print("[" + describe(room) + "] " + mark + " " + utf8(plain));
}

void ConsoleFrontend::messageBox(std::string_view text)
{
    print("[Veskar alert] " + utf8(text));
}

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
    if (room.serial() == m_currentRoom) {
        m_currentRoom = room.port().mainRoom().serial();
    }
}

void ConsoleFrontend::portRemoved(core::Port& port)
{
    if (port.serial() == m_currentPort) {
        m_currentNetwork = m_currentPort = m_currentRoom = 0;
        // The most recently opened port that is still there becomes current.
        if (m_app) {
            for (const auto& network : m_app->networks().all()) {
                for (const auto& other : network->ports()) {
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

void ConsoleFrontend::progressOpened(files::ProgressWindow& window)
{
    m_progressShown[&window] = 0;
    ask(&window, "(transfer) File: " + utf8(window.fileText()) + "  " + window.peerLabel() + " " +
                     utf8(window.peerText()),
        {{"stop", [&window](std::string_view) { window.stop(); }}});
}

void ConsoleFrontend::progressChanged(files::ProgressWindow& window)
{
    // A line every tenth of the way, not one per packet.
    const std::uint32_t percent = window.percent();
    std::uint32_t& shown = m_progressShown[&window];
    if (percent / 10 == shown / 10 && percent != 100) {
        return;
    }
    shown = percent;
    print("(transfer) " + utf8(window.fileText()) + ": " + window.progressText() + "  Rate: " +
          window.rateText() + "  Time left: " + window.timeLeftText());
}

void ConsoleFrontend::progressClosed(files::ProgressWindow& window)
{
    m_progressShown.erase(&window);
    forget(&window);
}

void ConsoleFrontend::askKeepPartialFile(std::string_view text, std::function<void(bool keep)> answer)
{
    auto key = std::make_shared<int>(0);
    m_promptKeys.push_back(key);
    ask(key.get(), utf8(text),
        {{"yes", [answer](std::string_view) { answer(true); }},
         {"no", [answer](std::string_view) { answer(false); }}});
}

void ConsoleFrontend::remoteFolderOpened(files::RemoteFolderWindow& window)
{
    remoteFolderChanged(window);
}

void ConsoleFrontend::remoteFolderChanged(files::RemoteFolderWindow& window)
{
    print("(folder) " + utf8(window.currentFolder()) + ": " + utf8(window.statusText()));
}

void ConsoleFrontend::showProgramIcon(app::ProgramIcon icon)
{
    print(std::string("(icon) ") + std::string(app::programIconTip(icon)));
}

void ConsoleFrontend::showFilesIcon(app::FilesIcon icon)
{
    switch (icon) {
    case app::FilesIcon::None: print("(files) no received files"); break;
    case app::FilesIcon::PartialOnly: print("(files) incomplete files wait in the downloads folder"); break;
    case app::FilesIcon::Received: print("(files) received files wait in the downloads folder"); break;
    }
}

// ---- questions ----

int ConsoleFrontend::ask(const void* owner, std::string text, std::map<std::string, Answer> answers)
{
    Question question;
    question.number = m_nextQuestion++;
    question.owner = owner;
    question.text = std::move(text);
    question.answers = std::move(answers);
    std::string choices;
    for (const auto& [word, action] : question.answers) {
        choices += choices.empty() ? word : " | " + word;
    }
    print("?" + std::to_string(question.number) + " " + question.text + "  [#" +
          std::to_string(question.number) + " " + choices + "]");
    m_questions.push_back(std::move(question));
    return m_questions.back().number;
}

void ConsoleFrontend::forget(const void* owner)
{
    std::erase_if(m_questions, [&](const Question& q) { return q.owner == owner; });
}

void ConsoleFrontend::queryOpened(permissions::QueryDialog& dialog)
{
    ask(&dialog, utf8(dialog.text()),
        {{"allow", [&dialog](std::string_view) { dialog.allow(); }},
         {"deny", [&dialog](std::string_view) { dialog.deny(); }},
         {"info", [&dialog](std::string_view) { dialog.getUserInfo(); }}});
}

void ConsoleFrontend::queryClosed(permissions::QueryDialog& dialog)
{
    forget(&dialog);
}

void ConsoleFrontend::passwordPromptOpened(permissions::PasswordPrompt& prompt)
{
    ask(&prompt, utf8(prompt.text()),
        {{"password", [&prompt](std::string_view typed) {
              prompt.setPassword(platform::CodePage::windows1252().fromUtf8(typed));
              prompt.ok();
          }},
         {"cancel", [&prompt](std::string_view) { prompt.cancel(); }}});
}

void ConsoleFrontend::passwordPromptClosed(permissions::PasswordPrompt& prompt)
{
    forget(&prompt);
}

void ConsoleFrontend::confirmCloseOvixNetwork(core::Network& network)
{
    const core::Serial serial = network.serial();
    ask(&network, "Closing this Ovix port will close entire network. Proceed anyway?",
        {{"yes", [this, serial](std::string_view) {
              core::Network* still = m_app ? m_app->networks().find(serial) : nullptr;
              if (still) {
                  if (core::Port* ovix = still->findPort(core::ovixPortNumber)) {
                      m_app->presence().closePort(*ovix, true);
                  }
              }
          }},
         {"no", [](std::string_view) {}}});
}

void ConsoleFrontend::promptText(std::string_view prompt, std::function<void(std::string)> done)
{
    // Each prompt is its own question; the owner key only has to be unique while it waits.
    auto key = std::make_shared<int>(0);
    m_promptKeys.push_back(key);
    ask(key.get(), utf8(prompt),
        {{"text", [done = std::move(done)](std::string_view typed) {
              done(platform::CodePage::windows1252().fromUtf8(typed));
          }},
         {"cancel", [](std::string_view) {}}});
}

void ConsoleFrontend::answer(std::string_view input)
{
    auto [head, rest] = splitWord(input.substr(1));
    int number = 0;
    if (std::from_chars(head.data(), head.data() + head.size(), number).ec != std::errc{}) {
        print("Answer a question with #N and one of its answers, e.g. #1 yes.");
        return;
    }
    auto it = std::find_if(m_questions.begin(), m_questions.end(), [&](const Question& q) { return q.number == number; });
    if (it == m_questions.end()) {
        print("No question #" + std::to_string(number) + " is waiting.");
        return;
    }
    auto [word, argument] = splitWord(rest);
    auto action = it->answers.find(lower(word));
    if (action == it->answers.end()) {
        print("Question #" + std::to_string(number) + " has no answer \"" + std::string(word) + "\".");
        return;
    }
    Answer run = action->second;
    const void* owner = it->owner;
    // The question goes first: the answer may close its dialog, which forgets it again.
    forget(owner);
    run(argument);
}

// ---- input ----

void ConsoleFrontend::handleInput(std::string_view line)
{
    line = trim(line);
    if (line.empty()) {
        return;
    }
    if (line.front() == '#') {
        answer(line);
        return;
    }
    if (line.front() == ':') {
        consoleCommand(line.substr(1));
        return;
    }
    core::Room* room = currentRoom();
    if (!room) {
        print("No room is current: open a port first (:open N).");
        return;
    }
    if (roomInput) {
        roomInput(*room, platform::CodePage::windows1252().fromUtf8(line));
    }
}

void ConsoleFrontend::consoleCommand(std::string_view input)
{
    auto [word, rest] = splitWord(input);
    const std::string command = lower(word);
    if (command == "help") {
        print(helpText);
    } else if (command == "quit" || command == "exit") {
        if (quitRequested) {
            quitRequested();
        }
    } else if (command == "open") {
        int number = -1;
        if (rest.empty() || std::from_chars(rest.data(), rest.data() + rest.size(), number).ec != std::errc{}) {
            number = -1;
        }
        if (m_app && m_app->lan()) {
            m_app->presence().openPort(*m_app->lan(), number);
        }
    } else if (command == "close") {
        core::Room* room = currentRoom();
        if (room) {
            m_app->presence().closePort(room->port(), false);
        } else {
            print("No room is current.");
        }
    } else if (command == "networks") {
        for (const auto& network : m_app->networks().all()) {
            std::string ports;
            for (const auto& port : network->ports()) {
                ports += " " + std::to_string(port->number()) + (port->link() && port->link()->active() ? "" : "(inactive)");
            }
            print(utf8(network->name) + ":" + ports);
        }
    } else if (command == "rooms") {
        listRooms();
    } else if (command == "room") {
        core::Room* room = currentRoom();
        int index = -1;
        std::from_chars(rest.data(), rest.data() + rest.size(), index);
        if (!room || index < 0 || static_cast<std::size_t>(index) > room->port().rooms().size()) {
            print("No such room; :rooms lists them.");
            return;
        }
        core::Room& chosen = index == 0 ? room->port().mainRoom() : *room->port().rooms()[static_cast<std::size_t>(index - 1)];
        showRoom(chosen);
        print("Current room: " + describe(chosen));
    } else if (command == "users") {
        listUsers();
    } else if (command == "about") {
        print("About Veskar: Veskar version 3.0 Ovix");
        print("We appreciate your suggestion !!");
    } else if (command == "questions") {
        if (m_questions.empty()) {
            print("No question is waiting.");
        }
        for (const auto& q : m_questions) {
            print("?" + std::to_string(q.number) + " " + q.text);
        }
    } else if (!messageCommand(command, rest)) {
        print("Unknown console command :" + std::string(word) + " (:help lists them).");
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
    print("0 " + describe(port.mainRoom()) + " (" + std::to_string(port.mainRoom().members().size()) + " users)");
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
    for (const auto& user : room->port().users()) {
        print(user->id.toString() + " " + utf8(user->displayName) + (user->away ? " (away)" : "") +
              (user.get() == room->port().me ? " (you)" : ""));
    }
}

}  // namespace veskar::console

namespace veskar::console {

// ---- messages ----

void ConsoleFrontend::questionOpened(messaging::QuestionBox& box)
{
    ask(&box, utf8(box.text()),
        {{"yes", [&box](std::string_view) { box.yes(); }}, {"no", [&box](std::string_view) { box.no(); }}});
}

void ConsoleFrontend::questionClosed(messaging::QuestionBox& box)
{
    forget(&box);
}

void ConsoleFrontend::messagesWindowChanged(messaging::MessagesWindow& window, bool)
{
    const auto& messages = window.messages();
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

void ConsoleFrontend::composeOpened(messaging::ComposeWindow& window)
{
    m_drafts.push_back(&window);
    printDraft(window);
}

void ConsoleFrontend::composeClosed(messaging::ComposeWindow& window)
{
    std::erase(m_drafts, &window);
}

void ConsoleFrontend::openAddressBook(messaging::ComposeWindow&)
{
    print("(draft) The console has no address book: address the draft with :to NICK [COMPUTER].");
}

void ConsoleFrontend::printDraft(const messaging::ComposeWindow& window)
{
    std::string to;
    if (window.mode() == messaging::ComposeWindow::Mode::Instant) {
        to = window.chosenUser() ? utf8(window.userRows()[*window.chosenUser()].text) + " (instant)"
                                 : "nobody yet (instant)";
    } else {
        to = utf8(window.nick()) + (window.workstation().empty() ? "" : " at " + utf8(window.workstation())) +
             " (delayed)";
    }
    const std::string port =
        window.chosenRow() ? utf8(window.networkRows()[*window.chosenRow()].text) : std::string("no port");
    print("(draft) To: " + to + " on " + port + (window.wantsReceipt() ? ", receipt asked" : "") +
          "; Subject: " + utf8(window.subject()) + "; " + std::to_string(window.text().size()) + " characters of text" +
          (window.canSend() ? "; :send sends it" : "; not ready to send"));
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

bool ConsoleFrontend::messageCommand(const std::string& command, std::string_view rest)
{
    if (!m_app) {
        return false;
    }
    messaging::Messaging& messaging = m_app->messaging();
    messaging::MessagesWindow& window = messaging.messagesWindow();
    const auto& codePage = platform::CodePage::windows1252();
    // A message number as typed (from 1), or nothing when it names no message.
    auto number = [&](std::string_view text) -> std::optional<std::size_t> {
        std::size_t n = 0;
        if (std::from_chars(text.data(), text.data() + text.size(), n).ec != std::errc{} || n == 0 ||
            n > window.messages().size()) {
            return std::nullopt;
        }
        return n - 1;
    };
    auto needDraft = [&]() -> messaging::ComposeWindow* {
        messaging::ComposeWindow* current = draft();
        if (!current) {
            print("No draft is open: :compose [NICK] or :reply [N] starts one.");
        }
        return current;
    };

    if (command == "messages") {
        listMessages();
    } else if (command == "read") {
        const auto index = number(rest);
        if (!index) {
            print("No such message; :messages lists them.");
            return true;
        }
        window.select(*index);
        printMessage(*index);
    } else if (command == "reply") {
        if (!rest.empty()) {
            const auto index = number(rest);
            if (!index) {
                print("No such message; :messages lists them.");
                return true;
            }
            window.select(*index);
        }
        if (!window.selected()) {
            print("No message is selected; :read N selects one.");
            return true;
        }
        window.replyToAuthor();
    } else if (command == "delete") {
        if (lower(rest) == "all") {
            window.deleteAll();
            print("Every message is deleted.");
            return true;
        }
        const auto index = number(rest);
        if (!index) {
            print("No such message; :messages lists them.");
            return true;
        }
        window.select(*index);
        window.deleteMessage();
        print("Message " + std::to_string(*index + 1) + " is deleted.");
    } else if (command == "compose") {
        core::Room* room = currentRoom();
        core::Port* port = room ? &room->port() : nullptr;
        const std::string nick = codePage.fromUtf8(rest);
        core::PeerUser* user = port && !nick.empty() ? port->findUserByNick(nick) : nullptr;
        messaging::ComposeWindow* opened = messaging.composeTo(port, user);
        if (!opened) {
            print("Too many drafts are open.");
        } else if (!nick.empty() && !user) {
            opened->addressBookEntry(nick, {});
            printDraft(*opened);
        }
    } else if (command == "to") {
        if (messaging::ComposeWindow* current = needDraft()) {
            auto [nick, computer] = splitWord(rest);
            current->addressBookEntry(codePage.fromUtf8(nick), codePage.fromUtf8(computer));
            printDraft(*current);
        }
    } else if (command == "subject") {
        if (messaging::ComposeWindow* current = needDraft()) {
            current->setSubject(codePage.fromUtf8(rest));
        }
    } else if (command == "text") {
        if (messaging::ComposeWindow* current = needDraft()) {
            const std::string line = codePage.fromUtf8(rest);
            current->setText(current->text().empty() ? line : current->text() + "\r\n" + line);
        }
    } else if (command == "delayed") {
        if (messaging::ComposeWindow* current = needDraft()) {
            current->toggleMode();
            printDraft(*current);
        }
    } else if (command == "receipt") {
        if (messaging::ComposeWindow* current = needDraft()) {
            current->setReceipt(lower(rest) != "off");
            printDraft(*current);
        }
    } else if (command == "draft") {
        if (messaging::ComposeWindow* current = needDraft()) {
            printDraft(*current);
        }
    } else if (command == "send") {
        if (messaging::ComposeWindow* current = needDraft()) {
            if (!current->canSend()) {
                print("The draft needs an addressee (:to) and a subject or a text.");
                return true;
            }
            current->send();
            print("(draft) sent.");
        }
    } else if (command == "discard") {
        if (messaging::ComposeWindow* current = needDraft()) {
            current->close();
            print("(draft) discarded.");
        }
    } else {
        return false;
    }
    return true;
}

void ConsoleFrontend::composeChanged(messaging::ComposeWindow&)
{
    // The draft is printed when it is shown (:draft); every keystroke of a window has no echo here.
}

void ConsoleFrontend::closeRoom(core::Room& room)
{
    if (room.serial() == m_currentRoom) {
        m_currentRoom = room.port().mainRoom().serial();
    }
}

void ConsoleFrontend::networkRenamed(core::Network& network)
{
    print("(network) now called " + utf8(network.name));
}

void ConsoleFrontend::roomRightsOpened(permissions::RoomRightsPicker& picker)
{
    using permissions::PrivacyMode;
    auto choose = [&picker](PrivacyMode mode) {
        return [&picker, mode](std::string_view typed) {
            picker.chooseMode(mode);
            if (mode == PrivacyMode::AllowWithPassword) {
                picker.setPassword(platform::CodePage::windows1252().fromUtf8(typed));
            }
            picker.ok();
        };
    };
    ask(&picker, utf8(picker.prompt()) + " (now: " +
                     std::string(permissions::privacyModeCaption(picker.mode())) + ")",
        {{"all", choose(PrivacyMode::AllowAll)},
         {"password", choose(PrivacyMode::AllowWithPassword)},
         {"query", choose(PrivacyMode::QueryMe)},
         {"cancel", [&picker](std::string_view) { picker.cancel(); }}});
}

void ConsoleFrontend::roomRightsClosed(permissions::RoomRightsPicker& picker)
{
    forget(&picker);
}

void ConsoleFrontend::chooseFilesToSend(std::string_view title, std::function<void(std::vector<std::string>)> chosen)
{
    auto key = std::make_shared<int>(0);
    m_promptKeys.push_back(key);
    ask(key.get(), std::string(title) + ": the local path of the file to send",
        {{"path", [this, key, chosen = std::move(chosen)](std::string_view typed) {
              std::erase(m_promptKeys, key);
              if (!typed.empty()) {
                  chosen({std::string(typed)});
              }
          }},
         {"cancel", [this, key](std::string_view) { std::erase(m_promptKeys, key); }}});
}

void ConsoleFrontend::remoteFolderClosed(files::RemoteFolderWindow& window)
{
    forget(&window);
}

void ConsoleFrontend::ovixDialogOpened(relay::OvixConnectDialog& dialog)
{
    ask(&dialog, "Ovix connection: server[#proxy][:ports]",
        {{"connect", [&dialog](std::string_view typed) {
              dialog.setServer(std::string(typed));
              dialog.connect();
          }},
         {"cancel", [&dialog](std::string_view) { dialog.cancel(); }}});
}

void ConsoleFrontend::ovixDialogClosed(relay::OvixConnectDialog& dialog)
{
    forget(&dialog);
}

void ConsoleFrontend::beep()
{
    print("\a");
}

}  // namespace veskar::console
