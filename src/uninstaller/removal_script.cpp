/*
 * Loads, checks, consumes and writes removal scripts, which are a run of entries closed by an End
 * entry. Each entry is a kind byte, a root key for the two registry kinds, then one text, or two
 * for a registry value. readFile() fetches the bytes, parse() walks them once and keeps a copy,
 * and take() cuts entries out of that copy as they are used. readEntry() decodes for all of these,
 * so writeRemovalScript() must keep to its field order.
 */
#include "uninstaller/removal_script.h"

#include "platform/byte_io.h"
#include "uninstaller/command_line.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veskar::tidyout {

namespace {

using platform::ByteReader;

// Accepts up to 259 characters. On failure error is set, which readEntry() passes on to its own
// caller.
std::optional<std::string> readText(ByteReader& reader, ScriptError& error)
{
    auto text = reader.cString();
    if (!text) {
        error = ScriptError::UnterminatedText;
        return std::nullopt;
    }
    if (text->size() > pathCharsMax) {
        error = ScriptError::TextTooLong;
        return std::nullopt;
    }
    return text;
}

// One entry at the reader's position; the reader ends up after it.
std::optional<ScriptEntry> readEntry(ByteReader& reader, ScriptError& error)
{
    // Every failing path sets error; the loop in parse() depends on that to end.
    if (reader.remaining() == 0) {
        error = ScriptError::MissingEnd;
        return std::nullopt;
    }
    const std::uint8_t kind = reader.u8();
    ScriptEntry entry;
    entry.kind = static_cast<EntryKind>(kind);
    switch (entry.kind) {
    case EntryKind::End:
        return entry;
    case EntryKind::RegistryValue:
    case EntryKind::RegistryKey:
        // A root key cut short by the end of the data is reported like a script without its End
        // entry.
        if (reader.remaining() < sizeof entry.rootKey) {
            error = ScriptError::MissingEnd;
            return std::nullopt;
        }
        entry.rootKey = reader.u32();
        break;
    case EntryKind::ProgramFile:
    case EntryKind::Folder:
    case EntryKind::ProgramGroup:
    case EntryKind::AppName:
        break;
    default:
        error = ScriptError::UnknownKind;
        return std::nullopt;
    }
    auto text = readText(reader, error);
    if (!text) {
        return std::nullopt;
    }
    entry.text = std::move(*text);
    if (entry.kind == EntryKind::RegistryValue) {
        auto name = readText(reader, error);
        if (!name) {
            return std::nullopt;
        }
        entry.valueName = std::move(*name);
    }
    return entry;
}

} // namespace

// On success error is left untouched, so callers must judge by the returned value.
std::optional<RemovalScript> RemovalScript::parse(std::span<const std::uint8_t> bytes, ScriptError* error)
{
    ScriptError why = ScriptError::None;
    if (bytes.size() > scriptBytesMax) {
        why = ScriptError::TooBig;
    }
    ByteReader reader(bytes);
    while (why == ScriptError::None) {
        const auto entry = readEntry(reader, why);
        if (entry && entry->kind == EntryKind::End) {
            // Bytes after the End entry are dropped: if End is byte 30 of 40, the script keeps 30.
            return RemovalScript(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + reader.position()));
        }
    }
    if (error) {
        *error = why;
    }
    return std::nullopt;
}

// Gives nothing if any step fails. An empty file is no failure: it yields an empty vector, which
// parse() then rejects with MissingEnd.
std::optional<std::vector<std::uint8_t>> RemovalScript::readFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> result;
    struct stat info {};
    // Checking the open descriptor, and not the path, ensures that the file examined is the one
    // read. The size is limited before memory is set aside for it.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) <= scriptBytesMax) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            // A signal interrupted the call before any data arrived, so the read is simply
            // repeated.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        // Fewer bytes than the file's length is a failed read.
        if (done == bytes.size()) {
            result = std::move(bytes);
        }
    }
    ::close(fd);
    return result;
}

// Returns the first entry of this kind and removes it, so repeated calls go through them in script
// order. With Folder a, ProgramFile b, Folder c, asking for Folder gives a, then c, then nothing.
// Asking for End always gives nothing.
std::optional<ScriptEntry> RemovalScript::take(EntryKind kind)
{
    ByteReader reader(m_bytes);
    ScriptError ignored = ScriptError::None;
    while (true) {
        const std::size_t start = reader.position();
        auto entry = readEntry(reader, ignored);
        if (!entry || entry->kind == EntryKind::End) {
            return std::nullopt;
        }
        if (entry->kind == kind) {
            const auto first = m_bytes.begin() + static_cast<std::ptrdiff_t>(start);
            // The entry holds its own text, so its bytes can go: a Folder entry "ab" takes up 4,
            // the kind, two letters and the terminator. The reader's position no longer fits
            // afterwards, so it must not be used again.
            m_bytes.erase(first, first + static_cast<std::ptrdiff_t>(reader.position() - start));
            return entry;
        }
    }
}

// Counts what is left, without the End entry, by decoding from the start; each successful take()
// lowers the result by one.
std::size_t RemovalScript::entryCount() const
{
    ByteReader reader(m_bytes);
    ScriptError ignored = ScriptError::None;
    std::size_t count = 0;
    for (auto entry = readEntry(reader, ignored); entry && entry->kind != EntryKind::End;
         entry = readEntry(reader, ignored)) {
        ++count;
    }
    return count;
}

std::vector<std::uint8_t> writeRemovalScript(const std::vector<ScriptEntry>& entries)
{
    platform::ByteBuffer out;
    for (const ScriptEntry& entry : entries) {
        // An End entry in the list stops the writing, and the one added after the loop closes the
        // script, so the output has exactly one.
        if (entry.kind == EntryKind::End) {
            break;
        }
        out.u8(static_cast<std::uint8_t>(entry.kind));
        if (entry.kind == EntryKind::RegistryValue || entry.kind == EntryKind::RegistryKey) {
            out.u32(entry.rootKey);
        }
        // A zero inside a text would end it early for the reader and turn the rest into the next
        // field, so the text is cut there. Without one, find() returns npos and the whole text is
        // kept.
        out.cString(entry.text.substr(0, entry.text.find('\0')));
        if (entry.kind == EntryKind::RegistryValue) {
            out.cString(entry.valueName.substr(0, entry.valueName.find('\0')));
        }
    }
    out.u8(static_cast<std::uint8_t>(EntryKind::End));
    return out.take();
}

} // namespace veskar::tidyout
