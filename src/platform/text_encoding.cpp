/*
 * Turns text between the bytes sent on a line and the UTF-8 used inside the program, and compares
 * names without regard to case. Encodings are looked up by name, made on first use and shared from
 * then on. What arrives is judged by its own bytes: text that reads as UTF-8 is taken as such
 * under every encoding, and the code page serves for the rest. What is sent follows the encoding's
 * own setting instead, and the length helpers count in those outgoing bytes.
 */
#include "platform/text_encoding.h"

#include "platform/letter_case.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace veskar::platform {

namespace {

// The lambda takes unsigned char because std::toupper is undefined for the negative values a plain
// char may hold.
std::string upperAscii(std::string_view name)
{
    std::string out(name);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

bool isUtf8Name(const std::string& upper)
{
    return upper == "UTF-8" || upper == "UTF8";
}

// Single-byte code pages spelt as the user may type them, to the name iconv knows them by.
std::string canonicalCodePageName(const std::string& upper)
{
    // "CP1252", "WIN-1252" and "WINDOWS1252" all come out as "WINDOWS-1252".
    for (const char* prefix : {"CP", "WINDOWS", "WIN"}) {
        const std::string_view p(prefix);
        if (upper.size() > p.size() && upper.compare(0, p.size(), p) == 0) {
            std::string rest = upper.substr(p.size());
            if (!rest.empty() && rest.front() == '-') {
                rest.erase(0, 1);
            }
            // Only four digits starting with 1 are rewritten. "CP437" leaves the loop unchanged
            // and is looked up under that name.
            if (!rest.empty() &&
                std::all_of(rest.begin(), rest.end(), [](unsigned char c) { return std::isdigit(c); }) &&
                rest.front() == '1' && rest.size() == 4) {
                return "WINDOWS-" + rest;
            }
        }
    }
    return upper;
}

// Characters a text is read as, one case for all: what names are compared by.
template <typename Each> void forEachCharacter(const CodePage& page, std::string_view wire, Each each)
{
    // The choice is made once for the whole text, so one text is never read partly as UTF-8 and
    // partly by the code page.
    if (TextEncoding::readsAsUtf8(wire)) {
        std::size_t pos = 0;
        while (pos < wire.size()) {
            each(utf8::decode(wire, pos));
        }
        return;
    }
    for (const char byte : wire) {
        // Without the cast a byte such as E9 could be negative where char is signed, and would not
        // index the page as 233.
        each(page.codePoint(static_cast<std::uint8_t>(byte)));
    }
}

// Each character of a UTF-8 text through a case mapping.
std::string mappedUtf8(std::string_view text, char32_t (*map)(char32_t))
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        utf8::append(out, map(utf8::decode(text, pos)));
    }
    return out;
}

} // namespace

// codePage is kept as a pointer, so it must live as long as the encoding: either it is the shared
// Windows-1252 page and owned is null, or it is the page that owned holds.
TextEncoding::TextEncoding(std::string name, bool sendsUtf8, std::unique_ptr<CodePage> owned,
                           const CodePage& codePage)
    : m_name(std::move(name)), m_sendsUtf8(sendsUtf8), m_ownedCodePage(std::move(owned)),
      m_codePage(&codePage)
{
}

const TextEncoding& TextEncoding::windows1252()
{
    // Cannot be null: named() builds this one from the shared page, without the CodePage::create
    // step that may fail.
    return *named("WINDOWS-1252");
}

const TextEncoding& TextEncoding::utf8()
{
    return *named(utf8Name);
}

const TextEncoding* TextEncoding::named(std::string_view name)
{
    // Made once per name and never freed: networks, lines and windows keep pointers to them.
    static std::map<std::string, std::unique_ptr<TextEncoding>> made;
    const std::string upper = upperAscii(name);
    const std::string canonical = isUtf8Name(upper) ? std::string(utf8Name) : canonicalCodePageName(upper);
    if (canonical.empty()) {
        return nullptr;
    }
    // The key is the canonical name, so different spellings of one code page give the same object.
    if (const auto it = made.find(canonical); it != made.end()) {
        return it->second.get();
    }
    std::unique_ptr<TextEncoding> encoding;
    if (canonical == utf8Name) {
        // A UTF-8 encoding still needs a code page, for received text that does not read as UTF-8.
        encoding.reset(new TextEncoding(canonical, true, nullptr, CodePage::windows1252()));
    } else if (canonical == "WINDOWS-1252") {
        encoding.reset(new TextEncoding(canonical, false, nullptr, CodePage::windows1252()));
    } else {
        std::unique_ptr<CodePage> page = CodePage::create(canonical);
        if (!page) {
            // A failure is not remembered; the next call with this name tries again.
            return nullptr;
        }
        // Taken before the move: the order in which arguments are evaluated is not fixed, so *page
        // inside the call could meet an emptied pointer. The page itself stays where it is.
        const CodePage& kept = *page;
        encoding.reset(new TextEncoding(canonical, false, std::move(page), kept));
    }
    return made.emplace(canonical, std::move(encoding)).first->second.get();
}

