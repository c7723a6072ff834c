// File throughput between two instances on real UDP over loopback, next to a raw UDP ping-pong of
// the same datagram sizes on the same sockets: a FileGet (36 bytes on the wire) out, a full
// FileSend (424 bytes) back. A transfer that moved one 384-byte block per round trip would be held
// to the ping-pong's rate; the pipelined pull keeps several questions out, so of_limit above 1 is
// what it gains over stop-and-wait.
//
// Each instance speaks for an address of its own in 127.0.0.0/8 (source chosen per datagram with
// IP_PKTINFO), broadcasts to 127.255.255.255, which loopback hands to every socket of the port as
// a LAN would, and hears packets addressed to it on a second socket bound to its own address. The
// UDP ports are moved up by VESKAR_FILE_BENCH_PORT_OFFSET (default 17000), so no right to bind
// 950 + N is needed. Reported, never asserted.
#include "app/frontend.h"
#include "app/program.h"
#include "bench/bench_loop.h"
#include "core/network.h"
#include "core/port.h"
#include "core/presence.h"
#include "files/file_services.h"
#include "permissions/requests.h"
#include "platform/clock.h"
#include "platform/host_info.h"
#include "platform/poll_loop.h"
#include "platform/posix_net.h"
#include "support/recording_frontend.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <span>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace veskar::files {
namespace {

namespace fs = std::filesystem;
using bench::RealLoop;
using platform::Ipv4Address;
using platform::NetError;

constexpr std::uint16_t portOffsetDefault = 17000;
constexpr std::uint8_t benchPortNumber = 5; // no owner right: active at once, no admission wait
constexpr std::uint64_t waitMsMax = 60000;
constexpr std::size_t fileBytes = 1 << 20;
constexpr std::size_t getDatagramBytes = 36;   // a FileGet as it goes on the wire
constexpr std::size_t sendDatagramBytes = 424; // a FileSend with a full block
constexpr std::size_t blockBytes = 384;
constexpr std::uint64_t limitRoundTrips = 20000;
constexpr std::size_t datagramBytesMax = 2048;

const Ipv4Address annAddress = Ipv4Address::fromOctets(127, 0, 0, 1);
const Ipv4Address bobAddress = Ipv4Address::fromOctets(127, 0, 0, 2);
const Ipv4Address loopbackBroadcast = Ipv4Address::fromOctets(127, 255, 255, 255);
const Ipv4Address loopbackMask = Ipv4Address::fromOctets(255, 0, 0, 0);

std::uint16_t portOffset()
{
    if (const char* text = std::getenv("VESKAR_FILE_BENCH_PORT_OFFSET")) {
        const long value = std::strtol(text, nullptr, 10);
        if (value > 0 && value < 60000) {
            return static_cast<std::uint16_t>(value);
        }
    }
    return portOffsetDefault;
}

// A UDP socket on loopback that speaks with one address of 127.0.0.0/8 and hears the whole port,
// as a LAN socket does; its port is moved up by the bench's offset.
class LoopbackLanSocket final : public platform::UdpSocket {
public:
    LoopbackLanSocket(platform::PollLoop& loop, Ipv4Address self, std::uint16_t offset)
        : m_loop(loop), m_self(self), m_offset(offset)
    {
    }
    ~LoopbackLanSocket() override { close(); }

