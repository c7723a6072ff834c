#include "platform/code_page.h"

#include "platform/byte_io.h"
#include "platform/letter_case.h"
#include "platform/utf8.h"

#include <algorithm>
#include <iconv.h>

namespace veskar::platform {

namespace {

// Lies beyond U+10FFFF, the last Unicode code point, so it cannot be mistaken for a real
// character.
constexpr char32_t undefinedMark = 0xFFFFFFFF;

// Windows-1252's upper control range; the rest of the code page is Latin-1. The default code page
// is built from it, not asked of iconv: it never fails, and a start loads no converter.
constexpr std::array<char32_t, 32> windows1252High = {
    0x20AC,        undefinedMark, 0x201A, 0x0192, 0x201E, 0x2026,        0x2020, 0x2021,
    0x02C6,        0x2030,        0x0160, 0x2039, 0x0152, undefinedMark, 0x017D, undefinedMark,
    undefinedMark, 0x2018,        0x2019, 0x201C, 0x201D, 0x2022,        0x2013, 0x2014,
    0x02DC,        0x2122,        0x0161, 0x203A, 0x0153, undefinedMark, 0x017E, 0x0178,
};

// Asks iconv what each byte is, alone. Undefined bytes (and any that iconv turns into more than
// one character) come back as undefinedMark. False when iconv does not know the name.
bool readFromIconv(const std::string& name, std::array<char32_t, 256>& codePoints)
{
    // Naming the byte order keeps iconv from putting a byte order mark in front, which would spoil
    // the four-byte test below, and matches the little-endian ByteReader.
    iconv_t converter = iconv_open("UTF-32LE", name.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    for (int value = 0; value < 256; ++value) {
        char in = static_cast<char>(value);
        std::uint8_t out[16] = {};
        char* inPtr = &in;
        char* outPtr = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1;
        std::size_t outLeft = sizeof(out);
        iconv(converter, nullptr, nullptr, nullptr, nullptr); // a fresh shift state per byte
        const std::size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
        const std::size_t produced = sizeof(out) - outLeft;
        codePoints[static_cast<std::size_t>(value)] = undefinedMark;
        // Exactly four bytes means exactly one code point. A lead byte of a multibyte encoding
        // fails alone and stays undefined.
        if (result != static_cast<std::size_t>(-1) && inLeft == 0 && produced == 4) {
            ByteReader reader(std::span<const std::uint8_t>(out, produced));
            codePoints[static_cast<std::size_t>(value)] = reader.u32();
        }
    }
    iconv_close(converter);
    return true;
}

} // namespace

const CodePage& CodePage::windows1252()
{
    static const std::unique_ptr<CodePage> instance = [] {
        std::array<char32_t, 256> codePoints{};
        for (std::size_t i = 0; i < 256; ++i) {
            codePoints[i] = i >= 0x80 && i < 0xA0 ? windows1252High[i - 0x80] : static_cast<char32_t>(i);
        }
        std::unique_ptr<CodePage> builtIn(new CodePage()); // private constructor
        builtIn->m_name = "WINDOWS-1252";
        builtIn->build(codePoints);
        return builtIn;
    }();
    return *instance;
}

std::unique_ptr<CodePage> CodePage::create(const std::string& iconvName)
{
    std::array<char32_t, 256> codePoints{};
    // An empty name is refused here, before iconv_open could give it a meaning of its own.
    if (iconvName.empty() || !readFromIconv(iconvName, codePoints)) {
        return nullptr;
    }
    std::unique_ptr<CodePage> made(new CodePage()); // private constructor
    made->m_name = iconvName;
    if (!made->build(codePoints)) {
        return nullptr;
    }
    return made;
}

bool CodePage::build(const std::array<char32_t, 256>& codePoints)
{
    int undefined = 0;
    for (std::size_t i = 0; i < 256; ++i) {
        const char32_t c = codePoints[i];
        if (i < 0x80 && c != i) {
            return false; // the protocol's own texts are ASCII and must stay readable
        }
        m_defined[i] = c != undefinedMark;
        undefined += m_defined[i] ? 0 : 1;
        m_codePoints[i] = c;
        if (m_defined[i]) {
            m_bytes.emplace(c, static_cast<std::uint8_t>(i)); // the first byte wins a duplicate
        }
    }
    if (undefined > undefinedBytesMax) {
        return false;
    }
    for (std::size_t i = 0; i < 256; ++i) {
        if (m_defined[i]) {
            continue;
        }
        const auto control = static_cast<char32_t>(i);
        const bool controlFree = m_bytes.count(control) == 0;
        m_codePoints[i] = controlFree ? control : replacementCharacter;
        if (controlFree) {
            m_bytes.emplace(control, static_cast<std::uint8_t>(i));
        }
    }
    for (std::size_t i = 0; i < 256; ++i) {
        const auto self = static_cast<std::uint8_t>(i);
        const int upper = m_defined[i] ? byteFor(simpleUpper(m_codePoints[i])) : -1;
        const int lower = m_defined[i] ? byteFor(simpleLower(m_codePoints[i])) : -1;
        m_upper[i] = upper >= 0 ? static_cast<std::uint8_t>(upper) : self;
        m_lower[i] = lower >= 0 ? static_cast<std::uint8_t>(lower) : self;
    }
    for (std::size_t i = 0; i < 256; ++i) {
        m_fold[i] = m_lower[m_upper[i]];
    }
    return true;
}

int CodePage::byteFor(char32_t codePoint) const
{
    // Needs no lookup, because build() refuses a page whose lower half is not ASCII.
    if (codePoint < 0x80) {
        return static_cast<int>(codePoint);
    }
    const auto it = m_bytes.find(codePoint);
    return it == m_bytes.end() ? -1 : it->second;
}

std::string CodePage::toUtf8(std::string_view bytes) const
{
    std::string out;
    out.reserve(bytes.size());
    for (const char byte : bytes) {
        utf8::append(out, m_codePoints[static_cast<std::uint8_t>(byte)]);
    }
    return out;
}

std::string CodePage::fromUtf8(std::string_view utf8) const
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t c = utf8::decode(utf8, pos);
        const int byte = c == replacementCharacter ? -1 : byteFor(c);
        out.push_back(byte >= 0 ? static_cast<char>(byte) : unmappableByte);
    }
    return out;
}

