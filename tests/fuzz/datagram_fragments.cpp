// Datagrams from the LAN are outside input: any sequence of them must either be refused or become
// packets that read back as sent, and fragments among them must never make the assembler exceed
// its bounds or hand out a packet whose bytes disagree with their checksum.
#include "core/fragment.h"
#include "core/fragment_assembler.h"
#include "core/packet.h"
#include "platform/byte_io.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

using namespace veskar::core;
using veskar::platform::Ipv4Address;

namespace {

void checkRoundTrip(std::span<const std::uint8_t> datagram, const Packet& packet)
{
    const auto taken = datagram.first(std::min(datagram.size(), Packet::datagramBytesMax));
    const auto sent = packet.datagram();
    if (sent.size() != trimmedLength(taken) || !std::equal(sent.begin(), sent.end(), taken.begin())) {
        std::abort();
    }
}

// Builds a fragment from a few input bytes, so that most of them pass the checks and meet each
// other in the assembler: few message numbers, small totals, offsets near chunk boundaries.
Packet shapedFragment(veskar::platform::ByteReader& in)
{
    Packet packet(PacketType::Fragment);
    Fragment fragment(packet);
    fragment.setInnerType(24);
    fragment.setMessageId(in.u8() % 4);
    const std::uint32_t total = 1 + in.u16() % 1200;
    fragment.setTotalLength(total);
    fragment.setChecksum(in.u8() % 2 ? in.u32() : 0x10000u + in.u8());
    const std::uint32_t offset = (in.u8() % 4) * 377 + in.u8() % 8;
    const std::size_t length = 1 + in.u16() % fragmentChunkBytesMax;
    std::array<std::uint8_t, fragmentChunkBytesMax> chunk{};
    const std::uint8_t fill = in.u8();
    std::fill(chunk.begin(), chunk.end(), fill);
    fragment.setChunk(offset, std::span(chunk).first(length));
    return packet;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    veskar::platform::ByteReader in(std::span<const std::uint8_t>(data, size));
    FragmentAssembler assembler;
    std::uint64_t nowMs = 0;
    while (in.remaining() > 0 && in.ok()) {
        const std::uint8_t control = in.u8();
        nowMs += (control >> 4) * 1000u;
        const Ipv4Address sender = Ipv4Address::fromOctets(10, 0, 0, (control >> 2) & 3);

        std::optional<Packet> packet;
        if (control & 1) {
            packet = shapedFragment(in);
            packet->setSenderAddress(sender);
        } else {
            const std::size_t length = std::min<std::size_t>(in.u16() % 480, in.remaining());
            const auto datagram = in.view(length);
            packet = Packet::fromDatagram(datagram, sender);
            if (!packet) {
                continue;
            }
            checkRoundTrip(datagram, *packet);
        }
        if (packet->type() != PacketType::Fragment) {
            continue;
        }
        const Fragment fragment(*packet);
        const auto complete = assembler.receive(*packet, nowMs);
        if (complete && (complete->bodyCapacity() != fragment.totalLength() ||
                         largePacketChecksum(complete->body()) != fragment.checksum())) {
            std::abort();
        }
        if (assembler.bytesHeld() > fragmentAssemblerBytesMax ||
            assembler.entryCount() > fragmentAssemblerEntriesMax) {
            std::abort();
        }
    }
    return 0;
}
