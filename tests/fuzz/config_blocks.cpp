// The binary values of the configuration come from a file any program of the user may edit: every
// reader must take any bytes without reading outside them, and what it yields must encode again
// into a value it reads back the same.
#include "app/config_blocks.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

using namespace veskar::app;
using veskar::core::ChatColors;
using veskar::core::ListOptions;
using veskar::core::WindowOptions;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);

    WindowOptions window;
    if (overlayWindowOptions(window, bytes)) {
        WindowOptions again;
        const auto encoded = encodeWindowOptions(window);
        if (!overlayWindowOptions(again, encoded) || !(again == window)) {
            std::abort();
        }
    }
    ListOptions list;
    overlayListOptions(list, bytes);
    ChatColors colors;
    overlayChatColors(colors, bytes);

    if (const auto networks = decodeStartupNetworks(bytes)) {
        const auto encoded = encodeStartupNetworks(*networks);
        if (encoded.size() > startupNetworksBytesMax) {
            std::abort();
        }
        // What was read never encodes longer than the bytes it came from, so nothing is cut and
        // the list reads back whole.
        const auto back = decodeStartupNetworks(encoded);
        if (!back || !(*back == *networks)) {
            std::abort();
        }
    }
    return 0;
}
