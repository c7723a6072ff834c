/*
 * Turns hive text into a tree of keys and values, and a tree back into text. Parsing joins
 * continued hex lines into one logical line and hands it to parseLine, which remembers the key
 * opened by the last bracketed line and files the values that follow under it. Writing walks the
 * tree parent first and picks for each value the shortest notation that keeps its type and bytes.
 * Lookup, creation and removal all split paths and compare names through the same two helpers, so
 * a key read from text is found by the same rules as one made by a caller.
 */
#include "platform/registry_hive.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace veskar::platform {

namespace {

constexpr std::string_view hiveHeader = "REGEDIT4";
constexpr std::string_view hiveHeaderV5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";
// Bytes written before a hex value is continued on the next line; reading accepts lines of other
// lengths.
constexpr std::size_t hexLineBytes = 25;

// Maps byte to byte without a locale, so the result is the same on every machine: 0xE9 becomes
// 0xC9. 0xF7 is left out because it is the division sign and 0xD7 the multiplication sign, not a
// letter pair. 0xFF stays as it is, since 0xDF is a different letter, not its capital.
unsigned char foldCase(unsigned char c)
{
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned char>(c - 'a' + 'A');
    }
    // The single-byte code page's accented small letters sit 0x20 above their capitals.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        return static_cast<unsigned char>(c - 0x20);
    }
    return c;
}

bool hasControlChar(std::string_view text)
{
    // The cast matters where char is signed: a byte such as 0xE9 would be negative there and count
    // as below 0x20, so accented names would be refused.
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    // The carriage return is dropped at the end only, which is what lets files with CRLF line ends
    // parse like those with LF.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && regNameEquals(s.substr(0, prefix.size()), prefix);
}

// Gives -1 for anything that is not a hex digit, which callers must test before using the result
// in arithmetic.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A quoted text with \\ and \" escapes, starting at s[0] == '"'. On success, s is left after the
// closing quote. Any other backslash is kept as it stands, as hand-edited files have them.
bool takeQuoted(std::string_view& s, std::string& out)
{
    if (s.empty() || s.front() != '"') {
        return false;
    }
    out.clear();
    std::size_t i = 1;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        // Only a backslash before another backslash or a quote is an escape, so C:\\x gives C:\x
        // and C:\x gives the same. A single backslash right before the closing quote therefore
        // swallows that quote, and the text counts as unterminated.
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            out.push_back(s[i + 1]);
            i += 2;
            continue;
        }
        out.push_back(c);
        ++i;
    }
    // No closing quote was found. The view is still where it was, but out may hold part of the
    // text, so callers must drop it on failure.
    return false;
}

// Reads two-digit bytes separated by commas, with blanks allowed around each. Empty input is valid
// and gives a value of zero bytes, while "01," fails because a comma must be followed by another
// byte. On failure out may be partly filled.
bool parseHexBytes(std::string_view s, std::vector<std::uint8_t>& out)
{
    out.clear();
    s = trim(s);
    if (s.empty()) {
        return true;
    }
    while (true) {
        s = trim(s);
        if (s.size() < 2) {
            return false;
        }
        const int hi = hexDigit(s[0]);
        const int lo = hexDigit(s[1]);
        // The size is tested before the byte is added, so data of exactly regValueDataBytesMax
        // bytes is still accepted.
        if (hi < 0 || lo < 0 || out.size() >= regValueDataBytesMax) {
            return false;
        }
        out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        s = trim(s.substr(2));
        if (s.empty()) {
            return true;
        }
        if (s.front() != ',') {
            return false;
        }
        s.remove_prefix(1);
    }
}

