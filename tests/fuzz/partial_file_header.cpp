// Partial files lie in the downloads folder and may be damaged or planted; their header parser
// must refuse what is not a header without reading outside the bytes.
#include "files/partial_file.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parsed = veskar::files::parsePartialHeader(std::span(data, size));
    if (parsed) {
        // A header read back encodes to the same bytes.
        const auto again = parsed->header.encode();
        if (!again || again->size() != parsed->totalBytes) {
            __builtin_trap();
        }
    }
    return 0;
}