    NetError open(std::uint16_t port, const platform::UdpOptions&) override
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0) {
            return platform::netErrorFromErrno(errno);
        }
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        ::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
        const sockaddr_in address = platform::toSockaddr(
            platform::SocketAddress{Ipv4Address::any(), static_cast<std::uint16_t>(port + m_offset)});
        if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            const NetError error = platform::netErrorFromErrno(errno);
            close();
            return error;
        }
        // Datagrams addressed to this instance's own address: on one host every instance's socket
        // hears the port, and a unicast reaches only one socket of those bound to all addresses.
        // A socket bound to the own address takes precedence for it, as the own machine does on a
        // LAN.
        m_ownFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const sockaddr_in own = platform::toSockaddr(
            platform::SocketAddress{m_self, static_cast<std::uint16_t>(port + m_offset)});
        ::setsockopt(m_ownFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        if (m_ownFd < 0 || ::bind(m_ownFd, reinterpret_cast<const sockaddr*>(&own), sizeof(own)) != 0) {
            const NetError error = platform::netErrorFromErrno(errno);
            close();
            return error;
        }
        updateWatch();
        return NetError::None;
    }

    NetError sendTo(std::span<const std::uint8_t> data, platform::SocketAddress to) override
    {
        if (m_fd < 0) {
            return NetError::Closed;
        }
        to.port = static_cast<std::uint16_t>(to.port + m_offset);
        sockaddr_in target = platform::toSockaddr(to);
        iovec part{const_cast<std::uint8_t*>(data.data()), data.size()};
        msghdr message{};
        message.msg_name = &target;
        message.msg_namelen = sizeof(target);
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = IPPROTO_IP;
        header->cmsg_type = IP_PKTINFO;
        header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_spec_dst = platform::toInAddr(m_self);
        std::memcpy(CMSG_DATA(header), &info, sizeof(info));
        if (::sendmsg(m_fd, &message, MSG_NOSIGNAL) >= 0) {
            return NetError::None;
        }
        const NetError error = platform::netErrorFromErrno(errno);
        if (error == NetError::WouldBlock) {
            m_writeWanted = true;
            updateWatch();
        }
        return error;
    }

    std::optional<platform::Datagram> receiveFrom(std::span<std::uint8_t> buffer) override
    {
        for (int fd : {m_ownFd, m_fd}) {
            if (fd < 0) {
                continue;
            }
            sockaddr_in source{};
            socklen_t length = sizeof(source);
            const ssize_t got = ::recvfrom(fd, buffer.data(), buffer.size(), MSG_TRUNC,
                                           reinterpret_cast<sockaddr*>(&source), &length);
            if (got >= 0) {
                return platform::Datagram{std::min(static_cast<std::size_t>(got), buffer.size()),
                                          platform::fromSockaddr(source)};
            }
        }
        return std::nullopt;
    }

    void setReadHandler(platform::ReadyHandler handler) override
    {
        m_readHandler = std::move(handler);
        updateWatch();
    }
    void setWriteHandler(platform::ReadyHandler handler) override { m_writeHandler = std::move(handler); }
    void shutdown() override
    {
        m_shut = true;
        updateWatch();
    }
    void close() override
    {
        m_loop.setWatch(m_watch, m_fd, 0, {});
        m_loop.setWatch(m_ownWatch, m_ownFd, 0, {});
        for (int* fd : {&m_fd, &m_ownFd}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }
    bool isOpen() const override { return m_fd >= 0; }

private:
    void updateWatch()
    {
        std::uint8_t flags = 0;
        if (m_fd >= 0 && !m_shut) {
            flags |= m_readHandler ? platform::fdWatch::readable : 0;
            flags |= m_writeWanted ? platform::fdWatch::writable : 0;
        }
        m_loop.setWatch(m_watch, m_fd, flags, [this](std::uint8_t events) { onReady(events); });
        const std::uint8_t ownFlags =
            m_ownFd >= 0 && !m_shut && m_readHandler ? platform::fdWatch::readable : std::uint8_t{0};
        m_loop.setWatch(m_ownWatch, m_ownFd, ownFlags, [this](std::uint8_t events) { onReady(events); });
    }
    void onReady(std::uint8_t events)
    {
        if ((events & platform::fdEvent::writable) != 0) {
            m_writeWanted = false;
            updateWatch();
            if (platform::ReadyHandler handler = m_writeHandler) {
                handler();
            }
        } else if (platform::ReadyHandler handler = m_readHandler) {
            handler();
        }
    }

    platform::PollLoop& m_loop;
    Ipv4Address m_self;
    std::uint16_t m_offset;
    int m_fd = -1;
    int m_ownFd = -1;
    bool m_shut = false;
    bool m_writeWanted = false;
    platform::WatchId m_watch = 0;
    platform::WatchId m_ownWatch = 0;
    platform::ReadyHandler m_readHandler;
    platform::ReadyHandler m_writeHandler;
};

