#pragma once

#include "core/serial.h"
#include "core/user_id.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace veskar::chat {

// The private chats that other users open here, each with a window of its own. A peer may open a
// few; beyond a budget per sender and one for everybody together, further chats are refused, so no
// peer can bury the desktop in windows. Each sender is told of a refusal once, until one of the
// windows closes again.
class PeerChatBudget {
public:
    static constexpr std::size_t chatsPerSenderMax = 3;
    static constexpr std::size_t chatsMax = 24;
    // Senders told of a refusal since a window last closed; beyond them refusals go unsaid.
    static constexpr std::size_t toldMax = 64;

    enum class Verdict {
        Open,          // within the budget
        RefuseAndTell, // over it: refuse, with one line for the user
        RefuseQuietly, // over it, and this sender was told already
    };

    // Whether one more chat from this sender on this port may open its window.
    Verdict admit(core::Serial port, const core::UserId& sender);
    // A chat the sender opened has its window now.
    void opened(core::Serial port, core::Serial room, const core::UserId& sender);
    // The room's window closed, or the room went: its place in the budget is free again.
    void closed(core::Serial room);
    void portClosed(core::Serial port);

    std::size_t openChats() const { return m_open.size(); }

private:
    struct Entry {
        core::Serial port = 0;
        core::Serial room = 0;
        core::UserId sender;
    };
    std::vector<Entry> m_open;
    std::vector<std::pair<core::Serial, core::UserId>> m_told;
};

} // namespace veskar::chat
