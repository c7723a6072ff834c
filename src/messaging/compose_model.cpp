/*
 * Holds what the user picks and types for one message, then hands it to Messaging or keeps it with
 * a reason when it cannot go out. Choices are kept as indexes into row lists filled from the live
 * networks; the rows carry serials, which are looked up again at the time of use. Choosing a
 * network row refills the user list, so a port has to be chosen before a user. The chosen port
 * also decides the encoding by which typed text is cut. Edits made through the setters end in
 * changed().
 */
#include "messaging/compose_model.h"

#include "chat/rooms.h"
#include "core/networks.h"
#include "core/own_identity.h"
#include "core/port.h"
#include "core/presence.h"
#include "core/wire_text.h"
#include "messaging/messaging.h"
#include "permissions/request_sender.h"
#include "platform/text_encoding.h"

#include <algorithm>

namespace veskar::messaging {

ComposeModel::ComposeModel(Messaging& owner) : m_owner(owner)
{
    fillNetworkRows();
}

// Invalidates m_chosenRow, which indexes this list, so a caller that refills it later has to find
// the chosen row again, as keepDraft() does. Each network's own row comes directly before its
// ports' rows.
void ComposeModel::fillNetworkRows()
{
    m_networkRows.clear();
    for (const auto& network : m_owner.uses().networks.all()) {
        const platform::TextEncoding& encoding = network->encoding();
        m_networkRows.push_back(NetworkRow{network->serial(), 0, encoding.toUtf8(network->name)});
        for (const auto& port : network->ports()) {
            m_networkRows.push_back(NetworkRow{network->serial(), port->serial(),
                                               encoding.toUtf8(core::roomDescription(port->mainRoom()))});
        }
    }
}

const platform::TextEncoding& ComposeModel::encoding() const
{
    if (const core::Port* port = chosenPort()) {
        return port->network().encoding();
    }
    const auto& networks = m_owner.uses().networks.all();
    return networks.empty() ? platform::TextEncoding::windows1252() : networks.front()->encoding();
}

// The limit counts bytes in the chosen network's encoding, not in UTF-8: with windows-1252,
// fifteen "é" take 30 bytes here but 15 on the wire, so they fit a nick.
std::string ComposeModel::fit(std::string_view text, std::size_t bytesMax) const
{
    return std::string(encoding().fitting(text, bytesMax));
}

core::Port* ComposeModel::chosenPort() const
{
    // The index is checked against the list as well as for presence; a network's own row has port
    // 0 and gives null too. Callers must handle null.
    if (!m_chosenRow || *m_chosenRow >= m_networkRows.size()) {
        return nullptr;
    }
    const NetworkRow& row = m_networkRows[*m_chosenRow];
    return row.port ? m_owner.uses().networks.findPort(row.network, row.port) : nullptr;
}

void ComposeModel::fillUsers()
{
    m_userRows.clear();
    // The old index belongs to the previous list and could point at another user in the new one.
    m_chosenUser.reset();
    if (const core::Port* port = chosenPort()) {
        for (const auto& user : port->users()) {
            m_userRows.push_back(UserRow{user->serial, port->network().encoding().toUtf8(user->displayName)});
        }
    }
}

// An index past the end changes nothing. Choosing the current row again still refills the users
// and drops the chosen user.
void ComposeModel::chooseRow(std::size_t index)
{
    if (index >= m_networkRows.size()) {
        return;
    }
    m_chosenRow = index;
    fillUsers();
    changed();
}

bool ComposeModel::choosePort(const core::Port& port)
{
    for (std::size_t i = 0; i < m_networkRows.size(); ++i) {
        if (m_networkRows[i].port == port.serial()) {
            chooseRow(i);
            return true;
        }
    }
    return false;
}

void ComposeModel::chooseUser(std::size_t index)
{
    if (index < m_userRows.size()) {
        m_chosenUser = index;
        changed();
    }
}

// Searches only the rows of the chosen port, so false can also mean that no port, or another port,
// is chosen.
bool ComposeModel::chooseUser(const core::PeerUser& user)
{
    for (std::size_t i = 0; i < m_userRows.size(); ++i) {
        if (m_userRows[i].user == user.serial) {
            chooseUser(i);
            return true;
        }
    }
    return false;
}

void ComposeModel::setNick(std::string_view nick)
{
    m_nick = fit(nick, nickCharsMax);
    changed();
}

void ComposeModel::setWorkstation(std::string_view workstation)
{
    m_workstation = fit(workstation, workstationCharsMax);
    changed();
}

void ComposeModel::setSubject(std::string_view subject)
{
    m_subject = fit(subject, subjectCharsMax);
    changed();
}

void ComposeModel::setText(std::string_view text)
{
    m_text = fit(text, textCharsMax);
    changed();
}

void ComposeModel::setReceipt(bool on)
{
    m_receipt = on;
    changed();
}

void ComposeModel::setMode(Mode mode)
{
    m_mode = mode;
    // A delayed message asks for a receipt unless the user unticks it; an instant one does not.
    m_receipt = mode == Mode::Delayed;
    changed();
}

void ComposeModel::toggleMode()
{
    setMode(m_mode == Mode::Instant ? Mode::Delayed : Mode::Instant);
}

// The typed names are converted to wire text for the lookup, while the edits keep UTF-8. Both
// outcomes go through setMode(), which also resets the receipt tick.
void ComposeModel::addressTo(std::string_view nick, std::string_view workstation)
{
    core::Port* port = chosenPort();
    const platform::TextEncoding& wire = encoding();
    const core::PeerUser* present =
        port ? port->findUserByNickAndComputer(wire.fromUtf8(nick), wire.fromUtf8(workstation)) : nullptr;
    if (present && chooseUser(*present)) {
        setMode(Mode::Instant);
        return;
    }
    m_nick = fit(nick, nickCharsMax);
    m_workstation = fit(workstation, workstationCharsMax);
    setMode(Mode::Delayed);
}

void ComposeModel::openAddressBook()
{
    m_owner.uses().view.openAddressBook(*this);
}

void ComposeModel::addressBookEntry(std::string_view nick, std::string_view workstation)
{
    addressTo(nick, workstation);
}

// A subject or a text alone is enough. Whether a delayed message names a recipient is not checked
// here but in send().
bool ComposeModel::canSend() const
{
    const bool addressed = m_mode == Mode::Instant ? m_chosenUser.has_value() : m_chosenRow.has_value();
    return addressed && (!m_subject.empty() || !m_text.empty());
}

void ComposeModel::send()
{
    if (!canSend()) {
        return; // the button is disabled
    }
    // The port may have closed since it was chosen, so it and its link are checked before anything
    // is converted.
    core::Port* port = chosenPort();
    if (!port || !port->link() || !port->link()->active()) {
        keepDraft(portClosedText);
        return;
    }
    const platform::TextEncoding& wire = port->network().encoding();
    std::vector<std::string> missing;
    // Gathers each uncarried character once, in order of first appearance across the four fields.
    for (const std::string* typed : {&m_nick, &m_workstation, &m_subject, &m_text}) {
        for (std::string& character : wire.missingCharacters(*typed)) {
            if (std::find(missing.begin(), missing.end(), character) == missing.end()) {
                missing.push_back(std::move(character));
            }
        }
    }
    if (!missing.empty()) {
        keepDraft(core::uncarriedText(wire, missing) + ". The message was not sent. To send it, " +
                  std::string(core::encodingHintText) + ".");
        return;
    }
    // Cut once more as this network counts: another port may have been chosen after typing.
    const std::string subject = wire.fromUtf8(m_subject, subjectCharsMax);
    const std::string text = wire.fromUtf8(m_text, textCharsMax);
    if (m_mode == Mode::Instant) {
        // Only to the user chosen, while present: no detour through the messaging server.
        const core::PeerUser* to = port->findUserBySerial(m_userRows[*m_chosenUser].user);
        // The row may be older than the port's current user list, so the serial can find no one.
        if (!to) {
            keepDraft(userLeftText);
            return;
        }
        // A delayed message needs only one of nick and workstation; the other may be empty.
        m_owner.sendInstantMessage(*port, *to, subject, text, m_receipt);
    } else if (!m_nick.empty() || !m_workstation.empty()) {
        m_owner.sendMessage(*port, wire.fromUtf8(m_nick, nickCharsMax),
                            wire.fromUtf8(m_workstation, workstationCharsMax), subject, text, m_receipt);
    } else {
        keepDraft(noAddresseeText);
        return;
    }
    // Reached only after the message was handed over; each failure above returns first, leaving
    // the window open.
    close();
}

void ComposeModel::keepDraft(std::string_view why)
{
    // What was written stays in the window; the boxes show what is still there to choose from.
    const std::optional<NetworkRow> chosen = m_chosenRow && *m_chosenRow < m_networkRows.size()
                                                 ? std::optional(m_networkRows[*m_chosenRow])
                                                 : std::nullopt;
    // Both choices are saved by value before the lists are rebuilt; 0 stands for no chosen user.
    const core::Serial chosenUser = m_chosenUser ? m_userRows[*m_chosenUser].user : 0;
    fillNetworkRows();
    m_chosenRow.reset();
    for (std::size_t i = 0; chosen && i < m_networkRows.size(); ++i) {
        if (m_networkRows[i].network == chosen->network && m_networkRows[i].port == chosen->port) {
            m_chosenRow = i;
        }
    }
    // Drops the choice when the row found again leads to no port, which includes a network's own
    // row.
    if (!chosenPort()) {
        m_chosenRow.reset();
    }
    // Has to run after the row is settled, because it lists that row's users, and before the
    // search below, because it clears m_chosenUser. A user who has left is not found, so none
    // stays chosen.
    fillUsers();
    for (std::size_t i = 0; i < m_userRows.size(); ++i) {
        if (m_userRows[i].user == chosenUser) {
            m_chosenUser = i;
        }
    }
    m_owner.uses().chatView.messageBox(why);
    changed();
}

void ComposeModel::close()
{
    // The model outlives this call, so a second close must not report it to the owner again.
    if (m_closed) {
        return;
    }
    m_closed = true;
    m_owner.composeClosed(*this); // the window goes on a later turn of the loop
}

void ComposeModel::preselect(core::Port* port, const core::PeerUser* user, std::optional<std::string> subject)
{
    if (port) {
        choosePort(*port);
        // Works because choosePort() has just filled the user rows. The focus moves to the subject
        // only when the recipient is settled.
        if (user && chooseUser(*user)) {
            m_focus = Focus::Subject;
        }
    }
    if (subject) {
        m_subject = fit(*subject, subjectCharsMax);
    }
}

void ComposeModel::prepareReply(core::Port* port, const std::string& nick, const std::string& workstation,
                                const std::string& subject)
{
    // The port comes first: it sets the encoding that cuts the subject and the users among whom
    // addressTo() looks.
    if (port) {
        choosePort(*port);
    }
    m_subject = fit(subject, subjectCharsMax);
    addressTo(nick, workstation);
}

} // namespace veskar::messaging
