#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace veskar::relay {

// Bytes accepted for a TCP connection that the socket has not taken yet. The limit is what lets a
// peer that stops reading be dropped instead of freezing the loop or growing without end.
class SendQueue {
public:
    explicit SendQueue(std::size_t bytesMax) : m_bytesMax(bytesMax) {}

    // False (and nothing queued) when the bytes would not fit under the limit.
    bool append(std::span<const std::uint8_t> bytes);
    std::span<const std::uint8_t> front() const;
    void consume(std::size_t count);
    void clear();

    bool empty() const { return size() == 0; }
    std::size_t size() const { return m_bytes.size() - m_head; }
    std::size_t bytesMax() const { return m_bytesMax; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_head = 0; // bytes before this offset were sent
    std::size_t m_bytesMax;
};

} // namespace veskar::relay
