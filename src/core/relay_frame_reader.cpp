/*
 * Fills one buffer toward a goal that alternates between the length field and the whole frame;
 * m_expected, 0 while the length is awaited, and m_fill carry over between feed calls.
 */
#include "core/relay_frame_reader.h"

#include "platform/byte_io.h"

#include <algorithm>
#include <cstring>

namespace veskar::core {

RelayFrameReader::Status RelayFrameReader::feed(std::span<const std::uint8_t> bytes,
                                                const FrameHandler& onFrame)
{
    while (!m_broken && !bytes.empty()) {
        const std::size_t want = m_expected == 0 ? lengthFieldBytes : m_expected;
        const std::size_t count = std::min(want - m_fill, bytes.size());
        std::memcpy(m_buffer.data() + m_fill, bytes.data(), count);
        m_fill += count;
        bytes = bytes.subspan(count);
        if (m_fill < want) {
            break;
        }
        if (m_expected == 0) {
            m_expected = platform::ByteReader(m_buffer).u16At(0);
            // The length counts its own two bytes, which stay in the buffer: for 10, eight more
            // are copied. The lower bound keeps want - m_fill from wrapping, the upper one keeps
            // the copy inside m_buffer.
            if (m_expected < RelayFrame::frameBytesMin || m_expected > RelayFrame::frameBytesMax) {
                m_broken = true;
            }
            continue;
        }
        const auto frame = RelayFrame::decode(std::span(m_buffer).first(m_fill));
        m_fill = 0;
        m_expected = 0;
        if (frame) {
            onFrame(*frame);
        } else {
            ++m_skipped;
        }
    }
    return m_broken ? Status::Broken : Status::Ok;
}

void RelayFrameReader::reset()
{
    m_fill = 0;
    m_expected = 0;
    m_broken = false;
}

} // namespace veskar::core
