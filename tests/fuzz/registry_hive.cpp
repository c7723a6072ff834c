// Hive files are outside input: whatever they hold must parse without harm, and what we write back
// must read back to the very same hive.
#include "platform/registry_hive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using veskar::platform::RegistryHive;
    const RegistryHive hive =
        RegistryHive::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string written = hive.serialise();
    const RegistryHive again = RegistryHive::parse(written);
    if (again.skippedLines() != 0 || again.serialise() != written) {
        std::abort();
    }
    return 0;
}
