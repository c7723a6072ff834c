#pragma once

#include "core/presentation_model.h"
#include "core/serial.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::core {
class Port;
struct PeerUser;
} // namespace veskar::core

namespace veskar::platform {
class TextEncoding;
}

namespace veskar::messaging {

class Messaging;

// The compose window's model: instant mode sends to a user present on the chosen port, delayed
// mode to a typed nick and workstation (through the messaging server when that user is absent).
// Every text is the user's, in UTF-8; the limits count bytes as the chosen network sends them.
class ComposeModel : public core::PresentationModel {
public:
    enum class Mode { Instant, Delayed };
    enum class Focus { None, Subject, Text };

    static constexpr std::size_t nickCharsMax = 15;
    static constexpr std::size_t workstationCharsMax = 15;
    static constexpr std::size_t subjectCharsMax = 100;
    static constexpr std::size_t textCharsMax = 50000;
    static constexpr std::string_view toDelayedText = "&Delayed message...";
    static constexpr std::string_view toInstantText = "Instant message...";
    // Why "&Send" kept the message instead of sending it.
    static constexpr std::string_view portClosedText =
        "The message was not sent: its port has closed. Choose another port.";
    static constexpr std::string_view userLeftText =
        "The message was not sent: the user has left. Choose another user, or send it as a delayed message.";
    static constexpr std::string_view noAddresseeText =
        "The message was not sent: enter the nick or the workstation of the recipient.";

    // One row of the "Network:" box: a network, or one of its ports indented under it.
    struct NetworkRow {
        core::Serial network = 0;
        core::Serial port = 0; // 0: the network's own row
        std::string text;      // the network's name, or the port main room's description (UTF-8)
    };
    // One row of the user box, as the network tree lists the user.
    struct UserRow {
        core::Serial user = 0;
        std::string text;
    };

    explicit ComposeModel(Messaging& owner);
    ComposeModel(const ComposeModel&) = delete;
    ComposeModel& operator=(const ComposeModel&) = delete;

    // --- state ---
    Mode mode() const { return m_mode; }
    std::string_view modeButtonText() const
    {
        return m_mode == Mode::Instant ? toDelayedText : toInstantText;
    }
    const std::vector<NetworkRow>& networkRows() const { return m_networkRows; }
    std::optional<std::size_t> chosenRow() const { return m_chosenRow; }
    const std::vector<UserRow>& userRows() const { return m_userRows; }
    std::optional<std::size_t> chosenUser() const { return m_chosenUser; }
    const std::string& nick() const { return m_nick; }
    const std::string& workstation() const { return m_workstation; }
    const std::string& subject() const { return m_subject; }
    const std::string& text() const { return m_text; }
    bool wantsReceipt() const { return m_receipt; }
    Focus focus() const { return m_focus; }
    bool canSend() const;

    // --- what the user does ---
    // Choosing a row of the "Network:" box; a port's row fills the user box with its users.
    void chooseRow(std::size_t index);
    bool choosePort(const core::Port& port);
    void chooseUser(std::size_t index);
    bool chooseUser(const core::PeerUser& user);
    // Edits are cut to their limits, between two characters.
    void setNick(std::string_view nick);
    void setWorkstation(std::string_view workstation);
    void setSubject(std::string_view subject);
    void setText(std::string_view text);
    void setReceipt(bool on);
    // Enter in a single-line field.
    void enterInField()
    {
        m_focus = Focus::Text;
        changed();
    }
    // The mode button.
    void toggleMode();
    void openAddressBook();
    // A confirmed address-book entry.
    void addressBookEntry(std::string_view nick, std::string_view workstation);
    // Sends and closes. Where it cannot be sent (the port has closed, the user has left, no one is
    // named) the window stays open with what was written, and the user is told why.
    void send();
    // Closing discards the message.
    void close();

    // --- how the window is opened ---
    void preselect(core::Port* port, const core::PeerUser* user, std::optional<std::string> subject);
    void prepareReply(core::Port* port, const std::string& nick, const std::string& workstation,
                      const std::string& subject);

private:
    void fillNetworkRows();
    void keepDraft(std::string_view why);
    void fillUsers();
    void setMode(Mode mode);
    // Instant mode with that user when present on the chosen port, else delayed mode with the edits.
    void addressTo(std::string_view nick, std::string_view workstation);
    core::Port* chosenPort() const;
    // The encoding of the chosen network (the first network's before one is chosen).
    const platform::TextEncoding& encoding() const;
    std::string fit(std::string_view text, std::size_t bytesMax) const;

    Messaging& m_owner;
    Mode m_mode = Mode::Instant;
    std::vector<NetworkRow> m_networkRows;
    std::optional<std::size_t> m_chosenRow;
    std::vector<UserRow> m_userRows;
    std::optional<std::size_t> m_chosenUser;
    std::string m_nick;
    std::string m_workstation;
    std::string m_subject;
    std::string m_text;
    bool m_receipt = false;
    Focus m_focus = Focus::None;
    bool m_closed = false;
};

} // namespace veskar::messaging
