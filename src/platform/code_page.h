#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veskar::platform {

// A single-byte code page: the character set of every text on the wire and in the program's
// files. Texts stay bytes inside the program and become UTF-8 only where a person sees them.
//
// The tables are built once, from iconv, when the code page is made; afterwards nothing depends
// on iconv or on the process locale. A byte the code page leaves undefined (0x81 in
// Windows-1252) stands for the C1 control with the same number, so every byte survives a trip
// through UTF-8 and back; where that control is already taken it becomes U+FFFD.
class CodePage {
public:
    static constexpr char unmappableByte = '?';
    static constexpr char32_t replacementCharacter = 0xFFFD;
    // More undefined bytes than this and the name is not a single-byte code page we can use.
    static constexpr int undefinedBytesMax = 32;

    // The default: Windows-1252. Always available (with a built-in table if iconv lacks it).
    static const CodePage& windows1252();
    // A code page by iconv name ("WINDOWS-1250", "CP1251"...); nullptr when iconv does not know
    // it or it is not a single-byte code page whose lower half is ASCII.
    static std::unique_ptr<CodePage> create(const std::string& iconvName);

    const std::string& name() const { return m_name; }

    std::string toUtf8(std::string_view bytes) const;
    // Characters the code page lacks, and malformed UTF-8, become '?'.
    std::string fromUtf8(std::string_view utf8) const;
    // The characters of a UTF-8 text that the code page lacks, each once and in the order they
    // first come (malformed UTF-8 as U+FFFD), so the user can be told before anything is lost.
    std::vector<std::string> missingCharacters(std::string_view utf8) const;

    char32_t codePoint(std::uint8_t byte) const { return m_codePoints[byte]; }
    // The byte for a character; -1 when the code page lacks it.
    int byteFor(char32_t codePoint) const;
    // True when iconv left the byte undefined.
    bool isDefined(std::uint8_t byte) const { return m_defined[byte]; }

    std::uint8_t toUpper(std::uint8_t byte) const { return m_upper[byte]; }
    std::uint8_t toLower(std::uint8_t byte) const { return m_lower[byte]; }
    std::string toUpper(std::string_view text) const;
    std::string toLower(std::string_view text) const;

    // Comparison without regard to case: both sides folded to upper case and back to lower, so
    // every spelling of a letter (final sigma, dotless i) meets the same byte. The order is that
    // of the folded bytes taken unsigned.
    bool equalNoCase(std::string_view a, std::string_view b) const;
    int compareNoCase(std::string_view a, std::string_view b) const;

private:
    CodePage() = default;
    // Fills the tables from byte -> character; false when they do not make a usable code page.
    bool build(const std::array<char32_t, 256>& codePoints);

    std::string m_name;
    std::array<char32_t, 256> m_codePoints{};
    std::array<bool, 256> m_defined{};
    std::array<std::uint8_t, 256> m_upper{};
    std::array<std::uint8_t, 256> m_lower{};
    std::array<std::uint8_t, 256> m_fold{};
    std::unordered_map<char32_t, std::uint8_t> m_bytes;
};

} // namespace veskar::platform
