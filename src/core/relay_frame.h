#pragma once

#include "core/link_event.h"
#include "core/packet.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veskar::core {

enum class RelayFrameKind : std::uint8_t {
    Control = 1,
    PacketData = 2,
    OpenPort = 3,
    ClosePort = 4,
    Hello = 5,
    ProxyHello = 6,
    ConnectFailed = 7,
    Refused = 8,
};

// Why received frame bytes are not a usable frame.
enum class RelayFrameCheck : std::uint8_t {
    Ok,
    BadLength, // under 4 or over 440 bytes, or not what the length field says
    UnknownKind,
    MissingMagic, // a handshake frame (Hello to Refused) without the magic
};

// The unit on a relay TCP connection: a 2-byte length (counting itself), the port, the kind and
// up to 436 bytes of payload. Built in a cleared 440-byte buffer; trailing zeros are not sent and
// a receiver restores them as zeros.
class RelayFrame {
public:
    static constexpr std::size_t frameBytesMax = 440;
    static constexpr std::size_t frameBytesMin = 4;
    static constexpr std::size_t lengthOffset = 0;
    static constexpr std::size_t portOffset = 2;
    static constexpr std::size_t kindOffset = 3;
    static constexpr std::size_t payloadOffset = 4;
    static constexpr std::size_t controlFirstOffset = 8;
    static constexpr std::size_t controlSecondOffset = 12;
    static constexpr std::size_t textOffset = 8; // server name / server address after the magic
    static constexpr std::size_t textBytesMax = frameBytesMax - textOffset; // NUL included
    static constexpr std::uint8_t ovixPort = 255;
    static_assert(payloadOffset + Packet::sizeBytes == frameBytesMax);

    static RelayFrame control(std::uint8_t port, LinkEvent event, std::uint32_t first = 0,
                              std::uint32_t second = 0);
    static RelayFrame packetData(std::uint8_t port, const Packet& packet);
    static RelayFrame openPort(std::uint8_t port);
    static RelayFrame closePort(std::uint8_t port);
    // The client's greeting (no name) or the server's welcome (with its name).
    static RelayFrame hello(std::uint8_t port, std::string_view serverName = {});
    static RelayFrame proxyHello(std::uint8_t port, std::string_view serverAddress);
    static RelayFrame connectFailed(std::uint8_t port);
    static RelayFrame refused(std::uint8_t port);

    static RelayFrameCheck check(std::span<const std::uint8_t> frame);
    // One whole frame's bytes, as the length field delimits them; nothing unless check() is Ok.
    static std::optional<RelayFrame> decode(std::span<const std::uint8_t> frame);

    // The bytes to send (length() of them).
    std::span<const std::uint8_t> bytes() const { return std::span(m_bytes).first(m_length); }
    std::size_t length() const { return m_length; }
    std::uint8_t port() const { return m_bytes[portOffset]; }
    RelayFrameKind kind() const { return static_cast<RelayFrameKind>(m_bytes[kindOffset]); }

    // Control: the event code as sent (any 32-bit value), the known event if it is one, the args.
    std::uint32_t controlCode() const;
    std::optional<LinkEvent> controlEvent() const { return linkEventFromCode(controlCode()); }
    std::uint32_t controlFirst() const;
    std::uint32_t controlSecond() const;
    // PacketData: the whole record, missing tail as zeros.
    Packet packet() const;
    // Handshake frames: the magic and the NUL-terminated text after it.
    std::uint32_t magic() const;
    std::string text() const;

private:
    RelayFrame(std::uint8_t port, RelayFrameKind kind);
    static RelayFrame handshake(std::uint8_t port, RelayFrameKind kind, std::string_view text);
    // Fixes the length: counted while bytes 0 and 1 are still zero, then stored there.
    RelayFrame& seal();

    std::array<std::uint8_t, frameBytesMax> m_bytes{};
    std::size_t m_length = 0;
};

} // namespace veskar::core
