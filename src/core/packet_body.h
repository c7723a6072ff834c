#pragma once

#include "core/packet.h"
#include "platform/byte_io.h"
#include "platform/ipv4.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veskar::core {

// Width of the fixed text fields (nicks, computer names, room names, passwords): 15 characters
// and the NUL.
inline constexpr std::size_t textFieldBytes = 16;

// An empty view may carry a null pointer, which must never reach memcpy, even for zero bytes.
constexpr std::string_view nonNullText(std::string_view text)
{
    return text.data() != nullptr ? text : std::string_view("");
}

// Read access to a record's body. Offsets are packet offsets, as in the layout tables (the body
// starts at 28); an offset inside the header or past the record reads as zero, never out of bounds.
// Works on a Packet and on any longer record with the same header (a large packet).
class BodyReader {
public:
    explicit BodyReader(const Packet& packet) : m_record(packet.bytes()) {}
    explicit BodyReader(const Packet&&) = delete; // would outlive the bytes it reads
    explicit BodyReader(std::span<const std::uint8_t> record) : m_record(record) {}

    std::uint8_t u8(std::size_t offset) const { return body().u8At(relative(offset)); }
    std::uint16_t u16(std::size_t offset) const { return body().u16At(relative(offset)); }
    std::uint32_t u32(std::size_t offset) const { return body().u32At(relative(offset)); }
    platform::Ipv4Address address(std::size_t offset) const
    {
        return platform::Ipv4Address::fromWire(u32(offset));
    }
    // A NUL-terminated text in a field of width bytes (stops at the NUL or the field's end).
    std::string text(std::size_t offset, std::size_t width) const;
    std::string textField(std::size_t offset) const { return text(offset, textFieldBytes); }
    // Up to count bytes from offset, fewer where the record ends.
    std::span<const std::uint8_t> bytes(std::size_t offset, std::size_t count) const;
    // Everything from offset to the record's end.
    std::span<const std::uint8_t> rest(std::size_t offset) const;
    // A sequential reader from offset, for string runs and listings.
    platform::ByteReader readerAt(std::size_t offset) const { return platform::ByteReader(rest(offset)); }

private:
    platform::ByteReader body() const;
    std::size_t relative(std::size_t offset) const;

    std::span<const std::uint8_t> m_record;
};

// Write access to a record's body with the same offsets. A write that would touch the header or
// run past the record fails as a whole and returns false.
class BodyWriter {
public:
    explicit BodyWriter(Packet& packet) : m_record(packet.bytes()) {}
    explicit BodyWriter(std::span<std::uint8_t> record) : m_record(record) {}

    bool u8(std::size_t offset, std::uint8_t value);
    bool u16(std::size_t offset, std::uint16_t value);
    bool u32(std::size_t offset, std::uint32_t value);
    bool address(std::size_t offset, platform::Ipv4Address value) { return u32(offset, value.wire()); }
    // At most width-1 characters and NULs to the field's end; longer text is cut.
    bool text(std::size_t offset, std::string_view value, std::size_t width);
    bool textField(std::size_t offset, std::string_view value) { return text(offset, value, textFieldBytes); }
    bool bytes(std::size_t offset, std::span<const std::uint8_t> data);
    bool clear(std::size_t offset, std::size_t count);
    // A sequential writer from offset to the record's end, for string runs.
    platform::ByteWriter writerAt(std::size_t offset);

private:
    std::optional<platform::ByteWriter> fieldAt(std::size_t offset, std::size_t width);

    std::span<std::uint8_t> m_record;
};

} // namespace veskar::core
