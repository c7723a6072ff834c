// The relay on real loopback TCP: frames per second from one client through the server to another
// client, and the time one frame takes that way, next to a plain TCP ping-pong of 440-byte frames
// through the same loop. The server listens on VESKAR_RELAY_BENCH_PORT (default 17077), so no
// right to bind port 77 is needed. Reported, never asserted.
#include "app/frontend.h"
#include "app/program.h"
#include "bench/bench_loop.h"
#include "core/packet.h"
#include "core/relay_frame.h"
#include "platform/clock.h"
#include "platform/host_info.h"
#include "platform/poll_loop.h"
#include "platform/posix_net.h"
#include "relay/relay_service.h"
#include "relay/relay_stream.h"
#include "support/recording_frontend.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace veskar::relay {
namespace {

constexpr std::uint16_t benchPortDefault = 17077;
constexpr std::uint64_t relayWaitMs = 10000;

std::uint16_t benchPort()
{
    if (const char* text = std::getenv("VESKAR_RELAY_BENCH_PORT")) {
        const long value = std::strtol(text, nullptr, 10);
        // Text without digits makes strtol return 0 and falls back to the default. 65535 is
        // refused too: the plain TCP benchmark listens one port higher, and that would wrap to 0.
        if (value > 0 && value < 65535) {
            return static_cast<std::uint16_t>(value);
        }
    }
    return benchPortDefault;
}

const platform::Ipv4Address loopback = platform::Ipv4Address::fromOctets(127, 0, 0, 1);

// One loop, one real network stack, and a way to pump until something holds.
struct RealWorld : bench::RealLoop {
    RealWorld() : RealLoop(relayWaitMs) {}
    // loop comes from the base class, so it exists before net is built on it and outlives it.
    platform::PosixNetStack net{loop};
};

// A relay client reduced to its stream: it greets, opens the Ovix port and counts packets.
struct BenchClient {
    explicit BenchClient(RealWorld& world, std::uint16_t port)
        : stream(std::make_unique<RelayStream>(world.loop, world.net.createTcp(), false))
    {
        // The handler holds this, so a client must stay at one address; RelaySetup keeps each
        // behind a unique_ptr. It is set before connect, so no frame can come in ahead of it.
        stream->setFrameHandler([this](const core::RelayFrame& frame) {
            if (frame.kind() == core::RelayFrameKind::Hello) {
                welcomed = true;
            } else if (frame.kind() == core::RelayFrameKind::Control &&
                       frame.controlEvent() == core::LinkEvent::SlotAssigned) {
                // The sign that this client has its slot, which RelaySetup waits for on both
                // clients before a benchmark sends any packet.
                slotted = true;
            } else if (frame.kind() == core::RelayFrameKind::PacketData) {
                ++packets;
            }
        });
        stream->connect(platform::SocketAddress{loopback, port});
        stream->send(core::RelayFrame::hello(0));
        stream->send(core::RelayFrame::openPort(core::RelayFrame::ovixPort));
    }

    std::unique_ptr<RelayStream> stream;
    bool welcomed = false;
    bool slotted = false;
    std::uint64_t packets = 0;
};

// A server instance and two clients on its Ovix port.
struct RelaySetup {
    // Starts the server before making the clients, since each client connects to its port while
    // being constructed, then pumps until both have slots. Failure to get there is left in ready,
    // so each benchmark checks that first.
    RelaySetup()
    {
        settings.acceptOvix = true;
        core = std::make_unique<app::Program>(
            app::Program::Platform{
                .loop = world.loop, .net = world.net, .host = host, .sound = player, .frontend = frontend},
            settings, RelayConfig{benchPort()});
        service = &core->relay();
        service->start();
        sender = std::make_unique<BenchClient>(world, benchPort());
        receiver = std::make_unique<BenchClient>(world, benchPort());
        // listening() is asked first, so a port already taken fails at once instead of waiting out
        // the pump.
        ready = service->server().listening() &&
                world.pumpUntil([&] { return sender->slotted && receiver->slotted; });
        frame = core::RelayFrame::packetData(core::RelayFrame::ovixPort, [] {
            core::Packet packet(core::PacketType::Alive);
            packet.bytes().back() = 1; // a whole 440-byte frame
            return packet;
        }());
    }
    // The clients go before the program, so their streams are given up while the server and the
    // loop are still there. world, declared first, is destroyed last.
    ~RelaySetup()
    {
        sender.reset();
        receiver.reset();
        core.reset();
    }

