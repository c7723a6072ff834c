#pragma once

#include "core/settings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace veskar::app {

// Fixed binary values of the configuration. Stored blocks are read the way the registry hands
// them over: a block longer than its size is not used at all, a shorter one replaces only the
// leading bytes of the value in memory.
inline constexpr std::size_t windowOptionsBytes = 28;
inline constexpr std::size_t listOptionsBytes = 20;
inline constexpr std::size_t chatColorsBytes = 16;
inline constexpr std::size_t startupNetworksBytesMax = 1000;
inline constexpr std::uint8_t startupListEndByte = 0xFF;
inline constexpr std::uint8_t startupPortNumberMax = 99;
// The LAN port a first start opens, so that fresh instances on one LAN meet with nothing typed.
inline constexpr std::uint8_t firstStartPortNumber = 0;

std::array<std::uint8_t, windowOptionsBytes> encodeWindowOptions(const core::WindowOptions& options);
std::array<std::uint8_t, listOptionsBytes> encodeListOptions(const core::ListOptions& options);
std::array<std::uint8_t, chatColorsBytes> encodeChatColors(const core::ChatColors& colors);

// Each returns false, leaving the value alone, when stored is longer than the block.
bool overlayWindowOptions(core::WindowOptions& options, std::span<const std::uint8_t> stored);
bool overlayListOptions(core::ListOptions& options, std::span<const std::uint8_t> stored);
bool overlayChatColors(core::ChatColors& colors, std::span<const std::uint8_t> stored);

// One network to open at start-up with its ports ("AutoInitPorts").
struct StartupNetwork {
    std::string server; // empty for the LAN
    std::string proxy;
    std::vector<std::uint8_t> ports; // 0..99, in order

    bool isLan() const { return server.empty(); }
    bool operator==(const StartupNetwork&) const = default;
};

// The list when neither key holds one (a first start): the LAN with its port 0 (00 00 00 FF FF).
// A saved list, even one with no port, is kept as it is.
std::vector<StartupNetwork> defaultStartupNetworks();

// Reads a stored list as the program always has: the value is laid over a 1000-byte buffer that
// starts 00 00 FF FF and is zero beyond, and the buffer is walked. A record that runs off the
// buffer's end is dropped; port numbers that no port can have (above 99, 255 included) are
// skipped, and a port listed twice in one network is opened once. A value longer than the buffer
// counts as absent: nullopt (the caller falls back to the next key).
std::optional<std::vector<StartupNetwork>> decodeStartupNetworks(std::span<const std::uint8_t> stored);

// Encodes the list in order, never port 255. The stored value may not pass 1000 bytes (a longer
// one would be ignored when read), so what does not fit is left out: ports from the end of the
// network that reaches the limit, and every network after it. The result is always a complete,
// readable list.
std::vector<std::uint8_t> encodeStartupNetworks(const std::vector<StartupNetwork>& networks);

} // namespace veskar::app
