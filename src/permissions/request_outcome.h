#pragma once

#include "core/request_answer.h"
#include "permissions/pending_request.h"

#include <string>

namespace veskar::core {
class Port;
struct PeerUser;
} // namespace veskar::core

namespace veskar::permissions {

// The lines that tell how a request of this instance ended, naming what it asked for and whom:
// "bob allowed you to open a private chat", "Permission denied: bob does not let you get
// report.txt". Each begins with the words the program always used for that outcome.
class RequestOutcome {
public:
    // Who was asked, as the lines name them when the answer's sender (or the record's target) is
    // not known here: a port's or room's owner (a port is entered before its users are known), or
    // a user who left.
    static constexpr const char* unknownOwnerText = "the owner";
    static constexpr const char* unknownUserText = "the other user";

    // answering: the user who answered, or nullptr (unknown, or no answer came).
    RequestOutcome(const core::Port& port, const PendingRequest& record, const core::PeerUser* answering);

    // What the request asks for, after "you to" or "let you": "open a private chat", "get a.txt".
    const std::string& what() const { return m_what; }
    const std::string& who() const { return m_who; }

    std::string granted() const;
    std::string refused(core::RefusalReason reason) const;
    std::string timedOut() const;
    // Kind 13, granted: the file ran.
    std::string ran() const;

private:
    std::string m_what;
    std::string m_who;
    std::string m_fileName; // kinds 11, 12 and 13: the file alone, as named on the wire
    std::uint8_t m_kind = 0;
};

} // namespace veskar::permissions
