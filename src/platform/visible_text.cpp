/*
 * Rewrites UTF-8 text so that control and reordering characters show as visible signs. Both walks
 * step through the text with utf8::decode, replace by code point and copy the remaining characters
 * byte for byte. visibleLine and visibleText share one walk and differ only in keepLines.
 */
#include "platform/visible_text.h"

#include "platform/utf8.h"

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

// The Arabic letter mark, the two direction marks, the embeddings and overrides, and the isolates.
bool reordersText(char32_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

std::string visible(std::string_view utf8, bool keepLines)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        std::size_t next = at;
        const char32_t c = utf8::decode(utf8, next);
        const std::size_t length = next - at;
        // A CR right before LF is dropped and the next pass writes the LF; a lone CR falls through
        // and becomes a picture.
        if (keepLines && (c == '\n' || c == '\t')) {
            out += static_cast<char>(c);
        } else if (keepLines && c == '\r' && at + 1 < utf8.size() && utf8[at + 1] == '\n') {
            // CR LF ends a line as LF does
        } else if (c < 0x20) {
            // The pictures follow the order of the controls: ESC, 0x1B, becomes U+241B.
            utf8::append(out, controlPicturesStart + c);
        } else if (c == static_cast<char32_t>(asciiDelete)) {
            // DEL needs its own constant, because the offset would give U+247F.
            utf8::append(out, deletePicture);
        } else if ((c >= c1First && c <= c1Last) || reordersText(c)) {
            utf8::append(out, replacement);
        } else if (c == replacement && length == 1) {
            // Without this branch the malformed byte itself would be copied to the output.
            utf8::append(out, replacement);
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

std::string caretNotation(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t next = at;
        const char32_t c = utf8::decode(text, next);
        const std::size_t length = next - at;
        // Tabs and line ends get no exception here: LF becomes "^J" and tab "^I".
        if (c < 0x20) {
            out += '^';
            out += static_cast<char>(c + caretOffset);
        } else if (c == static_cast<char32_t>(asciiDelete)) {
            out += "^?";
        } else if ((c >= c1First && c <= c1Last) || reordersText(c) || (c == replacement && length == 1)) {
            utf8::append(out, replacement);
        } else {
            out.append(text.substr(at, length));
        }
        at = next;
    }
    return out;
}

} // namespace veskar::platform
