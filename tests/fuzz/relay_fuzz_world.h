#pragma once

// A small simulated world for feeding arbitrary bytes into one side of a relay connection: an
// instance with its relay on one host, a raw TCP end on another.
#include "app/frontend.h"
#include "app/program.h"
#include "platform/net.h"
#include "relay/relay_service.h"
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_world.h"
#include "support/sim_instance.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace veskar::relay::fuzzing {

struct Instance : veskar::testing::SimInstance {
    Instance(sim::SimHost& host, core::Settings settings) : SimInstance(host, std::move(settings))
    {
        frontend.recordLines = false;
        start();
        relay = &core.relay();
    }
    // Nobody reads what the front end and the log recorded between inputs; it would only pile up.
    void forgetRecorded()
    {
        log.lines.clear();
        frontend.boxes.clear();
        frontend.shown.clear();
        frontend.relayEvents.clear();
    }
    RelayService* relay = nullptr;
};

// The far end of one connection: it reads and drops whatever arrives, and writes what it is given.
struct RawEnd {
    explicit RawEnd(sim::SimHost& host) : host(host) {}

    void listen(std::uint16_t port)
    {
        listener = host.net().createListener();
        listener->listen(platform::SocketAddress{platform::Ipv4Address::any(), port}, 5);
        listener->setAcceptHandler([this] {
            if (!stream) {
                if (auto accepted = listener->accept()) {
                    adopt(std::move(accepted));
                }
            }
        });
    }
    void connect(platform::Ipv4Address to, std::uint16_t port)
    {
        adopt(host.net().createTcp());
        stream->connect(platform::SocketAddress{to, port});
    }
    void adopt(std::unique_ptr<platform::TcpStream> fresh)
    {
        stream = std::move(fresh);
        stream->setReadHandler([this] {
            std::uint8_t buffer[2048];
            (void)stream->receive(buffer);
        });
    }
    // Writes every byte, letting the world run while the window is full.
    void pour(sim::SimWorld& world, std::span<const std::uint8_t> bytes)
    {
        for (int round = 0; round < 1000 && !bytes.empty() && stream; ++round) {
            const platform::IoResult sent = stream->send(bytes);
            bytes = bytes.subspan(sent.bytes);
            if (sent.error != platform::NetError::None && sent.error != platform::NetError::WouldBlock) {
                return;
            }
            world.advance(5);
        }
    }

    sim::SimHost& host;
    std::unique_ptr<platform::TcpListener> listener;
    std::unique_ptr<platform::TcpStream> stream;
};

// Targets whose inputs share one world keep its state from one input to the next, so libFuzzer's
// check that an input frees what it allocated does not hold for them, and searching the whole heap
// after every input would cost far more than the input. Leaks are still looked for when the run
// ends. Called from LLVMFuzzerInitialize: adds the flag to the command line.
inline void withoutLeakCheckPerInput(int* argc, char*** argv)
{
    static std::vector<char*> arguments;
    static char flag[] = "-detect_leaks=0";
    arguments.assign(*argv, *argv + *argc);
    arguments.push_back(flag);
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
}

// The largest piece a stream arrives in, chosen by four bits of the input: small ones that cut
// every frame, down to single bytes, and sizes around a frame's length and above. Every byte in a
// piece of its own made the simulation, not the relay, what the fuzzer spent its time on.
inline sim::SegmentFaults piecesChosenBy(std::uint8_t bits)
{
    static constexpr std::array<std::size_t, 16> pieceBytesMax = {
        1, 2, 3, 7, 13, 37, 100, 200, 439, 440, 441, 880, 1460, 4096, 16384, 65536};
    sim::SegmentFaults faults;
    faults.tcpPieceBytesMax = pieceBytesMax[bits % pieceBytesMax.size()];
    return faults;
}

} // namespace veskar::relay::fuzzing
