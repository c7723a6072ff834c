#pragma once

#include <cstdint>

namespace veskar::core {

// The port's source of large-packet numbers. It starts wherever the port chooses (so numbers of a
// restarted port do not line up with its previous life) and hands out each number once, wrapping.
class MessageIdCounter {
public:
    explicit MessageIdCounter(std::uint32_t start) : m_next(start) {}

    std::uint32_t take() { return m_next++; }
    std::uint32_t peek() const { return m_next; }

private:
    std::uint32_t m_next;
};

} // namespace veskar::core
