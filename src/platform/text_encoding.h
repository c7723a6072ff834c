#pragma once

#include "platform/code_page.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::platform {

// How one network's texts travel: the encoding it sends in, and how what arrives is read.
//
// Sending: a single-byte code page (Windows-1252 is the protocol's own and the default) or UTF-8.
// Receiving: a text that is well-formed UTF-8 with at least one character of several bytes is
// read as UTF-8, whoever sent it; anything else is read in the network's code page (Windows-1252
// on a network that sends UTF-8). Peers of either kind thus stay readable side by side, and a
// network left on Windows-1252 sends exactly the bytes it always did.
//
// Texts stay bytes inside the program; this is the one conversion between them and the UTF-8 of
// the screen, the terminal, the log and the file system.
class TextEncoding {
public:
    static constexpr std::string_view utf8Name = "UTF-8";

    static const TextEncoding& windows1252();
    static const TextEncoding& utf8();
    // The encoding of an iconv name, any case ("UTF-8", "utf8", "WINDOWS-1251", "cp1251"): one
    // object per encoding, made on first use and kept for the program's life, so a network may
    // hold on to it. nullptr when the name is neither UTF-8 nor a usable single-byte code page.
    static const TextEncoding* named(std::string_view name);
    // The encodings offered for choosing, the protocol's first, as iconv spells them.
    static const std::vector<std::string>& offered();

    // The canonical name: "UTF-8", "WINDOWS-1251"...
    const std::string& name() const { return m_name; }
    bool sendsUtf8() const { return m_sendsUtf8; }
    // The code page that reads what is not UTF-8.
    const CodePage& codePage() const { return *m_codePage; }

    // Receiving: wire bytes as UTF-8 (never malformed).
    std::string toUtf8(std::string_view wire) const;
    // Whether toUtf8 reads this text as UTF-8.
    static bool readsAsUtf8(std::string_view wire);

    // Sending: UTF-8 as wire bytes. What the encoding cannot carry, and malformed UTF-8, becomes
    // '?'; ask missingCharacters first where the user can be told.
    std::string fromUtf8(std::string_view utf8) const;
    // The same, cut to at most bytesMax bytes between two characters.
    std::string fromUtf8(std::string_view utf8, std::size_t bytesMax) const;
    // The characters the encoding cannot carry, each once, in the order they first come.
    std::vector<std::string> missingCharacters(std::string_view utf8) const;
    // Wire text cut to at most bytesMax bytes: between two bytes in a code page, between two
    // characters of a text this network sends as UTF-8.
    std::string_view cut(std::string_view wire, std::size_t bytesMax) const;
    // The longest start of a UTF-8 text that this encoding sends in at most bytesMax bytes: where
    // an edit field stops taking characters.
    std::string_view fitting(std::string_view utf8, std::size_t bytesMax) const;
    // How many bytes the UTF-8 text takes on the wire.
    std::size_t wireBytes(std::string_view utf8) const;

    // Case, for names. Texts read as UTF-8 are folded character by character; others by the code
    // page's table, byte by byte, exactly as before UTF-8 was known.
    bool equalNoCase(std::string_view a, std::string_view b) const;
    int compareNoCase(std::string_view a, std::string_view b) const;
    std::string toUpper(std::string_view wire) const;
    std::string toLower(std::string_view wire) const;

private:
    TextEncoding(std::string name, bool sendsUtf8, std::unique_ptr<CodePage> owned, const CodePage& codePage);

    // The text's characters, folded to one case, as UTF-8 (for comparing).
    std::string folded(std::string_view wire) const;

    std::string m_name;
    bool m_sendsUtf8 = false;
    std::unique_ptr<CodePage> m_ownedCodePage;
    const CodePage* m_codePage;
};

} // namespace veskar::platform
