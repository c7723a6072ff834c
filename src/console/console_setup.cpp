/*
 * Ties the console to the saved settings once the program runs. The host pointer handed over at
 * start-up gates the rest: until it is set, setting changes are refused and nick changes are not
 * saved. Nick changes made elsewhere are noticed by comparing the current nick with a remembered
 * copy, so each place that saves the nick must refresh that copy too.
 */
#include "app/program.h"
#include "app/program_host.h"
#include "app/setup_sheet_model.h"
#include "console/console_frontend.h"
#include "console/console_text.h"
#include "platform/code_page.h"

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
    const app::SettingValues::Change change =
        m_host->changeSetting(name, platform::CodePage::windows1252().fromUtf8(value));
    // A failed change with an empty name means the setting is unknown; with a name filled in, the
    // setting exists but refused the value.
    if (!change.ok && change.name.empty()) {
        print("No setting is called " + std::string(name) + " (:settings lists them).");
        return;
    }
    if (!change.ok) {
        print("Not changed: " + std::string(name) + " takes " + change.error + ".");
        return;
    }
    // The new setting may have been the nick; without this, keepChanges would save it a second
    // time.
    m_savedNick = m_app->settings().nickName;
    // Reads the setting back from the list, so the line shows the value now in force and the
    // listed name, not what was typed.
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

} // namespace veskar::console
