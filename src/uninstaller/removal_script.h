#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veskar::tidyout {

enum class EntryKind : std::uint8_t {
    End = 0,
    ProgramFile = 1,   // path
    Folder = 2,        // path, one trailing "\" allowed
    RegistryValue = 3, // root key handle, sub-key, value name
    RegistryKey = 4,   // root key handle, key path: its last part is deleted from the rest
    ProgramGroup = 5,  // folder name under the user's programs folder
    AppName = 6,       // name for the dialog's title line
};

struct ScriptEntry {
    EntryKind kind = EntryKind::End;
    std::uint32_t rootKey = 0;
    std::string text;      // path, key path, folder name or application name
    std::string valueName; // kind 3 only
};

// Why a script is refused. The installer never writes such scripts; reading on past them would go
// beyond the end of the file, so they count as a file that cannot be read.
enum class ScriptError {
    None,
    UnknownKind,
    UnterminatedText,
    TextTooLong,
    MissingEnd,
    TooBig,
};

inline constexpr std::size_t scriptBytesMax = 16 * 1024 * 1024;

// A removal script in memory. Look-ups go by kind: each scans from the start, steps over other
// entries by their whole length and takes the first entry of the kind, removing it from memory so
// the next look-up finds the next one. The file is never changed.
class RemovalScript {
public:
    // Checks every entry up to the end byte; bytes after it are not looked at.
    static std::optional<RemovalScript> parse(std::span<const std::uint8_t> bytes,
                                              ScriptError* error = nullptr);
    // Reads the file whole, in binary; nullopt when it cannot be opened or read completely.
    static std::optional<std::vector<std::uint8_t>> readFile(const std::string& path);

    std::optional<ScriptEntry> take(EntryKind kind);
    // Number of entries still in the script.
    std::size_t entryCount() const;

private:
    explicit RemovalScript(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    std::vector<std::uint8_t> m_bytes; // the entries and the end byte, nothing after it
};

// Builds a script from entries, ending it with the end byte. Texts are cut at a zero byte.
std::vector<std::uint8_t> writeRemovalScript(const std::vector<ScriptEntry>& entries);

} // namespace veskar::tidyout
