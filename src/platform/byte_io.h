#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::platform {

// Bounds-checked little-endian reading of outside bytes. A read past the end fails (the reader
// remembers it: ok() turns false) and yields zero; nothing ever indexes past the span.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t size() const { return m_bytes.size(); }
    std::size_t position() const { return m_pos; }
    std::size_t remaining() const { return m_pos <= m_bytes.size() ? m_bytes.size() - m_pos : 0; }
    bool ok() const { return m_ok; }

    bool seek(std::size_t offset);
    bool skip(std::size_t count);

    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    std::uint64_t u64();
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

    // Copies count bytes; fails (and leaves out untouched) when fewer remain.
    bool bytes(std::span<std::uint8_t> out);
    std::span<const std::uint8_t> view(std::size_t count);

    // A fixed field of width bytes holding a NUL-terminated text: the text stops at the first NUL
    // or at the field's end, and the reader moves past the whole field.
    std::string fixedText(std::size_t width);
    // A NUL-terminated text of a string run; without a NUL before the end it fails.
    std::optional<std::string> cString();

    // Fixed-offset access that leaves the position alone.
    std::uint8_t u8At(std::size_t offset) const;
    std::uint16_t u16At(std::size_t offset) const;
    std::uint32_t u32At(std::size_t offset) const;

private:
    bool take(std::size_t count, const std::uint8_t*& out);

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

// Bounds-checked little-endian writing into a fixed buffer. A write that does not fit fails as a
// whole (ok() turns false) and changes nothing.
class ByteWriter {
public:
    explicit ByteWriter(std::span<std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t size() const { return m_bytes.size(); }
    std::size_t position() const { return m_pos; }
    std::size_t remaining() const { return m_pos <= m_bytes.size() ? m_bytes.size() - m_pos : 0; }
    bool ok() const { return m_ok; }

    bool seek(std::size_t offset);
    bool skip(std::size_t count);

    bool u8(std::uint8_t value);
    bool u16(std::uint16_t value);
    bool u32(std::uint32_t value);
    bool u64(std::uint64_t value);
    bool bytes(std::span<const std::uint8_t> data);
    bool zeros(std::size_t count);

    // Writes text into a fixed field of width bytes: at most width-1 characters, then NULs to the
    // field's end. Longer text is cut.
    bool fixedText(std::string_view text, std::size_t width);
    // Appends text and its NUL (a string-run entry); fails when it does not fit whole.
    bool cString(std::string_view text);
    // Appends as much of text as fits with its NUL in front of limit (exclusive end offset).
    bool cStringCut(std::string_view text, std::size_t limit);

    void u8At(std::size_t offset, std::uint8_t value);
    void u16At(std::size_t offset, std::uint16_t value);
    void u32At(std::size_t offset, std::uint32_t value);

private:
    std::uint8_t* take(std::size_t count);

    std::span<std::uint8_t> m_bytes;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

// A growing little-endian writer for formats whose size is not known beforehand (files, listings).
class ByteBuffer {
public:
    void u8(std::uint8_t value) { m_data.push_back(value); }
    void u16(std::uint16_t value);
    void u32(std::uint32_t value);
    void u64(std::uint64_t value);
    void bytes(std::span<const std::uint8_t> data) { m_data.insert(m_data.end(), data.begin(), data.end()); }
    void zeros(std::size_t count) { m_data.insert(m_data.end(), count, 0); }
    void fixedText(std::string_view text, std::size_t width);
    void cString(std::string_view text);

    std::size_t size() const { return m_data.size(); }
    const std::vector<std::uint8_t>& data() const { return m_data; }
    std::vector<std::uint8_t> take() { return std::move(m_data); }

private:
    std::vector<std::uint8_t> m_data;
};

std::span<const std::uint8_t> asBytes(std::string_view text);

} // namespace veskar::platform
