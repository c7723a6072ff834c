/*
 * Keeps two lists, the chats open now and the senders already told of a refusal. admit reserves no
 * place, so the caller must report opened once the room exists, or the limits count too little.
 */
#include "chat/peer_chat_budget.h"

#include <algorithm>

namespace veskar::chat {

PeerChatBudget::Verdict PeerChatBudget::admit(core::Serial port, const core::UserId& sender)
{
    const auto fromSender = static_cast<std::size_t>(std::count_if(
        m_open.begin(), m_open.end(), [&](const Entry& e) { return e.port == port && e.sender == sender; }));
    if (fromSender < chatsPerSenderMax && m_open.size() < chatsMax) {
        return Verdict::Open;
    }
    const std::pair<core::Serial, core::UserId> who{port, sender};
    // A full list silences new senders too, which bounds it at 64 entries.
    if (m_told.size() >= toldMax || std::find(m_told.begin(), m_told.end(), who) != m_told.end()) {
        return Verdict::RefuseQuietly;
    }
    m_told.push_back(who);
    return Verdict::RefuseAndTell;
}

void PeerChatBudget::opened(core::Serial port, core::Serial room, const core::UserId& sender)
{
    m_open.push_back(Entry{port, room, sender});
}

void PeerChatBudget::closed(core::Serial room)
{
    // A room that was not counted here frees no place, so the told senders stay.
    if (std::erase_if(m_open, [&](const Entry& e) { return e.room == room; }) != 0) {
        m_told.clear();
    }
}

void PeerChatBudget::portClosed(core::Serial port)
{
    std::erase_if(m_open, [&](const Entry& e) { return e.port == port; });
    std::erase_if(m_told, [&](const auto& who) { return who.first == port; });
}

} // namespace veskar::chat