// One instance's view of the network: its own loopback address as the only LAN interface.
class LoopbackLanStack final : public platform::NetStack {
public:
    LoopbackLanStack(platform::PollLoop& loop, Ipv4Address self) : m_loop(loop), m_self(self), m_real(loop) {}

    std::unique_ptr<platform::UdpSocket> createUdp() override
    {
        return std::make_unique<LoopbackLanSocket>(m_loop, m_self, portOffset());
    }
    std::unique_ptr<platform::TcpStream> createTcp() override { return m_real.createTcp(); }
    std::unique_ptr<platform::TcpListener> createListener() override { return m_real.createListener(); }
    std::optional<Ipv4Address> resolve(const std::string& host) override { return m_real.resolve(host); }
    std::vector<platform::InterfaceInfo> interfaces() override
    {
        return {platform::InterfaceInfo{"bench", m_self, loopbackMask, loopbackBroadcast, true, false}};
    }

private:
    platform::PollLoop& m_loop;
    Ipv4Address m_self;
    platform::PosixNetStack m_real;
};

class BenchHostInfo final : public platform::HostInfo {
public:
    BenchHostInfo(std::string computer, std::string login, fs::path home)
        : m_computer(std::move(computer)), m_login(std::move(login)), m_home(std::move(home))
    {
    }
    std::string computerName() const override { return m_computer; }
    std::string loginName() const override { return m_login; }
    std::string homeDir() const override { return m_home.string(); }
    std::string configDir() const override { return (m_home / "config").string(); }
    std::string dataDir() const override { return (m_home / "data").string(); }
    std::string runtimeDir() const override { return (m_home / "run").string(); }

private:
    std::string m_computer;
    std::string m_login;
    fs::path m_home;
};

// One instance with file services, sharing the bench's loop.
struct BenchInstance {
    BenchInstance(RealLoop& real, Ipv4Address address, const std::string& login, const fs::path& home)
        : net(real.loop, address), host("BENCH-" + login, login, home),
          core(
              app::Program::Platform{
                  .loop = real.loop, .net = net, .host = host, .sound = player, .frontend = frontend},
              [&] {
                  core::Settings settings;
                  settings.localIp = address.toString();
                  settings.localIpAtStart = settings.localIp;
                  settings.downloadsDirectory = (home / "downloads").string();
                  settings.baseDirectory = (home / "guests").string();
                  settings.fileRecvPrivacy = settings.fileSendPrivacy = settings.fileDirPrivacy = 0;
                  return settings;
              }()),
          files(core.files())
    {
        frontend.keepPartial = false;
        fs::create_directories(home / "guests");
        core.start();
        core.presence().openPort(*core.lan(), benchPortNumber);
    }
    ~BenchInstance() { core.shutdown(); }

    core::Port* port() const { return core.lan()->findPort(benchPortNumber); }
    core::PeerUser* user(const std::string& nick) const
    {
        return port() ? port()->findUserByNick(nick) : nullptr;
    }

    LoopbackLanStack net;
    BenchHostInfo host;
    testing::RecordingFrontend frontend;
    testing::RecordingSoundPlayer player;
    app::Program core;
    FileServices& files;
};

// Round trips of a FileGet-sized datagram out and a FileSend-sized one back between two sockets on
// the bench's loop, as fast as the loop turns them around. Unicast, or broadcast as the LAN
// transport sends: then each side also reads its own datagram back, as on a LAN.
struct PingPong {
    PingPong(RealLoop& real, bool broadcast)
        : asker(real.loop, annAddress, portOffset()), answerer(real.loop, bobAddress, portOffset()),
          real(real)
    {
        const std::uint16_t askerPort = broadcast ? 202 : 200;
        const std::uint16_t answererPort = broadcast ? 202 : 201;
        ok = asker.open(askerPort, {}) == NetError::None && answerer.open(answererPort, {}) == NetError::None;
        question.fill(0x11);
        answer.fill(0x22);
        const platform::SocketAddress back{broadcast ? loopbackBroadcast : annAddress, askerPort};
        answerer.setReadHandler([this, back] {
            std::array<std::uint8_t, datagramBytesMax> in{};
            const auto got = answerer.receiveFrom(in);
            if (got && got->source.address == annAddress) {
                answerer.sendTo(answer, back);
            }
        });
        asker.setReadHandler([this] {
            std::array<std::uint8_t, datagramBytesMax> in{};
            const auto got = asker.receiveFrom(in);
            if (got && got->source.address == bobAddress) {
                ++answers;
            }
        });
        to = platform::SocketAddress{broadcast ? loopbackBroadcast : bobAddress, answererPort};
    }

