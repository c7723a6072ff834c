// Removal scripts are files from outside: any bytes must either be refused or give entries that
// are all within the limits, and taking them out one kind at a time must end.
#include "uninstaller/command_line.h"
#include "uninstaller/removal_script.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace veskar::tidyout;
    auto script = RemovalScript::parse(std::span<const std::uint8_t>(data, size));
    if (!script) {
        return 0;
    }
    const std::size_t count = script->entryCount();
    std::size_t taken = 0;
    for (const EntryKind kind : {EntryKind::AppName, EntryKind::ProgramFile, EntryKind::ProgramGroup,
                                 EntryKind::Folder, EntryKind::RegistryValue, EntryKind::RegistryKey}) {
        while (const auto entry = script->take(kind)) {
            if (entry->kind != kind || entry->text.size() > pathCharsMax ||
                entry->valueName.size() > pathCharsMax) {
                std::abort();
            }
            (void)toHostPath(entry->text);
            ++taken;
        }
    }
    if (taken != count || script->entryCount() != 0) {
        std::abort();
    }
    return 0;
}
