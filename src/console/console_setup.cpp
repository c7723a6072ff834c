#include "app/program.h"
#include "app/program_host.h"
#include "app/setup_sheet_model.h"
#include "console/console_frontend.h"
#include "console/console_text.h"
#include "core/network.h"
#include "platform/text_encoding.h"

namespace veskar::console {

void ConsoleFrontend::started(app::ProgramHost& host)
{
    m_host = &host;
    // Baseline for keepChanges: the nick loaded at start-up counts as already saved, so only a
    // later change triggers a save.
    m_savedNick = m_app->settings().nickName;
    // The start-up ports opened one after the other, each taking the front; the first one the
    // user saved is where typing goes, not the Ovix port that needs a moment to become active.
    if (core::Network* lan = m_app->lan()) {
        // With ports numbered ovixPortNumber, then 3, then 4, port 3's main room is shown and the
        // loop ends. If no other port exists, the current room stays as it was.
        for (const auto& port : lan->ports()) {
            if (port->number() != core::ovixPortNumber) {
                showRoom(port->mainRoom());
                break;
            }
        }
    }
    const core::Settings& settings = m_app->settings();
    if (app::SetupSheetModel::servesOvix(settings.acceptOvix, settings.acceptOvixProxy)) {
        print(app::SetupSheetModel::ovixServiceText(settings.acceptOvix, settings.acceptOvixProxy,
                                                    settings.acceptOvixToLan, m_app->relay().tcpPort()) +
              " :set AcceptOvix off and :set AcceptOvixproxy off stop it.");
    }
    const std::string& root = m_app->settings().baseDirectory;
    print(root.empty() ? "Guests' root folder: the whole file system (:set BaseDirectory FOLDER limits it)."
                       : "Guests' root folder: " + utf8(root) + " (:set BaseDirectory FOLDER changes it).");
}

void ConsoleFrontend::keepChanges()
{
    if (!m_host || !m_app || m_app->shuttingDown()) {
        return;
    }
    if (m_app->settings().nickName != m_savedNick) {
        // Updated before saving, so a failed save is reported once and not again after every typed
        // line.
        m_savedNick = m_app->settings().nickName;
        if (const std::string problem = m_host->saveSettings(); !problem.empty()) {
            print(problem);
        }
    }
}

void ConsoleFrontend::cmdSettings(std::string_view)
{
    for (const app::SettingValues::Entry& entry : app::SettingValues::list(m_app->settings())) {
        print(entry.name + " = " + utf8(entry.value));
    }
}

void ConsoleFrontend::cmdSet(std::string_view rest)
{
    auto [name, value] = splitWord(rest);
    if (name.empty()) {
        print("Usage: :set NAME VALUE (:settings lists the names).");
        return;
    }
    if (!m_host) {
        print("Settings cannot be changed before the program has started.");
        return;
    }
    const app::SettingValues::Change change = m_host->changeSetting(name, value);
    if (!change.ok && change.name.empty()) {
        print("No setting is called " + std::string(name) + " (:settings lists them).");
        return;
    }
    if (!change.ok) {
        print("Not changed: " + std::string(name) + " takes " + change.error + ".");
        return;
    }
    m_savedNick = m_app->settings().nickName;
    for (const app::SettingValues::Entry& entry : app::SettingValues::list(m_app->settings())) {
        if (entry.name != change.name) {
            continue;
        }
        if (change.notSaved.empty()) {
            print("Saved: " + entry.name + " = " + utf8(entry.value));
        } else {
            print("Not saved: " + entry.name + " = " + utf8(entry.value) + " is in force. " +
                  change.notSaved);
        }
    }
}

void ConsoleFrontend::cmdEncoding(std::string_view rest)
{
    core::Room* room = currentRoom();
    core::Network* network = room ? &room->port().network() : (m_app ? m_app->lan() : nullptr);
    if (!network || !m_host) {
        print("No network is open yet.");
        return;
    }
    const std::string name = utf8(*network, network->name);
    const std::string wanted(trim(rest));
    if (wanted.empty()) {
        std::string offered;
        for (const std::string& candidate : platform::TextEncoding::offered()) {
            offered += (offered.empty() ? "" : ", ") + candidate;
        }
        print("Text encoding of " + name + ": " + network->encoding().name() +
              ". Texts that arrive in UTF-8 are " +
              "read as UTF-8 whatever it is. :encoding NAME sets it: " + offered + ".");
        return;
    }
    const app::EncodingChange change = m_host->setTextEncoding(*network, wanted);
    if (!change.ok) {
        print("Not changed: " + change.error + ".");
        return;
    }
    print("Text encoding of " + name + ": " + network->encoding().name() + ", saved for this network." +
          (change.notSaved.empty() ? std::string() : " " + change.notSaved));
}

} // namespace veskar::console
