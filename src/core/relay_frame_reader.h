#pragma once

#include "core/relay_frame.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace veskar::core {

// Cuts a relay TCP stream into frames. Bytes arrive in pieces of any size; a frame is handed on
// once whole. At most one frame is ever buffered. Frames with an unknown kind or a handshake frame
// without the magic are skipped; a length field outside 4..440 means the stream cannot be followed
// any further, and the reader stays broken until reset (the connection should be closed).
class RelayFrameReader {
public:
    enum class Status : std::uint8_t { Ok, Broken };
    using FrameHandler = std::function<void(const RelayFrame&)>;

    Status feed(std::span<const std::uint8_t> bytes, const FrameHandler& onFrame);
    void reset();

    bool broken() const { return m_broken; }
    std::size_t bufferedBytes() const { return m_fill; }
    std::size_t skippedFrames() const { return m_skipped; }

private:
    static constexpr std::size_t lengthFieldBytes = 2;

    std::array<std::uint8_t, RelayFrame::frameBytesMax> m_buffer{};
    std::size_t m_fill = 0;
    std::size_t m_expected = 0; // the current frame's length, once its length field is in
    std::size_t m_skipped = 0;
    bool m_broken = false;
};

} // namespace veskar::core
