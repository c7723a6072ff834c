// Raw UDP measurements beside real instances on a LAN of network namespaces (tests/bench/lossy_lan.sh):
//
//   netprobe pong PORT SECONDS            answers each datagram with a FileSend-sized one
//   netprobe ping ADDRESS PORT COUNT      COUNT round trips of a FileGet-sized datagram, one at a
//                                         time: the stop-and-wait limit of the link for 384-byte
//                                         blocks
//   netprobe sink PORT COUNT SECONDS      a bare receive loop with a 1 MiB buffer, reading in
//                                         batches: how many of a burst one process can take
//   netprobe flood ADDRESS PORT COUNT TAG COUNT room lines of this machine's user (slot 0), as
//                                         fast as one sender can send them
//
// Every loop is bounded in count and time. Results go to standard output as "key value" pairs.
#include "core/packet.h"
#include "core/packet_body.h"
#include "core/packet_type.h"
#include "core/room_bodies.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The request and answer sizes that ping and pong put on the wire. An answer is 40 bytes longer
// than blockBytes (424 - 384), so ping works out its byte limit from the 384 alone.
constexpr std::size_t getDatagramBytes = 36;
constexpr std::size_t sendDatagramBytes = 424;
constexpr std::size_t blockBytes = 384;
constexpr int receiveBufferBytes = 1 << 20;
constexpr int pingTimeoutMs = 200;
constexpr unsigned batchDatagrams = 64;
constexpr std::size_t datagramBytesMax = 2048;

// Gives back a socket bound to port on every local address; port 0 lets the kernel pick a free
// one, which suits the sending modes. Failure ends the process with status 1, so callers use the
// descriptor unchecked. It stays open until the process exits, since one run does one mode.
int udpSocket(std::uint16_t port, bool broadcast)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::perror("socket");
        std::exit(1);
    }
    // SO_REUSEADDR has to be set before bind. Linux lets several UDP sockets share a port this way
    // only when each of them has it set.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    // Without SO_BROADCAST the kernel refuses a sendto to a broadcast address with EACCES.
    if (broadcast) {
        ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    }
    // SO_RCVBUFFORCE may go beyond the system's rmem_max but needs CAP_NET_ADMIN. When it is
    // refused, SO_RCVBUF takes over, and the kernel then quietly caps the size at rmem_max, so an
    // unprivileged sink may have less room for a burst.
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &receiveBufferBytes, sizeof(receiveBufferBytes)) != 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof(receiveBufferBytes));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        std::perror("bind");
        std::exit(1);
    }
    return fd;
}

sockaddr_in target(const char* text, std::uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, text, &address.sin_addr) != 1) {
        std::fprintf(stderr, "not an address: %s\n", text);
        std::exit(2);
    }
    return address;
}

// A timeout (0) and a failed poll (-1) both count as not readable, so callers go round their loop
// again or book a loss.
bool readable(int fd, int timeoutMs)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, timeoutMs) > 0;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

int pong(std::uint16_t port, int seconds)
{
    const int fd = udpSocket(port, false);
    std::array<std::uint8_t, sendDatagramBytes> answer{};
    std::array<std::uint8_t, datagramBytesMax> in{};
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    std::uint64_t answered = 0;
    while (Clock::now() < until) {
        if (!readable(fd, 100)) {
            continue;
        }
        sockaddr_in source{};
        // recvfrom overwrites length with the size of the address it stored, so it starts afresh
        // for each datagram.
        socklen_t length = sizeof(source);
        if (::recvfrom(fd, in.data(), in.size(), 0, reinterpret_cast<sockaddr*>(&source), &length) >= 0) {
            ::sendto(fd, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&source), length);
            ++answered;
        }
    }
    std::printf("answered %llu\n", static_cast<unsigned long long>(answered));
    return 0;
}

