/*
 * Turns untrusted text into a form whose control characters show as signs. visibleLine() and
 * visibleText() share one loop, visible(), which takes one code point at a time from decode() and
 * copies it, swaps it for a sign or, for the CR of a CR LF, drops it. caretNotation() stands
 * apart: it works byte by byte and knows nothing of UTF-8.
 */
#include "platform/visible_text.h"

#include <cstdint>

namespace veskar::platform {

namespace {

constexpr char32_t controlPicturesStart = 0x2400; // U+2400 SYMBOL FOR NULL
constexpr char32_t deletePicture = 0x2421;
constexpr char32_t replacement = 0xFFFD;
constexpr char32_t c1First = 0x80;
constexpr char32_t c1Last = 0x9F;
constexpr char asciiDelete = 0x7F;
constexpr char caretOffset = 0x40; // ESC (0x1B) + 0x40 = '['

// Arabic letter mark, the left-to-right and right-to-left marks, then the ranges of embeddings and
// overrides and of isolates.
bool reordersText(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code point at text[at] and its length; replacement with length 1 for a byte that does not
// start a well-formed sequence (overlong forms and surrogates included).
char32_t decode(std::string_view text, std::size_t at, std::size_t& length)
{
    // char may be signed; without the cast a byte such as 0xE2 would be negative and miss the
    // range tests.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    length = 1;
    if (lead < 0x80) {
        return lead;
    }
    std::size_t count = 0;
    char32_t c = 0;
    char32_t smallest = 0;
    // C0 and C1 could only begin overlong forms, and F5 upwards would pass U+10FFFF, so they are
    // not lead bytes here.
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 1;
        c = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 2;
        c = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 3;
        c = lead & 0x07;
        smallest = 0x10000;
    } else {
        return replacement;
    }
    if (text.size() - at <= count) { // fewer bytes left than the sequence needs
        return replacement;
    }
    for (std::size_t i = 1; i <= count; ++i) {
        const std::uint8_t next = byte(at + i);
        if ((next & 0xC0) != 0x80) {
            return replacement;
        }
        // Each following byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        c = (c << 6) | (next & 0x3F);
    }
    // E0 80 80 gives 0, below 0x800, so it is overlong; F4 90 80 80 gives 0x110000, past the last
    // code point. length is still 1, so the bytes after the lead are decoded afresh.
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return replacement;
    }
    length = count + 1;
    return c;
}

std::string visible(std::string_view utf8, bool keepLines)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t length = 1;
        const char32_t c = decode(utf8, at, length);
        if (keepLines && (c == '\n' || c == '\t')) {
            // Only the CR is dropped; the LF is added on the next turn. A lone CR goes on to the
            // next branch and shows as U+240D.
            out += static_cast<char>(c);
        } else if (keepLines && c == '\r' && at + 1 < utf8.size() && utf8[at + 1] == '\n') {
            // CR LF ends a line as LF does
        } else if (c < 0x20) {
            appendUtf8(out, controlPicturesStart + c);
        } else if (c == static_cast<char32_t>(asciiDelete)) {
            appendUtf8(out, deletePicture);
        } else if ((c >= c1First && c <= c1Last) || reordersText(c)) {
            // A C1 control arrives here as two bytes, such as C2 9B; a bare 9B is not UTF-8 and
            // takes the next branch.
            appendUtf8(out, replacement);
        } else if (c == replacement && length == 1) {
            // Length 1 marks a failed decode, whose raw byte must not be copied. A real U+FFFD in
            // the input has length 3 and is copied below.
            appendUtf8(out, replacement);
        } else {
            out.append(utf8.substr(at, length));
        }
        at += length;
    }
    return out;
}

} // namespace

std::string visibleLine(std::string_view utf8)
{
    return visible(utf8, false);
}

std::string visibleText(std::string_view utf8)
{
    return visible(utf8, true);
}

std::string caretNotation(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Unsigned, so that bytes from 0x80 up do not compare as negative and pass for controls.
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x20) {
            out += '^';
            out += static_cast<char>(byte + caretOffset);
        } else if (c == asciiDelete) {
            out += "^?";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace veskar::platform