// The digit limit is also the overflow guard: both callers pass 8, the most hex digits that fit in
// 32 bits.
std::optional<std::uint32_t> parseHexNumber(std::string_view s, std::size_t digitsMax)
{
    s = trim(s);
    if (s.empty() || s.size() > digitsMax) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : s) {
        const int d = hexDigit(c);
        if (d < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return value;
}

// The data part of a value line, after the "=".
bool parseData(std::string_view s, RegValue& value)
{
    s = trim(s);
    if (!s.empty() && s.front() == '"') {
        std::string text;
        // Nothing but blanks may follow the closing quote. The size test uses >= because the
        // terminating zero added below takes one byte of the limit.
        if (!takeQuoted(s, text) || !trim(s).empty() || text.size() >= regValueDataBytesMax) {
            return false;
        }
        value.type = RegType::String;
        value.data.assign(text.begin(), text.end());
        value.data.push_back(0);
        return true;
    }
    if (startsWithNoCase(s, "dword:")) {
        const auto number = parseHexNumber(s.substr(6), 8);
        if (!number) {
            return false;
        }
        value.type = RegType::Dword;
        // Stored lowest byte first whatever the machine's byte order: dword:00000102 becomes 02 01
        // 00 00. appendValue puts the number together in the same order.
        value.data = {static_cast<std::uint8_t>(*number), static_cast<std::uint8_t>(*number >> 8),
                      static_cast<std::uint8_t>(*number >> 16), static_cast<std::uint8_t>(*number >> 24)};
        return true;
    }
    if (startsWithNoCase(s, "hex:")) {
        value.type = RegType::Binary;
        return parseHexBytes(s.substr(4), value.data);
    }
    if (startsWithNoCase(s, "hex(")) {
        const std::size_t close = s.find("):");
        if (close == std::string_view::npos) {
            return false;
        }
        // The type number is hexadecimal and may be one that RegType does not name; it is cast
        // unchanged so that writing gives the same number back.
        const auto type = parseHexNumber(s.substr(4, close - 4), 8);
        if (!type) {
            return false;
        }
        value.type = static_cast<RegType>(*type);
        return parseHexBytes(s.substr(close + 2), value.data);
    }
    return false;
}

void appendQuoted(std::string& out, std::string_view text)
{
    out.push_back('"');
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    out.push_back('"');
}

// A string value is written as quoted text only when that reads back to the very same bytes.
bool isPlainString(const RegValue& value)
{
    // Reading quoted text always adds one zero byte, so the data must end in one: 61 00 is written
    // as "a", but 61 alone has to go out as hex(1):61 or it would come back a byte longer. Control
    // characters are ruled out as well, since a line feed inside the quotes would split the line.
    if (value.type != RegType::String || value.data.empty() || value.data.back() != 0) {
        return false;
    }
    const std::string_view text(reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1);
    return text.find('\0') == std::string_view::npos && !hasControlChar(text);
}

void appendValue(std::string& out, const RegValue& value)
{
    // The default value is written as a bare @, while a value really named @ is quoted, so the two
    // stay apart when read back.
    if (value.name.empty()) {
        out += '@';
    } else {
        appendQuoted(out, value.name);
    }
    out += '=';
    if (isPlainString(value)) {
        appendQuoted(
            out, std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1));
    } else if (value.type == RegType::Dword && value.data.size() == 4) {
        // The top byte is widened to unsigned before the shift; as a plain int, a byte of 0x80 or
        // more would be shifted into the sign bit. A Dword whose data is not four bytes long takes
        // the hex(4) form below instead.
        const std::uint32_t number = value.data[0] | (value.data[1] << 8) | (value.data[2] << 16) |
                                     (static_cast<std::uint32_t>(value.data[3]) << 24);
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08x", number);
        out += "dword:";
        out += digits;
    } else {
        if (value.type == RegType::Binary) {
            out += "hex:";
        } else {
            char prefix[24];
            std::snprintf(prefix, sizeof prefix, "hex(%x):", static_cast<unsigned>(value.type));
            out += prefix;
        }
        for (std::size_t i = 0; i < value.data.size(); ++i) {
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02x", value.data[i]);
            out += pair;
            if (i + 1 < value.data.size()) {
                out += ',';
                // A break is made only when another byte follows, so the last line never ends in a
                // backslash: 50 bytes give one break, 51 give two. The two spaces of indent are
                // trimmed off again when the lines are joined.
                if ((i + 1) % hexLineBytes == 0) {
                    out += "\\\n  ";
                }
            }
        }
    }
    out += '\n';
}

// Writes the key's line even when it has no values, so empty keys survive a rewrite. Sub-keys
// follow with their full path, as each bracketed line stands on its own and does not depend on the
// one before.
void appendKey(std::string& out, const RegistryHive::Key& key, const std::string& path)
{
    out += '[';
    out += path;
    out += "]\n";
    for (const RegValue& value : key.values) {
        appendValue(out, value);
    }
    out += '\n';
    for (const auto& sub : key.subKeys) {
        appendKey(out, *sub, path + "\\" + sub->name);
    }
}

} // namespace