const std::vector<std::string>& TextEncoding::offered()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const char* candidate :
             {"WINDOWS-1252", "WINDOWS-1250", "WINDOWS-1251", "WINDOWS-1253", "WINDOWS-1254", "WINDOWS-1257",
              "WINDOWS-1255", "WINDOWS-1256", "WINDOWS-1258", "WINDOWS-874", "KOI8-R", "KOI8-U", "UTF-8"}) {
            // Asking for the encoding is the test, so those that can be made are already in the
            // map when one is chosen.
            if (named(candidate) != nullptr) {
                list.emplace_back(candidate);
            }
        }
        return list;
    }();
    return names;
}

std::string TextEncoding::toUtf8(std::string_view wire) const
{
    if (readsAsUtf8(wire)) {
        return std::string(wire);
    }
    return m_codePage->toUtf8(wire);
}

bool TextEncoding::readsAsUtf8(std::string_view wire)
{
    return utf8::isMultiByte(wire);
}

std::string TextEncoding::fromUtf8(std::string_view text) const
{
    if (!m_sendsUtf8) {
        return m_codePage->fromUtf8(text);
    }
    if (utf8::isValid(text)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t c = utf8::decode(text, pos);
        // A genuine U+FFFD takes three bytes in UTF-8 and is copied; the same result after a
        // single byte means that byte was malformed.
        if (c == utf8::replacementCharacter && pos - start == 1) {
            out.push_back(CodePage::unmappableByte);
        } else {
            out.append(text.substr(start, pos - start));
        }
    }
    return out;
}

std::string TextEncoding::fromUtf8(std::string_view text, std::size_t bytesMax) const
{
    std::string wire = fromUtf8(text);
    // cut() returns the start of wire, so its size alone is enough to shorten the string in place.
    wire.resize(cut(wire, bytesMax).size());
    return wire;
}

std::vector<std::string> TextEncoding::missingCharacters(std::string_view text) const
{
    if (!m_sendsUtf8) {
        return m_codePage->missingCharacters(text);
    }
    std::vector<std::string> missing;
    if (!utf8::isValid(text)) {
        // One entry stands for all malformed bytes, however many there are.
        missing.emplace_back("\uFFFD");
    }
    return missing;
}

std::string_view TextEncoding::cut(std::string_view wire, std::size_t bytesMax) const
{
    if (wire.size() <= bytesMax) {
        return wire;
    }
    if (m_sendsUtf8 && utf8::isValid(wire)) {
        return wire.substr(0, utf8::cutPoint(wire, bytesMax));
    }
    return wire.substr(0, bytesMax);
}

// The limit counts bytes as sent, but the result is a piece of the UTF-8 text. With a code page
// and a limit of 2, "één" gives "éé", which is four bytes here and two on the wire.
std::string_view TextEncoding::fitting(std::string_view text, std::size_t bytesMax) const
{
    if (m_sendsUtf8) {
        return text.substr(0, utf8::cutPoint(text, bytesMax));
    }
    // One byte a character, whatever the character.
    std::size_t pos = 0;
    for (std::size_t count = 0; count < bytesMax && pos < text.size(); ++count) {
        utf8::decode(text, pos);
    }
    return text.substr(0, pos);
}

std::size_t TextEncoding::wireBytes(std::string_view text) const
{
    if (m_sendsUtf8) {
        // Also right for malformed text, since fromUtf8() replaces each bad byte with exactly one
        // byte.
        return text.size();
    }
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) {
        utf8::decode(text, pos);
    }
    return count;
}

std::string TextEncoding::folded(std::string_view wire) const
{
    std::string out;
    out.reserve(wire.size());
    // Going up and then down joins letters that share a capital: where both Greek small sigmas map
    // to the same capital, they end as one letter. The result is UTF-8 whichever way wire was
    // read.
    forEachCharacter(*m_codePage, wire, [&](char32_t c) { utf8::append(out, simpleLower(simpleUpper(c))); });
    return out;
}

bool TextEncoding::equalNoCase(std::string_view a, std::string_view b) const
{
    return compareNoCase(a, b) == 0;
}

int TextEncoding::compareNoCase(std::string_view a, std::string_view b) const
{
    // The page can compare only when both sides are in its bytes. If one is UTF-8, both are folded
    // first, so "É" as the Windows-1252 byte C9 equals "é" as C3 A9.
    if (!readsAsUtf8(a) && !readsAsUtf8(b)) {
        return m_codePage->compareNoCase(a, b);
    }
    const std::string left = folded(a);
    const std::string right = folded(b);
    return left < right ? -1 : (left == right ? 0 : 1);
}

std::string TextEncoding::toUpper(std::string_view wire) const
{
    // The result stays in the form the text came in, UTF-8 or code page bytes.
    return readsAsUtf8(wire) ? mappedUtf8(wire, simpleUpper) : m_codePage->toUpper(wire);
}

std::string TextEncoding::toLower(std::string_view wire) const
{
    return readsAsUtf8(wire) ? mappedUtf8(wire, simpleLower) : m_codePage->toLower(wire);
}

} // namespace veskar::platform
