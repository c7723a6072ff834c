// Cost of the packet codecs on the hot paths: every chat line is encoded and trimmed once and
// decoded by every receiver; large packets (long messages, listings) are cut and rebuilt.
#include "core/fragment_assembler.h"
#include "core/large_packet.h"
#include "core/packet.h"
#include "core/packet_body.h"
#include "core/relay_frame.h"
#include "core/relay_frame_reader.h"

#include <benchmark/benchmark.h>

namespace veskar::core {
namespace {

const platform::Ipv4Address sender = platform::Ipv4Address::fromOctets(192, 168, 0, 7);

Packet chatLine()
{
    Packet packet(PacketType::RoomText);
    packet.setSenderSlot(3);
    packet.setSequence(99);
    // BodyWriter takes the offset, the text and the width of its field, so the text goes to offset
    // 28 in a field of 408 bytes.
    BodyWriter(packet).text(28, "hello everybody, this is a chat line of common length", 408);
    return packet;
}

void packetEncodeAndTrim(benchmark::State& state)
{
    // The packet is built anew in each pass, so filling it and taking its datagram are both in the
    // measured time.
    for (auto _ : state) {
        Packet packet = chatLine();
        benchmark::DoNotOptimize(packet.datagram());
    }
}
BENCHMARK(packetEncodeAndTrim);

void packetDecode(benchmark::State& state)
{
    const Packet sent = chatLine();
    // Copied once before the timing, so the loop measures fromDatagram alone.
    const std::vector<std::uint8_t> datagram(sent.datagram().begin(), sent.datagram().end());
    for (auto _ : state) {
        auto packet = Packet::fromDatagram(datagram, sender);
        benchmark::DoNotOptimize(packet);
    }
}
BENCHMARK(packetDecode);

void relayFrameEncodeAndRead(benchmark::State& state)
{
    const Packet packet = chatLine();
    RelayFrameReader reader;
    std::size_t frames = 0;
    // The reader and this handler live across passes, so the time is that of encoding a frame and
    // feeding it, not of their setup. Counting gives the handler an effect that DoNotOptimize
    // keeps.
    const RelayFrameReader::FrameHandler count = [&](const RelayFrame&) { ++frames; };
    for (auto _ : state) {
        const RelayFrame frame = RelayFrame::packetData(4, packet);
        reader.feed(frame.bytes(), count);
    }
    benchmark::DoNotOptimize(frames);
}
BENCHMARK(relayFrameEncodeAndRead);

LargePacket longMessage(std::size_t length)
{
    LargePacket large(PacketType::InstantMessage, length);
    large.setSenderAddress(sender);
    // The letters repeat every 26 bytes: index 25 holds 'z' and index 26 'a' again.
    for (std::size_t i = 0; i < length; ++i) {
        large.body()[i] = static_cast<std::uint8_t>('a' + i % 26);
    }
    return large;
}

void largePacketSplit50000(benchmark::State& state)
{
    const LargePacket large = longMessage(50000);
    for (auto _ : state) {
        benchmark::DoNotOptimize(large.toFragments(1));
    }
}
BENCHMARK(largePacketSplit50000);

void largePacketRebuild50000(benchmark::State& state)
{
    const auto fragments = longMessage(50000).toFragments(1);
    for (auto _ : state) {
        // A new assembler for each pass starts with no fragments from the pass before.
        FragmentAssembler assembler;
        std::optional<LargePacket> done;
        for (const Packet& fragment : fragments) {
            // Each call overwrites done, so what counts is the answer to the last fragment: that
            // one has to complete the packet, with the fragments fed in the order toFragments
            // lists them.
            done = assembler.receive(fragment, 0);
        }
        if (!done) {
            state.SkipWithError("not rebuilt");
        }
        benchmark::DoNotOptimize(done);
    }
    state.counters["fragments"] = static_cast<double>(fragments.size());
}
BENCHMARK(largePacketRebuild50000);

} // namespace
} // namespace veskar::core
