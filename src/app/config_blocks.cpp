/*
 * Turns window, list and color options and the start-up network list into the byte layouts kept in
 * the registry, and back. The option blocks have a fixed size, and each decoder walks the same
 * field order as its encoder, so the two must change together. The overlay functions build on
 * both: they encode the value in memory, lay the stored bytes over it and decode the mix. The
 * network list has a variable length; its reader walks a pre-filled buffer, and its writer stays
 * within that buffer's size.
 */
#include "app/config_blocks.h"

#include "platform/byte_io.h"

#include <algorithm>
#include <string_view>

namespace veskar::app {

using platform::ByteReader;
using platform::ByteWriter;

namespace {

// Lays the stored bytes over the encoded current value and decodes the result, so a short block
// changes only the fields it covers.
template <std::size_t Size, typename Value, typename Encode, typename Decode>
bool overlay(Value& value, std::span<const std::uint8_t> stored, Encode encode, Decode decode)
{
    // Refused before anything is copied, since a longer value would run past the block.
    if (stored.size() > Size) {
        return false;
    }
    // Starting from the current value is what lets a short block work: four stored bytes over
    // window options replace left and nothing else, and an empty value changes no field.
    std::array<std::uint8_t, Size> block = encode(value);
    std::copy(stored.begin(), stored.end(), block.begin());
    value = decode(block);
    return true;
}

// Five 4-byte numbers, three flag bytes, one filler byte and a last 4-byte number make 28 bytes,
// the size of the block.
core::WindowOptions decodeWindowOptions(std::span<const std::uint8_t, windowOptionsBytes> block)
{
    ByteReader in(block);
    core::WindowOptions options;
    options.left = in.i32();
    options.top = in.i32();
    options.right = in.i32();
    options.bottom = in.i32();
    options.treeWidth = in.i32();
    options.alwaysOnTop = in.u8();
    options.systemMessagesDocked = in.u8();
    options.dockAnimation = in.u8();
    // The filler brings the three flags to four bytes, so dockedPaneHeight starts at offset 24,
    // where the encoder puts it.
    in.skip(1);
    options.dockedPaneHeight = in.i32();
    return options;
}

// Two sizes (8 bytes), two flags with two filler bytes (4) and the floating position (8) make 20.
core::ListOptions decodeListOptions(std::span<const std::uint8_t, listOptionsBytes> block)
{
    ByteReader in(block);
    core::ListOptions options;
    options.width = in.i32();
    options.height = in.i32();
    options.alwaysOnTop = in.u8();
    options.dropDown = in.u8();
    in.skip(2);
    options.floatingX = in.i32();
    options.floatingY = in.i32();
    return options;
}

// A color takes four bytes, the last of them ignored here and written as zero, so four colors fill
// the 16-byte block.
core::ColorRef readColor(ByteReader& in)
{
    core::ColorRef color;
    color.red = in.u8();
    color.green = in.u8();
    color.blue = in.u8();
    in.skip(1);
    return color;
}

void writeColor(ByteWriter& out, const core::ColorRef& color)
{
    out.u8(color.red);
    out.u8(color.green);
    out.u8(color.blue);
    out.u8(0);
}

core::ChatColors decodeChatColors(std::span<const std::uint8_t, chatColorsBytes> block)
{
    ByteReader in(block);
    core::ChatColors colors;
    colors.local = readColor(in);
    colors.external = readColor(in);
    colors.system = readColor(in);
    colors.users = readColor(in);
    return colors;
}

// Ports keep the order in which they first appear: 5, 7, 5 gives 5, 7. A port out of range is
// dropped without spoiling the rest of its network.
void addPort(StartupNetwork& network, std::uint8_t port)
{
    if (port > startupPortNumberMax) {
        return;
    }
    if (std::find(network.ports.begin(), network.ports.end(), port) == network.ports.end()) {
        network.ports.push_back(port);
    }
}

// A text is stored zero-terminated; whatever follows a NUL inside it could not be read back.
std::string_view untilNul(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

} // namespace

std::array<std::uint8_t, windowOptionsBytes> encodeWindowOptions(const core::WindowOptions& options)
{
    std::array<std::uint8_t, windowOptionsBytes> block{};
    ByteWriter out(block);
    // The cast keeps the bits of a negative coordinate: -1 is stored as FF FF FF FF, and i32 reads
    // it back as -1.
    out.u32(static_cast<std::uint32_t>(options.left));
    out.u32(static_cast<std::uint32_t>(options.top));
    out.u32(static_cast<std::uint32_t>(options.right));
    out.u32(static_cast<std::uint32_t>(options.bottom));
    out.u32(static_cast<std::uint32_t>(options.treeWidth));
    out.u8(options.alwaysOnTop);
    out.u8(options.systemMessagesDocked);
    out.u8(options.dockAnimation);
    out.u8(0);
    out.u32(static_cast<std::uint32_t>(options.dockedPaneHeight));
    return block;
}

std::array<std::uint8_t, listOptionsBytes> encodeListOptions(const core::ListOptions& options)
{
    std::array<std::uint8_t, listOptionsBytes> block{};
    ByteWriter out(block);
    out.u32(static_cast<std::uint32_t>(options.width));
    out.u32(static_cast<std::uint32_t>(options.height));
    out.u8(options.alwaysOnTop);
    out.u8(options.dropDown);
    out.zeros(2);
    out.u32(static_cast<std::uint32_t>(options.floatingX));
    out.u32(static_cast<std::uint32_t>(options.floatingY));
    return block;
}

std::array<std::uint8_t, chatColorsBytes> encodeChatColors(const core::ChatColors& colors)
{
    std::array<std::uint8_t, chatColorsBytes> block{};
    ByteWriter out(block);
    writeColor(out, colors.local);
    writeColor(out, colors.external);
    writeColor(out, colors.system);
    writeColor(out, colors.users);
    return block;
}

bool overlayWindowOptions(core::WindowOptions& options, std::span<const std::uint8_t> stored)
{
    return overlay<windowOptionsBytes>(options, stored, encodeWindowOptions, decodeWindowOptions);
}

bool overlayListOptions(core::ListOptions& options, std::span<const std::uint8_t> stored)
{
    return overlay<listOptionsBytes>(options, stored, encodeListOptions, decodeListOptions);
}

bool overlayChatColors(core::ChatColors& colors, std::span<const std::uint8_t> stored)
{
    return overlay<chatColorsBytes>(colors, stored, encodeChatColors, decodeChatColors);
}

std::vector<StartupNetwork> defaultStartupNetworks()
{
    // The empty server makes this the LAN entry, as isLan tells it.
    return {StartupNetwork{.server = {}, .proxy = {}, .ports = {firstStartPortNumber}}};
}

// nullopt means the value cannot be used and the caller should look elsewhere; an empty list is a
// valid answer meaning that nothing is opened.
std::optional<std::vector<StartupNetwork>> decodeStartupNetworks(std::span<const std::uint8_t> stored)
{
    if (stored.size() > startupNetworksBytesMax) {
        return std::nullopt;
    }
    std::array<std::uint8_t, startupNetworksBytesMax> buffer{};
    // The two end bytes are set before the stored bytes are copied over them. With an empty value
    // the walk finds an empty server, an empty proxy, the end of the ports and the end of the
    // list: one LAN network without ports.
    buffer[2] = startupListEndByte;
    buffer[3] = startupListEndByte;
    std::copy(stored.begin(), stored.end(), buffer.begin());

    std::vector<StartupNetwork> networks;
    ByteReader in(buffer);
    // The byte is looked at without being consumed, because unless it is the end byte it belongs
    // to the server text. A value starting with FF therefore gives an empty list.
    while (in.remaining() > 0 && in.u8At(in.position()) != startupListEndByte) {
        StartupNetwork network;
        std::optional<std::string> server = in.cString();
        std::optional<std::string> proxy = server ? in.cString() : std::nullopt;
        if (!proxy) {
            break;
        }
        network.server = std::move(*server);
        network.proxy = std::move(*proxy);
        bool complete = false;
        // The zeros behind a short value read as port 0, so only an end byte makes a record count.
        // Stored 00 00 05 gives the LAN with port 5, closed by the preset FF; the zeros after it
        // start a second record that never closes and is dropped.
        while (in.remaining() > 0) {
            const std::uint8_t port = in.u8();
            if (port == startupListEndByte) {
                complete = true;
                break;
            }
            addPort(network, port);
        }
        if (!complete) {
            break;
        }
        networks.push_back(std::move(network));
    }
    return networks;
}

// Keeps to the limits decodeStartupNetworks sets, so the result is never refused for its length.
std::vector<std::uint8_t> encodeStartupNetworks(const std::vector<StartupNetwork>& networks)
{
    // Room is kept for the final end byte at every step, so the list always closes.
    constexpr std::size_t limitBytes = startupNetworksBytesMax - 1;
    std::vector<std::uint8_t> out;
    for (const StartupNetwork& network : networks) {
        const std::string_view server = untilNul(network.server);
        const std::string_view proxy = untilNul(network.proxy);
        const std::size_t headerBytes = server.size() + 1 + proxy.size() + 1;
        // The extra byte is this network's own end byte. A network whose texts do not fit is left
        // out whole, never cut inside a text.
        if (out.size() + headerBytes + 1 > limitBytes) {
            break;
        }
        out.insert(out.end(), server.begin(), server.end());
        out.push_back(0);
        out.insert(out.end(), proxy.begin(), proxy.end());
        out.push_back(0);
        for (std::uint8_t port : network.ports) {
            // Leaving these out also keeps a port of 255 from being read as the end of the list.
            if (port > startupPortNumberMax) {
                continue;
            }
            // Two bytes are needed, the port and the network's end byte. When they no longer fit,
            // out holds at least 998 bytes, so after the end byte the header check stops at the
            // next network.
            if (out.size() + 2 > limitBytes) {
                break;
            }
            out.push_back(port);
        }
        out.push_back(startupListEndByte);
    }
    out.push_back(startupListEndByte);
    return out;
}

} // namespace veskar::app