    bool roundTrip()
    {
        const std::uint64_t target = answers + 1;
        asker.sendTo(question, to);
        return real.pumpUntil([&] { return answers >= target; });
    }

    LoopbackLanSocket asker;
    LoopbackLanSocket answerer;
    RealLoop& real;
    std::array<std::uint8_t, getDatagramBytes> question{};
    std::array<std::uint8_t, sendDatagramBytes> answer{};
    platform::SocketAddress to;
    std::uint64_t answers = 0;
    bool ok = false;
};

// Bytes per second of the ping-pong at one block per round trip.
double pingPongLimitBytesPerSecond(RealLoop& real)
{
    PingPong pong(real, false);
    if (!pong.ok) {
        return 0.0;
    }
    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t i = 0; i < limitRoundTrips; ++i) {
        if (!pong.roundTrip()) {
            return 0.0;
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return static_cast<double>(limitRoundTrips * blockBytes) / took.count();
}

std::string pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 131 + 7 + i / 251) & 0xFF);
    }
    return bytes;
}

// bob fetches a megabyte from ann, again and again.
void BM_FileTransferLoopback(benchmark::State& state)
{
    char folder[] = "/tmp/veskar-file-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path base = folder;
    {
        RealLoop real{waitMsMax};
        const double limit = pingPongLimitBytesPerSecond(real);
        BenchInstance ann(real, annAddress, "ann", base / "ann");
        BenchInstance bob(real, bobAddress, "bob", base / "bob");
        std::ofstream(base / "ann" / "guests" / "big.bin", std::ios::binary) << pattern(fileBytes);
        const fs::path target = base / "bob" / "downloads" / "big.bin";
        if (limit == 0.0 || !real.pumpUntil([&] { return bob.user("ann") && ann.user("bob"); })) {
            state.SkipWithError("the instances do not meet (are the ports free?)");
        } else {
            double seconds = 0.0;
            for (auto _ : state) {
                const std::uint64_t closed = bob.frontend.windowsClosed + 1;
                const auto start = std::chrono::steady_clock::now();
                bob.files.requestFile(*bob.user("ann"), "big.bin", "");
                if (!real.pumpUntil([&] { return bob.frontend.windowsClosed >= closed; }) ||
                    !fs::exists(target)) {
                    state.SkipWithError("the transfer stalled");
                    break;
                }
                const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
                state.SetIterationTime(took.count());
                seconds += took.count();
                fs::remove(target);
                // The sender closes when it hears that the file is complete.
                real.pumpUntil([&] { return ann.frontend.windowsClosed >= closed; });
            }
            const double bytes = static_cast<double>(state.iterations() * fileBytes);
            state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
            state.counters["limit_bytes_per_second"] = limit;
            // The file's bytes per second as a share of the ping-pong's.
            state.counters["of_limit"] = seconds > 0.0 ? bytes / seconds / limit : 0.0;
        }
    }
    fs::remove_all(base);
}
BENCHMARK(BM_FileTransferLoopback)->Unit(benchmark::kMillisecond)->UseManualTime();

// The limit alone: one block's worth of datagrams out and back per iteration. Argument 1: both
// broadcast, so each side also reads its own datagram, as the transfer's instances do.
void BM_RawUdpPingPongFileSizes(benchmark::State& state)
{
    RealLoop real{waitMsMax};
    PingPong pong(real, state.range(0) != 0);
    if (!pong.ok) {
        state.SkipWithError("cannot bind the ping-pong ports");
        return;
    }
    for (auto _ : state) {
        if (!pong.roundTrip()) {
            state.SkipWithError("datagram lost");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * blockBytes));
}
BENCHMARK(BM_RawUdpPingPongFileSizes)->ArgName("broadcast")->Arg(0)->Arg(1)->UseRealTime();

} // namespace
} // namespace veskar::files
