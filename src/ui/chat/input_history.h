#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace veskar::ui {

// The input line's history: a ring of 15 entries with a write index and a browse index. Browsing
// first keeps the unfinished line at the write index, so a step back past the oldest entry shows
// it again.
class InputHistory {
public:
    static constexpr std::size_t entries = 15;

    // A line was sent (empty lines are not kept).
    void sent(const std::string& text);
    // One step: -1 older (Up), +1 newer (Down). current is the text in the field now; returns what
    // the field shows next.
    std::string browse(int direction, const std::string& current);
    // Any other key ends browsing.
    void stopBrowsing() { m_browse = m_write; }

private:
    std::array<std::string, entries> m_ring;
    std::size_t m_write = 0;
    std::size_t m_browse = 0;
};

} // namespace veskar::ui