std::vector<std::string> CodePage::missingCharacters(std::string_view utf8) const
{
    std::vector<std::string> missing;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const char32_t c = utf8::decode(utf8, pos);
        if (c != replacementCharacter && byteFor(c) >= 0) {
            continue;
        }
        const std::string character =
            c == replacementCharacter ? std::string("\uFFFD") : std::string(utf8.substr(start, pos - start));
        if (std::find(missing.begin(), missing.end(), character) == missing.end()) {
            missing.push_back(character);
        }
    }
    return missing;
}

std::string CodePage::toUpper(std::string_view text) const
{
    // Case changes swap byte for byte, so the length stays the same.
    std::string out(text);
    for (char& byte : out) {
        byte = static_cast<char>(m_upper[static_cast<std::uint8_t>(byte)]);
    }
    return out;
}

std::string CodePage::toLower(std::string_view text) const
{
    std::string out(text);
    for (char& byte : out) {
        byte = static_cast<char>(m_lower[static_cast<std::uint8_t>(byte)]);
    }
    return out;
}

bool CodePage::equalNoCase(std::string_view a, std::string_view b) const
{
    return a.size() == b.size() && compareNoCase(a, b) == 0;
}

int CodePage::compareNoCase(std::string_view a, std::string_view b) const
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        // The order is that of folded byte values, not of an alphabet: "_" (0x5F) comes before
        // both "a" and "A", since both count as 0x61.
        const int left = m_fold[static_cast<std::uint8_t>(a[i])];
        const int right = m_fold[static_cast<std::uint8_t>(b[i])];
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    // When one text begins with the other, the shorter comes first: "ab" before "ABC".
    return a.size() < b.size() ? -1 : 1;
}

} // namespace veskar::platform
