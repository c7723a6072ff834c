/*
 * Turns command-line words into a removal script on disk. The words are first parsed into a list
 * of entries, then encoded in memory, and only then is the output file replaced. A mistake in the
 * arguments therefore leaves an existing output file as it was. Entries keep the order of the
 * arguments, which is also the order in which the uninstaller takes those of one kind.
 */
#include "uninstaller/script_writer.h"

#include "platform/hive_file.h"
#include "platform/registry.h"
#include "uninstaller/command_line.h"

#include <cstdlib>
#include <string_view>

namespace veskar::tidyout {

namespace {

constexpr mode_t scriptFileMode = 0644;

// Base 0 lets strtoul read "0x80000001" as hexadecimal and "010" as octal 8.
std::optional<std::uint32_t> rootHandle(std::string_view word)
{
    if (word == "user") {
        return static_cast<std::uint32_t>(platform::RegRoot::CurrentUser);
    }
    if (word == "machine") {
        return static_cast<std::uint32_t>(platform::RegRoot::LocalMachine);
    }
    const std::string text(word);
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    // An empty word would otherwise pass as 0, as strtoul stops at its terminator. Trailing
    // characters and values beyond 32 bits are refused too.
    if (text.empty() || *end != '\0' || value > 0xFFFFFFFFul) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace

// On failure returns nullopt with the reason in error; on success error is left untouched.
std::optional<std::vector<ScriptEntry>> entriesFromArguments(const std::vector<std::string>& arguments,
                                                             std::string& error)
{
    struct Option {
        std::string_view name;
        EntryKind kind;
        std::size_t words;
    };
    static constexpr Option options[] = {
        {"--app", EntryKind::AppName, 1},         {"--file", EntryKind::ProgramFile, 1},
        {"--folder", EntryKind::Folder, 1},       {"--group", EntryKind::ProgramGroup, 1},
        {"--value", EntryKind::RegistryValue, 3}, {"--key", EntryKind::RegistryKey, 2},
    };
    std::vector<ScriptEntry> entries;
    // No step in the loop header: i moves on by the option and its words at the end of the body.
    for (std::size_t i = 0; i < arguments.size();) {
        const Option* option = nullptr;
        for (const Option& o : options) {
            if (arguments[i] == o.name) {
                option = &o;
            }
        }
        if (!option) {
            error = "unknown entry option: " + arguments[i];
            return std::nullopt;
        }
        // i is below size(), so this cannot wrap. For "--key user" it is 2 - 0 - 1 = 1, fewer than
        // the 2 words needed.
        if (arguments.size() - i - 1 < option->words) {
            error = std::string(option->name) + " needs " + std::to_string(option->words) + " word(s)";
            return std::nullopt;
        }
        // The words are taken as they stand, even one that begins with "--".
        const std::string* words = &arguments[i + 1];
        ScriptEntry entry{option->kind, 0, {}, {}};
        // Index of the word that becomes the entry's text: 0, or 1 when a root key comes first. In
        // "--value user Software\Acme Path", words 0, 1 and 2 are root, key and value name.
        std::size_t text = 0;
        if (option->kind == EntryKind::RegistryValue || option->kind == EntryKind::RegistryKey) {
            const auto root = rootHandle(words[0]);
            if (!root) {
                error = "not a root key: " + words[0];
                return std::nullopt;
            }
            entry.rootKey = *root;
            text = 1;
        }
        entry.text = words[text];
        if (option->kind == EntryKind::RegistryValue) {
            entry.valueName = words[text + 1];
        }
        if (entry.text.size() > pathCharsMax || entry.valueName.size() > pathCharsMax) {
            error = "longer than " + std::to_string(pathCharsMax) + " characters: " + entry.text;
            return std::nullopt;
        }
        entries.push_back(std::move(entry));
        i += 1 + option->words;
    }
    return entries;
}

// Returns 2 for wrong arguments, 1 when the file cannot be written and 0 on success.
int runWriteScript(const std::vector<std::string>& arguments, std::ostream& err)
{
    if (arguments.empty()) {
        err << "usage: tidyout " << writeScriptOption
            << " OUTPUT [--app NAME] [--file PATH]... [--folder PATH]..."
            << " [--group NAME]... [--value ROOT KEY NAME]... [--key ROOT PATH]...\n";
        return 2;
    }
    std::string error;
    // The check above makes begin() + 1 valid. OUTPUT alone gives no entries, and so a script with
    // only its end byte.
    const auto entries = entriesFromArguments({arguments.begin() + 1, arguments.end()}, error);
    if (!entries) {
        err << "tidyout: " << error << '\n';
        return 2;
    }
    const std::vector<std::uint8_t> bytes = writeRemovalScript(*entries);
    // Only a view, so bytes must live until the file is written.
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!platform::replaceFileAtomically(arguments.front(), data, scriptFileMode)) {
        err << "tidyout: cannot write " << arguments.front() << '\n';
        return 1;
    }
    return 0;
}

} // namespace veskar::tidyout