bool regNameEquals(std::string_view a, std::string_view b)
{
    // Folding maps one byte to one byte, so names of different length can never match.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (foldCase(static_cast<unsigned char>(a[i])) != foldCase(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::vector<std::string_view> regSplitPath(std::string_view path)
{
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const std::size_t cut = path.find('\\');
        const std::string_view part = path.substr(0, cut);
        if (!part.empty()) {
            parts.push_back(part);
        }
        if (cut == std::string_view::npos) {
            break;
        }
        // Cuts off the part and its separator. The parts returned are views into the caller's
        // text, which must outlive them.
        path.remove_prefix(cut + 1);
    }
    return parts;
}

bool regValidKeyName(std::string_view name)
{
    return !name.empty() && name.size() <= regKeyNameCharsMax && name.find('\\') == std::string_view::npos &&
           !hasControlChar(name);
}

// An empty name is allowed here, unlike for keys, because it stands for the key's default value.
bool regValidValueName(std::string_view name)
{
    return name.size() <= regValueNameCharsMax && !hasControlChar(name);
}

RegistryHive::Key* RegistryHive::Key::findSubKey(std::string_view subName) const
{
    for (const auto& sub : subKeys) {
        if (regNameEquals(sub->name, subName)) {
            return sub.get();
        }
    }
    return nullptr;
}

// The pointer goes into the values vector, so it may dangle once a value is added or removed.
RegValue* RegistryHive::Key::findValue(std::string_view valueName)
{
    for (RegValue& value : values) {
        if (regNameEquals(value.name, valueName)) {
            return &value;
        }
    }
    return nullptr;
}

const RegValue* RegistryHive::Key::findValue(std::string_view valueName) const
{
    // Dropping const is harmless here, as the other overload only searches and the result is
    // handed out as const again.
    return const_cast<Key*>(this)->findValue(valueName);
}

// Replaces or appends without checking the name; parseLine validates it first. When a name occurs
// twice in a file, the later line wins but the value keeps its first position.
void RegistryHive::Key::setValue(RegValue value)
{
    if (RegValue* existing = findValue(value.name)) {
        // The stored name keeps the case it was first written with, as the registry does.
        existing->type = value.type;
        existing->data = std::move(value.data);
        return;
    }
    values.push_back(std::move(value));
}

bool RegistryHive::Key::removeValue(std::string_view valueName)
{
    const auto it = std::find_if(values.begin(), values.end(),
                                 [&](const RegValue& v) { return regNameEquals(v.name, valueName); });
    if (it == values.end()) {
        return false;
    }
    values.erase(it);
    return true;
}

RegistryHive::RegistryHive() : m_root(std::make_unique<Key>()) {}

// An empty path, or one made only of separators, gives the root itself.
RegistryHive::Key* RegistryHive::findKey(std::string_view path) const
{
    Key* key = m_root.get();
    for (const std::string_view part : regSplitPath(path)) {
        key = key->findSubKey(part);
        if (!key) {
            return nullptr;
        }
    }
    return key;
}

RegistryHive::Key* RegistryHive::createKey(std::string_view path)
{
    const auto parts = regSplitPath(path);
    // The whole path is checked before anything is made, so a bad component near the end leaves no
    // half-built chain of parents behind.
    if (parts.size() > regKeyDepthLevelsMax ||
        !std::all_of(parts.begin(), parts.end(), [](std::string_view p) { return regValidKeyName(p); })) {
        return nullptr;
    }
    Key* key = m_root.get();
    for (const std::string_view part : parts) {
        Key* sub = key->findSubKey(part);
        if (!sub) {
            auto created = std::make_unique<Key>();
            created->name = std::string(part);
            // The plain pointer has to be taken before the move, which leaves created empty. It
            // stays valid when more siblings are added, because the vector holds owning pointers
            // and the keys themselves do not move.
            sub = created.get();
            key->subKeys.push_back(std::move(created));
        }
        key = sub;
    }
    return key;
}

