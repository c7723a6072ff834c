/*
 * Reads and writes fields in the body of a record held elsewhere, by packet offset. Number reads
 * go through a reader that covers only the body, so the offset is shifted by the header size; text
 * and byte reads cut the record itself through rest(). Writes of single fields share fieldAt(),
 * which checks the whole field before a byte changes.
 */
#include "core/packet_body.h"

#include <algorithm>

namespace veskar::core {

namespace {

constexpr std::size_t bodyOffset = Packet::bodyOffset;
// Stands for "outside the body" in relative offsets, so every bounds-checked read yields zero.
constexpr std::size_t outsideOffset = static_cast<std::size_t>(-1) / 2;

} // namespace

platform::ByteReader BodyReader::body() const
{
    // subspan() must not start past the end, so a record without a body gives an empty reader.
    return platform::ByteReader(m_record.size() > bodyOffset ? m_record.subspan(bodyOffset)
                                                             : std::span<const std::uint8_t>{});
}

std::size_t BodyReader::relative(std::size_t offset) const
{
    // Offset 30 becomes 2. Offset 5 would wrap around on subtraction, so it is sent outside the
    // body instead.
    return offset >= bodyOffset ? offset - bodyOffset : outsideOffset;
}

std::string BodyReader::text(std::size_t offset, std::size_t width) const
{
    const auto field = bytes(offset, width);
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    // With no NUL in the field, all the bytes found become text.
    return std::string(field.begin(), end);
}

std::span<const std::uint8_t> BodyReader::bytes(std::size_t offset, std::size_t count) const
{
    const auto tail = rest(offset);
    return tail.first(std::min(count, tail.size()));
}

std::span<const std::uint8_t> BodyReader::rest(std::size_t offset) const
{
    if (offset < bodyOffset || offset >= m_record.size()) {
        return {};
    }
    return m_record.subspan(offset);
}

std::optional<platform::ByteWriter> BodyWriter::fieldAt(std::size_t offset, std::size_t width)
{
    // The width is compared with what is left, since offset + width could overflow: in 436 bytes,
    // offset 430 takes width 6 but not 7.
    if (offset < bodyOffset || offset > m_record.size() || width > m_record.size() - offset) {
        return std::nullopt;
    }
    return platform::ByteWriter(m_record.subspan(offset, width));
}

bool BodyWriter::u8(std::size_t offset, std::uint8_t value)
{
    auto field = fieldAt(offset, 1);
    return field && field->u8(value);
}

bool BodyWriter::u16(std::size_t offset, std::uint16_t value)
{
    auto field = fieldAt(offset, 2);
    return field && field->u16(value);
}

bool BodyWriter::u32(std::size_t offset, std::uint32_t value)
{
    auto field = fieldAt(offset, 4);
    return field && field->u32(value);
}

bool BodyWriter::text(std::size_t offset, std::string_view value, std::size_t width)
{
    auto field = fieldAt(offset, width);
    return field && field->fixedText(nonNullText(value), width);
}

bool BodyWriter::bytes(std::size_t offset, std::span<const std::uint8_t> data)
{
    auto field = fieldAt(offset, data.size());
    return field && field->bytes(data);
}

bool BodyWriter::clear(std::size_t offset, std::size_t count)
{
    auto field = fieldAt(offset, count);
    return field && field->zeros(count);
}

platform::ByteWriter BodyWriter::writerAt(std::size_t offset)
{
    if (offset < bodyOffset || offset > m_record.size()) {
        return platform::ByteWriter({});
    }
    return platform::ByteWriter(m_record.subspan(offset));
}

} // namespace veskar::core
