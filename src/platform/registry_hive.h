#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::platform {

// The registry's value types, with the registry's own type numbers so that "hex(n):" lines and
// callers agree on them. Other numbers are kept as they are (the enum has a fixed underlying type).
enum class RegType : std::uint32_t {
    None = 0,
    String = 1,
    ExpandString = 2,
    Binary = 3,
    Dword = 4,
    MultiString = 7,
};

// Limits of the registry that the hive keeps as well, so a value that fits here fits anywhere.
inline constexpr std::size_t regKeyNameCharsMax = 255;
inline constexpr std::size_t regKeyDepthLevelsMax = 512;
inline constexpr std::size_t regValueNameCharsMax = 16383;
inline constexpr std::size_t regValueDataBytesMax = 1024 * 1024;

struct RegValue {
    std::string name; // "" is the key's default value ("@" in the file)
    RegType type = RegType::None;
    std::vector<std::uint8_t> data;
};

// Key and value names compare without regard to case (ASCII and the Latin-1 letters of the
// single-byte code page).
bool regNameEquals(std::string_view a, std::string_view b);
// Splits a key path at its "\" separators; empty components (doubled or outer "\") are dropped.
std::vector<std::string_view> regSplitPath(std::string_view path);
// A name the hive can hold: no control characters (they would break the line format), within the
// length limit; key names also without "\".
bool regValidKeyName(std::string_view name);
bool regValidValueName(std::string_view name);

// One registry root in memory, read from and written to the REGEDIT4 text form:
//
//   REGEDIT4
//
//   [Software\Brannock Software\Veskar]
//   "NickName"="ann"
//   "ChatBeep"=hex:03
//   "LogChat"=dword:00000001
//   @="default value"
//
// Reading is lenient: lines it cannot make sense of are skipped (and counted), so a damaged file
// yields what can still be read and never stops the program.
class RegistryHive {
public:
    struct Key {
        std::string name;
        std::vector<RegValue> values;
        std::vector<std::unique_ptr<Key>> subKeys;

        Key* findSubKey(std::string_view subName) const;
        RegValue* findValue(std::string_view valueName);
        const RegValue* findValue(std::string_view valueName) const;
        void setValue(RegValue value);
        bool removeValue(std::string_view valueName);
    };

    RegistryHive();

    static RegistryHive parse(std::string_view text);
    std::string serialise() const;

    // Lines of the text that were not understood when it was parsed. A hive with skipped lines is
    // not rewritten over its file without keeping a copy of the original.
    std::size_t skippedLines() const { return m_skippedLines; }

    Key& root() { return *m_root; }
    const Key& root() const { return *m_root; }
    Key* findKey(std::string_view path) const;
    // Null when a component is not a valid name or the path is too deep.
    Key* createKey(std::string_view path);
    // Removes the key at path with everything below it; false when absent or path is the root.
    bool removeKey(std::string_view path);

private:
    void parseLine(std::string_view line, Key*& current);

    std::unique_ptr<Key> m_root;
    std::size_t m_skippedLines = 0;
};

} // namespace veskar::platform