bool RegistryHive::removeKey(std::string_view path)
{
    auto parts = regSplitPath(path);
    // Refusing the root here keeps m_root non-null, which the other methods rely on.
    if (parts.empty()) {
        return false;
    }
    const std::string_view last = parts.back();
    parts.pop_back();
    Key* parent = m_root.get();
    for (const std::string_view part : parts) {
        parent = parent->findSubKey(part);
        if (!parent) {
            return false;
        }
    }
    const auto it = std::find_if(parent->subKeys.begin(), parent->subKeys.end(),
                                 [&](const auto& sub) { return regNameEquals(sub->name, last); });
    if (it == parent->subKeys.end()) {
        return false;
    }
    // Erasing the owning pointer destroys the whole subtree, so pointers to any key in it are dead
    // afterwards.
    parent->subKeys.erase(it);
    return true;
}

RegistryHive RegistryHive::parse(std::string_view text)
{
    RegistryHive hive;
    if (text.substr(0, utf8Bom.size()) == utf8Bom) {
        text.remove_prefix(utf8Bom.size());
    }
    // Null until the first good key line, so values standing before it are counted as skipped.
    Key* current = nullptr;
    bool first = true;
    std::string logical;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!logical.empty()) {
            logical += line;
        } else {
            logical.assign(line);
        }
        // Long hex data goes on over several lines, each but the last ending in "\".
        const std::string_view joined = logical;
        // The test for =hex keeps other lines that end in a backslash from swallowing the line
        // after them. On the last line of the text there is nothing to join, so it goes to
        // parseLine with its backslash, fails as hex data and is counted.
        if (!joined.empty() && joined.back() == '\\' && joined.front() != '[' &&
            (joined.find("=hex") != std::string_view::npos ||
             joined.find("=HEX") != std::string_view::npos) &&
            !text.empty()) {
            logical.pop_back();
            continue;
        }
        // Blank lines above the header do not use up the first-line check.
        if (first && !joined.empty()) {
            first = false;
            if (joined == hiveHeader || joined == hiveHeaderV5) {
                logical.clear();
                continue;
            }
            // A missing header counts as a skipped line, yet the line is still parsed below, so a
            // file that lost only its header keeps its contents.
            ++hive.m_skippedLines;
        }
        hive.parseLine(joined, current);
        logical.clear();
    }
    return hive;
}

void RegistryHive::parseLine(std::string_view line, Key*& current)
{
    if (line.empty() || line.front() == ';') {
        return;
    }
    if (line.front() == '[') {
        // The last bracket is the one that closes the line, so a key name may itself contain "]":
        // [a]b] names the key a]b.
        const std::size_t close = line.rfind(']');
        const std::string_view path =
            close == std::string_view::npos ? std::string_view{} : line.substr(1, close - 1);
        // Deletion lines, "[-...]", are not carried out: they are counted, and the values under
        // them are dropped along with them.
        if (close == std::string_view::npos || !trim(line.substr(close + 1)).empty() ||
            (!path.empty() && path.front() == '-')) {
            current = nullptr; // the values below it have no key to go to
            ++m_skippedLines;
            return;
        }
        // A key that appears twice is found again and its values are merged. "[]" has an empty
        // path and selects the root.
        current = createKey(path);
        if (!current) {
            ++m_skippedLines;
        }
        return;
    }
    RegValue value;
    std::string_view rest = line;
    if (rest.front() == '@') {
        rest.remove_prefix(1);
    } else if (!takeQuoted(rest, value.name)) {
        ++m_skippedLines;
        return;
    }
    rest = trim(rest);
    // The order of the tests matters: rest must be known not to be empty before its first
    // character is read. A value that fails any of them is discarded whole, so partly parsed data
    // never reaches the tree.
    if (!current || rest.empty() || rest.front() != '=' || !regValidValueName(value.name) ||
        !parseData(rest.substr(1), value)) {
        ++m_skippedLines;
        return;
    }
    current->setValue(std::move(value));
}

std::string RegistryHive::serialise() const
{
    std::string out(hiveHeader);
    out += "\n\n";
    if (!m_root->values.empty()) {
        // The root's values go under "[]" through a copy without sub-keys. Passing the root itself
        // would also write its sub-keys here, and the loop below would then write them a second
        // time.
        appendKey(out, Key{{}, m_root->values, {}}, "");
    }
    for (const auto& sub : m_root->subKeys) {
        // "[-" opens a deletion line, so a top-level key whose name starts with "-" is written
        // after a leading separator, which reading drops again.
        appendKey(out, *sub, sub->name.front() == '-' ? "\\" + sub->name : sub->name);
    }
    return out;
}

} // namespace veskar::platform