int ping(const char* address, std::uint16_t port, std::uint64_t count)
{
    const int fd = udpSocket(0, false);
    const sockaddr_in to = target(address, port);
    std::array<std::uint8_t, getDatagramBytes> question{};
    std::array<std::uint8_t, datagramBytesMax> in{};
    std::vector<double> trips;
    trips.reserve(count);
    std::uint64_t lost = 0;
    const auto start = Clock::now();
    // The 60 seconds bound a run whose answers stay away: at 200 ms per loss it ends after about
    // 300 tries, however large count is.
    for (std::uint64_t i = 0; i < count && secondsSince(start) < 60; ++i) {
        const auto sent = Clock::now();
        ::sendto(fd, question.data(), question.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
        if (!readable(fd, pingTimeoutMs) || ::recv(fd, in.data(), in.size(), 0) < 0) {
            ++lost;
            continue;
        }
        trips.push_back(secondsSince(sent) * 1e6);
    }
    if (trips.empty()) {
        std::printf("round_trips 0\n");
        return 1;
    }
    // Sorted for the median, which is the upper of the two middle values when their number is
    // even: index 2 of 4 trips.
    std::sort(trips.begin(), trips.end());
    double total = 0;
    for (double t : trips) {
        total += t;
    }
    const double mean = total / static_cast<double>(trips.size());
    // One block per round trip is the ceiling: a mean of 500 us gives 384 / 0.0005 = 768000 bytes
    // per second.
    std::printf("round_trips %zu\nlost %llu\nmedian_us %.1f\nmean_us %.1f\nlimit_bytes_per_s %.0f\n",
                trips.size(), static_cast<unsigned long long>(lost), trips[trips.size() / 2], mean,
                blockBytes / (mean / 1e6));
    return 0;
}

int sink(std::uint16_t port, std::uint64_t count, int seconds)
{
    const int fd = udpSocket(port, true);
    std::vector<std::array<std::uint8_t, datagramBytesMax>> buffers(batchDatagrams);
    std::vector<iovec> parts(batchDatagrams);
    std::vector<mmsghdr> messages(batchDatagrams);
    // Each message header points at its own buffer through its own iovec. The vectors are never
    // resized afterwards, so these pointers hold for every recvmmsg call. The headers start
    // zeroed, which leaves the sender's address and control data unrequested.
    for (unsigned i = 0; i < batchDatagrams; ++i) {
        parts[i] = iovec{buffers[i].data(), buffers[i].size()};
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    std::uint64_t received = 0;
    Clock::time_point first{};
    Clock::time_point last{};
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    // count is looked at between batches, so received may pass it: with count 100, two full
    // batches give 128.
    while (received < count && Clock::now() < until) {
        // After the burst has begun, a second of silence means it is over.
        if (!readable(fd, received == 0 ? 100 : 1000)) {
            if (received > 0) {
                break;
            }
            continue;
        }
        // got is a number of datagrams, not bytes. MSG_DONTWAIT takes what is queued now; without
        // it the blocking socket would wait for all 64 buffers to be filled.
        const int got = ::recvmmsg(fd, messages.data(), batchDatagrams, MSG_DONTWAIT, nullptr);
        if (got <= 0) {
            continue;
        }
        if (received == 0) {
            first = Clock::now();
        }
        received += static_cast<std::uint64_t>(got);
        last = Clock::now();
    }
    // Running from the first batch to the last leaves out the waits before and after the burst.
    // With nothing received both points are still the epoch, the span is 0 and the rate is printed
    // as 0.
    const double span = std::chrono::duration<double>(last - first).count();
    std::printf("received %llu\nseconds %.3f\ndatagrams_per_s %.0f\n",
                static_cast<unsigned long long>(received), span,
                span > 0 ? static_cast<double>(received) / span : 0.0);
    return 0;
}

int flood(const char* address, std::uint16_t port, std::uint64_t count, const std::string& tag)
{
    const int fd = udpSocket(0, true);
    const sockaddr_in to = target(address, port);
    const auto start = Clock::now();
    std::uint64_t sent = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        veskar::core::Packet line(veskar::core::PacketType::RoomText);
        line.setSenderSlot(0);
        // Numbers far from the instance's own, so the duplicate filter never confuses the two.
        line.setSequence(static_cast<std::uint16_t>(0x8000 + i));
        const std::string text = tag + " " + std::to_string(i);
        veskar::core::BodyWriter(line).text(veskar::core::roomText::textOffset, text,
                                            veskar::core::roomText::fieldBytes);
        const auto datagram = line.datagram();
        // ENOBUFS and EAGAIN mean there is no room for the moment, so the same datagram is tried
        // again at once and no number is skipped. Other errors end the run with status 1.
        while (::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to),
                        sizeof(to)) < 0) {
            if (errno != ENOBUFS && errno != EAGAIN) {
                std::perror("sendto");
                return 1;
            }
        }
        ++sent;
    }
    const double seconds = secondsSince(start);
    std::printf("sent %llu\nseconds %.3f\ndatagrams_per_s %.0f\n", static_cast<unsigned long long>(sent),
                seconds, seconds > 0 ? static_cast<double>(sent) / seconds : 0.0);
    return 0;
}

std::uint16_t portArg(const char* text)
{
    return static_cast<std::uint16_t>(std::strtoul(text, nullptr, 10));
}

} // namespace

int main(int argc, char** argv)
{
    // Each mode asks for its exact argument count, with the program and mode names included, so
    // pong needs 4. Anything else falls through to the usage text and status 2.
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "pong" && argc == 4) {
        return pong(portArg(argv[2]), std::atoi(argv[3]));
    }
    if (mode == "ping" && argc == 5) {
        return ping(argv[2], portArg(argv[3]), std::strtoull(argv[4], nullptr, 10));
    }
    if (mode == "sink" && argc == 5) {
        return sink(portArg(argv[2]), std::strtoull(argv[3], nullptr, 10), std::atoi(argv[4]));
    }
    if (mode == "flood" && argc == 6) {
        return flood(argv[2], portArg(argv[3]), std::strtoull(argv[4], nullptr, 10), argv[5]);
    }
    std::fprintf(stderr,
                 "usage: netprobe pong PORT SECONDS | ping ADDRESS PORT COUNT | sink PORT COUNT SECONDS | "
                 "flood ADDRESS PORT COUNT TAG\n");
    return 2;
}
