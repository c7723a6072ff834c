/*
 * Builds the simulated network for the relay tests: full program instances and hand-driven peers,
 * each on a host 10.0.0.x. A test adds its participants, calls settle() to let traffic and timers
 * play out, then inspects ports, links, logs or recorded frames. For an instance, the ovix helpers
 * look at the network joined through a relay and lanPort() at its own ports.
 */
#pragma once

#include "app/program.h"
#include "core/network.h"
#include "core/relay_frame.h"
#include "core/relay_frame_reader.h"
#include "relay/relay_service.h"
#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_world.h"
#include "support/sim_instance.h"
#include "support/world_fixture.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace veskar::relay::testing {

using platform::Ipv4Address;

// One instance of the program with its relay, on a simulated host, started.
struct RelayInstance : veskar::testing::SimInstance {
    RelayInstance(sim::SimHost& host, core::Settings settings) : SimInstance(host, std::move(settings))
    {
        // The relay is fetched once the instance has started. The pointer only borrows it from
        // core, so it must not outlive this instance.
        start();
        relay = &core.relay();
    }

    Ipv4Address address() const { return host.address(); }
    // Gives the first network that is not the LAN, or null before joining and after leaving. With
    // several joined networks the later ones are not reached.
    core::Network* ovix() const
    {
        for (const auto& network : core.networks().all()) {
            if (!network->isLan()) {
                return network.get();
            }
        }
        return nullptr;
    }
    core::Port* ovixPort(int number) const
    {
        // The cast keeps the low eight bits, so numbers must stay within 0 to 255: 261 would look
        // up port 5.
        return ovix() ? ovix()->findPort(static_cast<std::uint8_t>(number)) : nullptr;
    }
    core::Port* lanPort(int number) const { return port(number); }
    // A null port or a port without a link counts as inactive, so a test may ask about a port that
    // is gone.
    static bool active(const core::Port* port) { return port && port->link() && port->link()->active(); }
    static std::vector<std::string> ids(const core::Port* port)
    {
        // A null port gives an empty list, so a size check fails in the test instead of crashing
        // it.
        std::vector<std::string> out;
        if (port) {
            for (const auto& user : port->users()) {
                out.push_back(user->id.toString());
            }
        }
        return out;
    }
    std::size_t saw(const std::string& text) const { return count(text); }

    RelayService* relay = nullptr;
};

// A relay peer the test drives byte by byte: it records the frames it reads and writes what it is
// told. It stands for a scripted server, or for a client that stops reading.
struct RawPeer {
    explicit RawPeer(sim::SimHost& host) : host(host) {}

    // A failed ASSERT returns from this helper only; the calling test goes on with no accept
    // handler set.
    void listen(std::uint16_t port)
    {
        listener = host.net().createListener();
        ASSERT_EQ(listener->listen(platform::SocketAddress{Ipv4Address::any(), port}, 5),
                  platform::NetError::None);
        // There is a single stream, so a further accepted connection replaces the one before it.
        listener->setAcceptHandler([this] {
            if (auto accepted = listener->accept()) {
                adopt(std::move(accepted));
            }
        });
    }
    void connect(Ipv4Address to, std::uint16_t port)
    {
        auto fresh = host.net().createTcp();
        platform::TcpStream* raw = fresh.get();
        // The handler is set before connect() is called, so the outcome cannot arrive unheard.
        raw->setConnectHandler(
            [this](platform::NetError outcome) { connectedOk = outcome == platform::NetError::None; });
        ASSERT_EQ(raw->connect(platform::SocketAddress{to, port}), platform::NetError::None);
        adopt(std::move(fresh));
    }
    void adopt(std::unique_ptr<platform::TcpStream> accepted)
    {
        stream = std::move(accepted);
        stream->setReadHandler([this] { read(); });
        stream->setCloseHandler([this](platform::NetError) { peerClosed = true; });
    }
    void read()
    {
        if (!reading) {
            return; // a client that stopped reading leaves the bytes in its receive buffer
        }
        // One call takes at most 1024 bytes, which may end in the middle of a frame; the reader
        // member keeps the rest until the next call. Success with zero bytes is the other side's
        // orderly end of the stream.
        std::uint8_t buffer[1024];
        const platform::IoResult got = stream->receive(buffer);
        if (got.error == platform::NetError::None && got.bytes == 0) {
            peerClosed = true;
            return;
        }
        reader.feed(std::span<const std::uint8_t>(buffer, got.bytes), [this](const core::RelayFrame& frame) {
            // The frame is recorded before the script runs, so onFrame already finds it as the
            // last entry of frames.
            frames.push_back(frame);
            if (onFrame) {
                onFrame(frame);
            }
        });
    }
    void send(const core::RelayFrame& frame) { sendBytes(frame.bytes()); }
    void sendBytes(std::span<const std::uint8_t> bytes)
    {
        ASSERT_TRUE(stream);
        // There is one send() and no retry, so a short write fails here instead of leaving half a
        // frame on the stream.
        const platform::IoResult sent = stream->send(bytes);
        ASSERT_EQ(sent.bytes, bytes.size()) << "the test writes no more than the window takes";
    }
    std::vector<core::RelayFrame> framesOf(core::RelayFrameKind kind) const
    {
        std::vector<core::RelayFrame> out;
        std::copy_if(frames.begin(), frames.end(), std::back_inserter(out),
                     [&](const core::RelayFrame& f) { return f.kind() == kind; });
        return out;
    }

