/*
 * Keeps sent lines in a ring and steps through them, skipping empty slots.
 */
#include "ui/chat/input_history.h"

namespace veskar::ui {

void InputHistory::sent(const std::string& text)
{
    if (text.empty()) {
        return;
    }
    m_ring[m_write] = text;
    m_write = (m_write + 1) % entries;
    m_browse = m_write;
}

std::string InputHistory::browse(int direction, const std::string& current)
{
    if (m_browse == m_write) {
        m_ring[m_write] = current; // the unfinished line is kept
    }
    do {
        // Adding entries - 1 steps back without unsigned wrap: from 0, (0 + 15 + 14) % 15 is 14.
        m_browse = (m_browse + entries + static_cast<std::size_t>(direction < 0 ? entries - 1 : 1)) % entries;
    } while (m_browse != m_write && m_ring[m_browse].empty());
    return m_ring[m_browse];
}

} // namespace veskar::ui
