#include "platform/byte_io.h"

#include "platform/utf8.h"

#include <algorithm>

namespace veskar::platform {

namespace {

// Where a text too long for its field is cut. A text written in UTF-8 is cut between two
// characters: half a character at the end would make a receiver take the whole text for a
// single-byte code page. Any other text is cut at the limit, byte for byte as it always was.
std::size_t textCut(std::string_view text, std::size_t bytesMax)
{
    if (text.size() <= bytesMax) {
        return text.size();
    }
    return utf8::isMultiByte(text) ? utf8::cutPoint(text, bytesMax) : bytesMax;
}

template <typename T> T loadLe(const std::uint8_t* p)
{
    T value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // The bytes 0x34 0x12 give 0x1234 whatever the host's byte order. The inner cast widens
        // the byte first, since shifting an int by 32 or more would be undefined for the 64-bit
        // case.
        value |= static_cast<T>(static_cast<T>(p[i]) << (8 * i));
    }
    return value;
}

template <typename T> void storeLe(std::uint8_t* p, T value)
{
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

} // namespace

// ---- ByteReader ----

bool ByteReader::seek(std::size_t offset)
{
    // An offset equal to the size is accepted: it is the end position, with nothing remaining.
    if (offset > m_bytes.size()) {
        m_ok = false;
        return false;
    }
    m_pos = offset;
    return true;
}

bool ByteReader::skip(std::size_t count)
{
    const std::uint8_t* unused = nullptr;
    return take(count, unused);
}

bool ByteReader::take(std::size_t count, const std::uint8_t*& out)
{
    // Compared with what remains rather than by adding count to the position, because that sum
    // could wrap for a huge count.
    if (count > remaining()) {
        m_ok = false;
        return false;
    }
    out = m_bytes.data() + m_pos;
    m_pos += count;
    return true;
}

std::uint8_t ByteReader::u8()
{
    const std::uint8_t* p = nullptr;
    return take(1, p) ? p[0] : 0;
}

std::uint16_t ByteReader::u16()
{
    const std::uint8_t* p = nullptr;
    return take(2, p) ? loadLe<std::uint16_t>(p) : 0;
}

std::uint32_t ByteReader::u32()
{
    const std::uint8_t* p = nullptr;
    return take(4, p) ? loadLe<std::uint32_t>(p) : 0;
}

std::uint64_t ByteReader::u64()
{
    const std::uint8_t* p = nullptr;
    return take(8, p) ? loadLe<std::uint64_t>(p) : 0;
}

bool ByteReader::bytes(std::span<std::uint8_t> out)
{
    const std::uint8_t* p = nullptr;
    if (!take(out.size(), p)) {
        return false;
    }
    // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
    if (!out.empty()) {
        std::memcpy(out.data(), p, out.size());
    }
    return true;
}

// Returns a window onto the reader's own bytes, not a copy, so it is valid as long as they are. An
// empty result can mean failure or a count of zero; ok() tells them apart.
std::span<const std::uint8_t> ByteReader::view(std::size_t count)
{
    const std::uint8_t* p = nullptr;
    if (!take(count, p)) {
        return {};
    }
    return {p, count};
}

std::string ByteReader::fixedText(std::size_t width)
{
    const std::uint8_t* p = nullptr;
    if (!take(width, p)) {
        return {};
    }
    const auto* end = std::find(p, p + width, std::uint8_t{0});
    return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p));
}

