// The received messages file is the user's to damage: any bytes either decode into messages that
// encode back to exactly those bytes, or are refused whole.
#include "messaging/received_messages_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

using namespace veskar::messaging;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const auto messages = decodeKeptMessages(bytes);
    if (!messages) {
        return 0;
    }
    if (messages->size() > keptMessagesFile::messagesMax) {
        std::abort();
    }
    const std::vector<std::uint8_t> encoded = encodeKeptMessages(*messages);
    if (!std::equal(encoded.begin(), encoded.end(), bytes.begin(), bytes.end())) {
        std::abort();
    }
    return 0;
}
