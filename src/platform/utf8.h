#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veskar::platform::utf8 {

inline constexpr char32_t replacementCharacter = 0xFFFD;
inline constexpr char32_t codePointMax = 0x10FFFF;
inline constexpr std::size_t sequenceBytesMax = 4;

// Decodes the sequence at text[pos] and moves pos past it. Malformed input (a stray continuation
// byte, an overlong form, a surrogate, a value beyond U+10FFFF, a sequence cut short) yields the
// replacement character and moves one byte on, so every byte is looked at once.
char32_t decode(std::string_view text, std::size_t& pos);
// The bytes of one character; a surrogate or a value beyond U+10FFFF is written as U+FFFD.
void append(std::string& out, char32_t codePoint);

// Whether every byte belongs to a well-formed sequence.
bool isValid(std::string_view text);
// Well-formed and holding at least one character of more than one byte: a text written in UTF-8
// rather than in a single-byte code page. Pure ASCII reads the same either way and says no.
bool isMultiByte(std::string_view text);

// The length of the longest start of text of at most bytesMax bytes that ends between two
// characters. Meant for well-formed text; a malformed one is cut where bytesMax says.
std::size_t cutPoint(std::string_view text, std::size_t bytesMax);

} // namespace veskar::platform::utf8