    RealWorld world;
    platform::SystemHostInfo host;
    testing::RecordingFrontend frontend;
    testing::RecordingSoundPlayer player;
    core::Settings settings;
    std::unique_ptr<app::Program> core;
    // Points at the service that core hands out and owns nothing; it is void once core has been
    // reset.
    RelayService* service = nullptr;
    std::unique_ptr<BenchClient> sender;
    std::unique_ptr<BenchClient> receiver;
    core::RelayFrame frame = core::RelayFrame::openPort(0);
    bool ready = false;
};

void BM_RelayFramesClientServerClient(benchmark::State& state)
{
    RelaySetup setup;
    // SkipWithError only marks the run as failed; the return is what leaves it.
    if (!setup.ready) {
        state.SkipWithError("relay server not reachable (is the port free?)");
        return;
    }
    const auto batch = static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) {
        // packets keeps counting from pass to pass, so the target is set from its present value:
        // with a batch of 256 and 512 packets already received, the wait is for 768. The whole
        // batch is sent before the wait begins, so the figure is throughput with frames queued
        // behind each other.
        const std::uint64_t target = setup.receiver->packets + batch;
        for (std::uint64_t i = 0; i < batch; ++i) {
            setup.sender->stream->send(setup.frame);
        }
        if (!setup.world.pumpUntil([&] { return setup.receiver->packets >= target; })) {
            state.SkipWithError("frames lost");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * batch));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * batch * setup.frame.length()));
}
// Real time, because part of a pass may go by waiting in the kernel for the sockets, which CPU
// time would leave out.
BENCHMARK(BM_RelayFramesClientServerClient)->Arg(256)->UseRealTime();

// One frame at a time: the time per iteration is the way through the relay.
void BM_RelayOneFrameLatency(benchmark::State& state)
{
    RelaySetup setup;
    if (!setup.ready) {
        state.SkipWithError("relay server not reachable (is the port free?)");
        return;
    }
    for (auto _ : state) {
        const std::uint64_t target = setup.receiver->packets + 1;
        setup.sender->stream->send(setup.frame);
        if (!setup.world.pumpUntil([&] { return setup.receiver->packets >= target; })) {
            state.SkipWithError("frame lost");
            return;
        }
    }
}
BENCHMARK(BM_RelayOneFrameLatency)->UseRealTime();

// The same two hops without the relay: a frame to an echoing peer and back.
void BM_RawTcpPingPong440(benchmark::State& state)
{
    RealWorld world;
    const std::uint16_t port = static_cast<std::uint16_t>(benchPort() + 1);
    std::unique_ptr<platform::TcpListener> listener = world.net.createListener();
    if (listener->listen(platform::SocketAddress{platform::Ipv4Address::any(), port}, 5) !=
        platform::NetError::None) {
        state.SkipWithError("cannot listen");
        return;
    }
    std::unique_ptr<platform::TcpStream> echo;
    std::array<std::uint8_t, core::RelayFrame::frameBytesMax> echoBuffer{};
    std::size_t echoFill = 0;
    listener->setAcceptHandler([&] {
        echo = listener->accept();
        echo->setReadHandler([&] {
            // TCP keeps no frame borders, so a frame may come in pieces: after 300 bytes the next
            // read goes to position 300, and the frame is echoed once the buffer is full at 440.
            // Setting echoFill back to 0 then gives the next read room again.
            const platform::IoResult got =
                echo->receive(std::span<std::uint8_t>(echoBuffer).subspan(echoFill));
            echoFill += got.bytes;
            if (echoFill == echoBuffer.size()) {
                echo->send(echoBuffer);
                echoFill = 0;
            }
        });
    });
    std::unique_ptr<platform::TcpStream> client = world.net.createTcp();
    bool connected = false;
    client->setConnectHandler(
        [&](platform::NetError error) { connected = error == platform::NetError::None; });
    client->connect(platform::SocketAddress{loopback, port});
    std::uint64_t returned = 0;
    std::size_t fill = 0;
    std::array<std::uint8_t, core::RelayFrame::frameBytesMax> buffer{};
    buffer.fill(0x5A);
    client->setReadHandler([&] {
        std::array<std::uint8_t, core::RelayFrame::frameBytesMax> in{};
        // The bytes are only counted, so each read may overwrite in from the start. Its length is
        // cut to what the frame still lacks, so fill lands exactly on the frame's end.
        const platform::IoResult got = client->receive(std::span<std::uint8_t>(in).first(in.size() - fill));
        fill += got.bytes;
        if (fill == in.size()) {
            fill = 0;
            ++returned;
        }
    });
    // The kernel completes the handshake by itself, so the client can be connected before the
    // accept handler has run. Waiting for both ends keeps setting up the connection out of the
    // measured time.
    if (!world.pumpUntil([&] { return connected && echo != nullptr; })) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        const std::uint64_t target = returned + 1;
        client->send(buffer);
        if (!world.pumpUntil([&] { return returned >= target; })) {
            state.SkipWithError("frame lost");
            return;
        }
    }
}
BENCHMARK(BM_RawTcpPingPong440)->UseRealTime();

} // namespace
} // namespace veskar::relay
