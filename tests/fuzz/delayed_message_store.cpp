// Store files lie on disk between runs and may be damaged or made up: whatever they hold must read
// without harm, and the entries we keep must write back to a file that reads back the same.
#include "messaging/store_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace veskar::messaging;
    const DecodedStore decoded = decodeStore(std::span(data, size));
    if (!decoded.magicOk) {
        if (!decoded.messages.empty()) {
            std::abort();
        }
        return 0;
    }
    const std::vector<std::uint8_t> written = encodeStore(decoded.messages);
    const DecodedStore again = decodeStore(written);
    if (!again.magicOk || again.skipped != 0 || again.messages.size() != decoded.messages.size() ||
        encodeStore(again.messages) != written) {
        std::abort();
    }
    return 0;
}
