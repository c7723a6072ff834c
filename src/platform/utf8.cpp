/*
 * Converts between UTF-8 bytes and code points, and answers questions about whole texts. decode
 * alone judges whether a sequence is well-formed; shapeOf walks a text with it, and isValid and
 * isMultiByte take their answers from that walk. cutPoint decodes nothing and looks only at byte
 * patterns. No state is kept between calls.
 */
#include "platform/utf8.h"

#include <cstdint>

namespace veskar::platform::utf8 {

namespace {

bool isContinuation(std::uint8_t byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

// pos must lie inside the text, as the lead byte is read before any bounds check. A failure passes
// over the lead alone, so the bytes behind it are decoded anew: E2 82 41 gives two replacement
// characters, then 'A'.
char32_t decode(std::string_view text, std::size_t& pos)
{
    const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byteAt(pos);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++pos;
        return replacementCharacter;
    }
    // Must come before the loop, which reads up to length - 1 bytes beyond pos.
    if (pos + length > text.size()) {
        ++pos;
        return replacementCharacter;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = byteAt(pos + i);
        if (!isContinuation(next)) {
            ++pos;
            return replacementCharacter;
        }
        // Each continuation byte adds six bits: C3 A9 starts with 0x03 and ends as 0x03 << 6 |
        // 0x29 = 0xE9.
        value = (value << 6) | (next & 0x3F);
    }
    // The bit tests alone let C0 80 through as 0, which the minimum of 0x80 rejects as overlong.
    // Leads F5 to F7 also get this far and fail on the upper limit.
    if (value < minimum || value > codePointMax || (value >= 0xD800 && value <= 0xDFFF)) {
        ++pos;
        return replacementCharacter;
    }
    pos += length;
    return value;
}

void append(std::string& out, char32_t c)
{
    if (c > codePointMax || (c >= 0xD800 && c <= 0xDFFF)) {
        c = replacementCharacter;
    }
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

namespace {

// Walks the text once: whether it is well-formed, and whether it has a sequence of several bytes.
// The text "\xEF\xBF\xBD" is the replacement character itself and well-formed.
struct Shape {
    bool valid = true;
    bool multiByte = false;
};

Shape shapeOf(std::string_view text)
{
    Shape shape;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (static_cast<std::uint8_t>(text[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        const char32_t c = decode(text, pos);
        // The step length tells an error from a genuine U+FFFD, which takes three bytes.
        if (c == replacementCharacter && pos - start == 1) {
            shape.valid = false;
            return shape;
        }
        shape.multiByte = true;
    }
    return shape;
}

} // namespace

bool isValid(std::string_view text)
{
    return shapeOf(text).valid;
}

bool isMultiByte(std::string_view text)
{
    const Shape shape = shapeOf(text);
    // multiByte may already be set when the walk stops at an error, so valid has to hold too.
    return shape.valid && shape.multiByte;
}

std::size_t cutPoint(std::string_view text, std::size_t bytesMax)
{
    if (text.size() <= bytesMax) {
        return text.size();
    }
    std::size_t cut = bytesMax;
    // Back over the continuation bytes of the character the limit falls into, but never further
    // than one character could be long: a malformed run is cut where the limit says.
    std::size_t backed = 0;
    // text[cut] is in range, since cut starts at bytesMax, here below text.size(). With 61 C3 A9
    // and a limit of 2, text[2] is a continuation byte, so the cut moves back to 1.
    while (cut > 0 && backed < sequenceBytesMax - 1 && isContinuation(static_cast<std::uint8_t>(text[cut]))) {
        --cut;
        ++backed;
    }
    if (isContinuation(static_cast<std::uint8_t>(text[cut]))) {
        return bytesMax;
    }
    return cut;
}

} // namespace veskar::platform::utf8
