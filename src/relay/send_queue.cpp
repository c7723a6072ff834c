/*
 * Keeps unsent bytes in one buffer and moves a head offset as they go out, compacting it now and
 * then.
 */
#include "relay/send_queue.h"

namespace veskar::relay {

bool SendQueue::append(std::span<const std::uint8_t> bytes)
{
    // size() stays within the limit, so the subtraction cannot wrap: with a limit of 100 and 90
    // held, 10 fit and 11 do not.
    if (bytes.size() > m_bytesMax - size()) {
        return false;
    }
    // Reuse the space already sent before growing, so a busy connection keeps one buffer.
    if (m_head > 0 && m_head >= m_bytes.size() / 2) {
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_head));
        m_head = 0;
    }
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return true;
}

std::span<const std::uint8_t> SendQueue::front() const
{
    return std::span<const std::uint8_t>(m_bytes).subspan(m_head);
}

void SendQueue::consume(std::size_t count)
{
    m_head += count < size() ? count : size();
    if (m_head == m_bytes.size()) {
        m_bytes.clear();
        m_head = 0;
    }
}

void SendQueue::clear()
{
    m_bytes.clear();
    m_head = 0;
}

} // namespace veskar::relay