std::optional<std::string> ByteReader::cString()
{
    const std::uint8_t* begin = m_bytes.data() + std::min(m_pos, m_bytes.size());
    const std::uint8_t* limit = m_bytes.data() + m_bytes.size();
    const auto* end = std::find(begin, limit, std::uint8_t{0});
    // The position stays where it was, so the unterminated text can still be read another way,
    // though ok() remains false.
    if (end == limit) {
        m_ok = false;
        return std::nullopt;
    }
    std::string text(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    m_pos += text.size() + 1;
    return text;
}

std::uint8_t ByteReader::u8At(std::size_t offset) const
{
    // An offset out of range reads as zero and, unlike the sequential reads, leaves ok() as it is.
    return offset < m_bytes.size() ? m_bytes[offset] : 0;
}

std::uint16_t ByteReader::u16At(std::size_t offset) const
{
    return offset + 2 <= m_bytes.size() ? loadLe<std::uint16_t>(m_bytes.data() + offset) : 0;
}

std::uint32_t ByteReader::u32At(std::size_t offset) const
{
    return offset + 4 <= m_bytes.size() ? loadLe<std::uint32_t>(m_bytes.data() + offset) : 0;
}

// ---- ByteWriter ----

bool ByteWriter::seek(std::size_t offset)
{
    if (offset > m_bytes.size()) {
        m_ok = false;
        return false;
    }
    m_pos = offset;
    return true;
}

bool ByteWriter::skip(std::size_t count)
{
    // On a writer over an empty span take(0) may return null without having failed, hence the
    // extra test.
    return take(count) != nullptr || count == 0;
}

std::uint8_t* ByteWriter::take(std::size_t count)
{
    if (count > remaining()) {
        m_ok = false;
        return nullptr;
    }
    std::uint8_t* p = m_bytes.data() + m_pos;
    m_pos += count;
    return p;
}

bool ByteWriter::u8(std::uint8_t value)
{
    std::uint8_t* p = take(1);
    if (p)
        *p = value;
    return p != nullptr;
}

bool ByteWriter::u16(std::uint16_t value)
{
    std::uint8_t* p = take(2);
    if (p)
        storeLe(p, value);
    return p != nullptr;
}

bool ByteWriter::u32(std::uint32_t value)
{
    std::uint8_t* p = take(4);
    if (p)
        storeLe(p, value);
    return p != nullptr;
}

bool ByteWriter::u64(std::uint64_t value)
{
    std::uint8_t* p = take(8);
    if (p)
        storeLe(p, value);
    return p != nullptr;
}

bool ByteWriter::bytes(std::span<const std::uint8_t> data)
{
    if (data.empty()) {
        return true;
    }
    std::uint8_t* p = take(data.size());
    if (p)
        std::memcpy(p, data.data(), data.size());
    return p != nullptr;
}

bool ByteWriter::zeros(std::size_t count)
{
    std::uint8_t* p = take(count);
    if (p && count)
        std::memset(p, 0, count);
    return p != nullptr || count == 0;
}

bool ByteWriter::fixedText(std::string_view text, std::size_t width)
{
    std::uint8_t* p = take(width);
    if (!p || width == 0) {
        return p != nullptr;
    }
    const std::size_t n = textCut(text, width - 1);
    if (n > 0) { // an empty view may carry a null pointer, which memcpy must never see
        std::memcpy(p, text.data(), n);
    }
    std::memset(p + n, 0, width - n);
    return true;
}

bool ByteWriter::cString(std::string_view text)
{
    // Text and NUL are claimed together, so a text that misses by one byte writes nothing.
    std::uint8_t* p = take(text.size() + 1);
    if (!p) {
        return false;
    }
    if (!text.empty()) {
        std::memcpy(p, text.data(), text.size());
    }
    p[text.size()] = 0;
    return true;
}

bool ByteWriter::cStringCut(std::string_view text, std::size_t limit)
{
    limit = std::min(limit, m_bytes.size());
    if (m_pos >= limit) {
        m_ok = false;
        return false;
    }
    const std::size_t room = limit - m_pos - 1;
    return cString(text.substr(0, textCut(text, room)));
}

void ByteWriter::u8At(std::size_t offset, std::uint8_t value)
{
    // The position does not move, so a length or offset can be filled in after the data behind it;
    // a miss does clear ok().
    if (offset < m_bytes.size())
        m_bytes[offset] = value;
    else
        m_ok = false;
}

void ByteWriter::u16At(std::size_t offset, std::uint16_t value)
{
    if (offset + 2 <= m_bytes.size())
        storeLe(m_bytes.data() + offset, value);
    else
        m_ok = false;
}

void ByteWriter::u32At(std::size_t offset, std::uint32_t value)
{
    if (offset + 4 <= m_bytes.size())
        storeLe(m_bytes.data() + offset, value);
    else
        m_ok = false;
}

// ---- ByteBuffer ----

void ByteBuffer::u16(std::uint16_t value)
{
    std::uint8_t b[2];
    storeLe(b, value);
    bytes(b);
}

void ByteBuffer::u32(std::uint32_t value)
{
    std::uint8_t b[4];
    storeLe(b, value);
    bytes(b);
}

void ByteBuffer::u64(std::uint64_t value)
{
    std::uint8_t b[8];
    storeLe(b, value);
    bytes(b);
}

void ByteBuffer::fixedText(std::string_view text, std::size_t width)
{
    if (width == 0) {
        return;
    }
    const std::size_t n = textCut(text, width - 1);
    bytes(asBytes(text.substr(0, n)));
    zeros(width - n);
}

void ByteBuffer::cString(std::string_view text)
{
    bytes(asBytes(text));
    u8(0);
}

// Borrows the text's memory without a NUL, so the text must outlive the span.
std::span<const std::uint8_t> asBytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

} // namespace veskar::platform