    sim::SimHost& host;
    std::unique_ptr<platform::TcpListener> listener;
    std::unique_ptr<platform::TcpStream> stream;
    core::RelayFrameReader reader;
    std::vector<core::RelayFrame> frames;
    std::function<void(const core::RelayFrame&)> onFrame; // a scripted answer, if any
    // While this is false, read() returns early and only the close handler can still set
    // peerClosed.
    bool reading = true;
    bool connectedOk = false;
    bool peerClosed = false;
};

// A world whose TCP streams arrive cut into small random pieces, so every frame is reassembled.
struct RelayWorld : veskar::testing::WorldFixture<RelayInstance> {
    // At 37 bytes a piece, a 440-byte frame needs at least 12 pieces.
    static constexpr std::size_t pieceBytesMax = 37;

    RelayWorld() : WorldFixture(cutStreams()) {}
    // Static because its result goes to the base constructor, before this fixture's own members
    // exist.
    static sim::SegmentFaults cutStreams()
    {
        sim::SegmentFaults faults;
        faults.tcpPieceBytesMax = pieceBytesMax;
        return faults;
    }

    std::vector<std::unique_ptr<RawPeer>> peers;

    ~RelayWorld() override
    {
        // Sockets go before the world that made them.
        instances.clear();
        peers.clear();
    }

    sim::SimHost& addHost(const std::string& name, std::uint8_t lastOctet)
    {
        return world.addHost({name, name + "-user", {Ipv4Address::fromOctets(10, 0, 0, lastOctet)}});
    }
    RelayInstance& add(const std::string& name, std::uint8_t lastOctet, core::Settings settings = {})
    {
        // The host name doubles as nick unless the settings bring one; tests look for it in lines
        // such as "ann leaves chat room".
        if (settings.nickName.empty()) {
            settings.nickName = name;
        }
        // Instances are held by pointer, so references returned earlier stay valid when the vector
        // grows.
        instances.push_back(std::make_unique<RelayInstance>(addHost(name, lastOctet), std::move(settings)));
        return *instances.back();
    }
    RawPeer& addPeer(const std::string& name, std::uint8_t lastOctet)
    {
        peers.push_back(std::make_unique<RawPeer>(addHost(name, lastOctet)));
        return *peers.back();
    }
    // Owned ports (255 among them) wait up to 5 s for their owners' admission before they announce.
    void settle()
    {
        // The first run drains what is under way, the 6000 ms step outlasts the 5 s admission
        // wait, and the second run delivers what the ports announce after it. Each complete call
        // therefore moves the clock by 6 s or more, which counts towards any timeout a test
        // measures.
        ASSERT_TRUE(world.runUntilIdle(120000));
        world.advance(6000);
        ASSERT_TRUE(world.runUntilIdle(120000));
    }
};

} // namespace veskar::relay::testing
