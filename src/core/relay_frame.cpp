/*
 * Builds relay frames for sending and turns received bytes back into frames. Each builder starts
 * from a zeroed buffer with port and kind set, writes its payload at fixed offsets and ends with
 * seal(), which sets the length that bytes() goes by. In the other direction decode() accepts only
 * what check() passes and copies it into another zeroed buffer, so the accessors can read any
 * field even when the sender trimmed it.
 */
#include "core/relay_frame.h"

#include "core/packet_body.h"
#include "platform/byte_io.h"

#include <algorithm>
#include <cstring>

namespace veskar::core {

namespace {

// Relies on Hello to Refused being numbered without a gap (5 to 8); a new kind placed among them
// would be required to carry the magic.
bool isHandshake(std::uint8_t kind)
{
    return kind >= static_cast<std::uint8_t>(RelayFrameKind::Hello) &&
           kind <= static_cast<std::uint8_t>(RelayFrameKind::Refused);
}

} // namespace

RelayFrame::RelayFrame(std::uint8_t port, RelayFrameKind kind)
{
    m_bytes[portOffset] = port;
    m_bytes[kindOffset] = static_cast<std::uint8_t>(kind);
}

// The kind byte is never zero, so trimming stops at 4 bytes at the latest: openPort(5) holds 0, 0,
// 5, 3 and gets length 4. A hello with the name "abc" ends at byte 10 and gets length 11, its NUL
// left off.
RelayFrame& RelayFrame::seal()
{
    m_bytes[lengthOffset] = 0;
    m_bytes[lengthOffset + 1] = 0;
    m_length = trimmedLength(m_bytes);
    platform::ByteWriter(m_bytes).u16At(lengthOffset, static_cast<std::uint16_t>(m_length));
    return *this;
}

RelayFrame RelayFrame::control(std::uint8_t port, LinkEvent event, std::uint32_t first, std::uint32_t second)
{
    RelayFrame frame(port, RelayFrameKind::Control);
    platform::ByteWriter payload(frame.m_bytes);
    payload.u32At(payloadOffset, static_cast<std::uint32_t>(event));
    payload.u32At(controlFirstOffset, first);
    payload.u32At(controlSecondOffset, second);
    return frame.seal();
}

RelayFrame RelayFrame::packetData(std::uint8_t port, const Packet& packet)
{
    RelayFrame frame(port, RelayFrameKind::PacketData);
    // A packet fills the payload exactly, bytes 4 to 439, as the static_assert in the class
    // guarantees.
    std::memcpy(frame.m_bytes.data() + payloadOffset, packet.bytes().data(), Packet::sizeBytes);
    return frame.seal();
}

RelayFrame RelayFrame::openPort(std::uint8_t port)
{
    return RelayFrame(port, RelayFrameKind::OpenPort).seal();
}

RelayFrame RelayFrame::closePort(std::uint8_t port)
{
    return RelayFrame(port, RelayFrameKind::ClosePort).seal();
}

RelayFrame RelayFrame::handshake(std::uint8_t port, RelayFrameKind kind, std::string_view text)
{
    RelayFrame frame(port, kind);
    platform::ByteWriter payload(frame.m_bytes);
    payload.u32At(payloadOffset, packetMagic);
    // Cut to what fits with its NUL; a NUL inside the text ends it early, as a reader would.
    payload.seek(textOffset);
    payload.fixedText(nonNullText(text), textBytesMax);
    return frame.seal();
}

RelayFrame RelayFrame::hello(std::uint8_t port, std::string_view serverName)
{
    return handshake(port, RelayFrameKind::Hello, serverName);
}

RelayFrame RelayFrame::proxyHello(std::uint8_t port, std::string_view serverAddress)
{
    return handshake(port, RelayFrameKind::ProxyHello, serverAddress);
}

RelayFrame RelayFrame::connectFailed(std::uint8_t port)
{
    return handshake(port, RelayFrameKind::ConnectFailed, {});
}

RelayFrame RelayFrame::refused(std::uint8_t port)
{
    return handshake(port, RelayFrameKind::Refused, {});
}

RelayFrameCheck RelayFrame::check(std::span<const std::uint8_t> frame)
{
    // Comes first because the port and kind bytes exist only from 4 bytes on.
    if (frame.size() < frameBytesMin || frame.size() > frameBytesMax) {
        return RelayFrameCheck::BadLength;
    }
    const platform::ByteReader reader(frame);
    // The span must hold exactly one frame: 12 bytes whose length field says 11 are refused.
    if (reader.u16At(lengthOffset) != frame.size()) {
        return RelayFrameCheck::BadLength;
    }
    const std::uint8_t kind = reader.u8At(kindOffset);
    if (kind < static_cast<std::uint8_t>(RelayFrameKind::Control) ||
        kind > static_cast<std::uint8_t>(RelayFrameKind::Refused)) {
        return RelayFrameCheck::UnknownKind;
    }
    // Only the handshake frames carry the magic; the rest are taken by their kind. A frame too
    // short to hold the magic reads it as zero.
    if (isHandshake(kind) && reader.u32At(payloadOffset) != packetMagic) {
        return RelayFrameCheck::MissingMagic;
    }
    return RelayFrameCheck::Ok;
}

std::optional<RelayFrame> RelayFrame::decode(std::span<const std::uint8_t> frame)
{
    if (check(frame) != RelayFrameCheck::Ok) {
        return std::nullopt;
    }
    // Port 0 and Control are placeholders, overwritten by the copy, which is at least 4 bytes
    // long. Bytes past the received length stay zero, which restores the trimmed tail.
    RelayFrame decoded(0, RelayFrameKind::Control);
    std::memcpy(decoded.m_bytes.data(), frame.data(), frame.size());
    decoded.m_length = frame.size();
    return decoded;
}

// Like the other payload accessors, this reads its offset whatever the kind is, so kind() has to
// be looked at first.
std::uint32_t RelayFrame::controlCode() const
{
    return platform::ByteReader(m_bytes).u32At(payloadOffset);
}

std::uint32_t RelayFrame::controlFirst() const
{
    return platform::ByteReader(m_bytes).u32At(controlFirstOffset);
}

std::uint32_t RelayFrame::controlSecond() const
{
    return platform::ByteReader(m_bytes).u32At(controlSecondOffset);
}

Packet RelayFrame::packet() const
{
    Packet packet = Packet::zeroed();
    std::memcpy(packet.bytes().data(), m_bytes.data() + payloadOffset, Packet::sizeBytes);
    return packet;
}

std::uint32_t RelayFrame::magic() const
{
    return platform::ByteReader(m_bytes).u32At(payloadOffset);
}

std::string RelayFrame::text() const
{
    const auto* begin = m_bytes.data() + textOffset;
    // The search is bounded by the buffer, since a received text may fill all 432 bytes without a
    // NUL; it is then returned whole.
    const auto* end = std::find(begin, m_bytes.data() + frameBytesMax, std::uint8_t{0});
    return std::string(begin, end);
}

} // namespace veskar::core
