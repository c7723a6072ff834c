/*
 * Sends and receives UDP datagrams over one non-blocking IPv4 socket, singly or in batches, and
 * can keep that socket to the interface of one LAN address. open sets the options, makes the tie
 * and then binds; the tie chosen there steers the later calls, as prepareSend adds the source
 * address for a tied socket and ours drops foreign arrivals when the kernel does not filter. A
 * refused send sets m_writeWanted, updateWatch turns it into a watch, and onReady clears it.
 * shutdown stops traffic but holds the port, while close also resets the tie so that open can be
 * called again.
 */
#include "platform/posix_udp.h"

#include "platform/posix_net.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace veskar::platform {

namespace {

// Room for one IP_PKTINFO control message.
constexpr std::size_t pktInfoControlBytes = CMSG_SPACE(sizeof(in_pktinfo));

// Returns setsockopt's own result, so after a non-zero answer errno still tells the reason.
int setFlag(int fd, int level, int option, bool on)
{
    const int value = on ? 1 : 0;
    return ::setsockopt(fd, level, option, &value, sizeof(value));
}

// A larger buffer is a wish: the system caps it (net.core.rmem_max) unless the process may
// override the cap, and either way the socket works.
void setReceiveBuffer(int fd, int bytes)
{
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof(bytes)) != 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
    }
}

} // namespace

PosixUdpSocket::PosixUdpSocket(FdWatcher& watcher, bool bindToDevice)
    : m_watcher(watcher), m_bindToDevice(bindToDevice)
{
}

PosixUdpSocket::~PosixUdpSocket()
{
    close();
}

NetError PosixUdpSocket::open(std::uint16_t port, const UdpOptions& options)
{
    if (m_fd >= 0) {
        return NetError::Other;
    }
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        return netErrorFromErrno(errno);
    }
    // May be left over from an earlier use: shutdown() sets it and close() does not clear it.
    m_shut = false;
    m_writeWanted = false;
    // Each step runs only while result is None, so the first failure skips the rest and a single
    // exit closes the half-made socket. The options come before bind because SO_REUSEADDR counts
    // when the port is claimed, and a device tie made first lets no datagram from another
    // interface queue up.
    NetError result = NetError::None;
    if (options.reuseAddress && setFlag(m_fd, SOL_SOCKET, SO_REUSEADDR, true) != 0) {
        result = netErrorFromErrno(errno);
    }
    if (result == NetError::None && options.broadcast && setFlag(m_fd, SOL_SOCKET, SO_BROADCAST, true) != 0) {
        result = netErrorFromErrno(errno);
    }
    if (result == NetError::None && options.receiveBufferBytes > 0) {
        setReceiveBuffer(m_fd, options.receiveBufferBytes);
    }
    // A zero LAN address asks for no tie: datagrams from every interface are taken and the kernel
    // picks the source address.
    if (result == NetError::None && !options.lanAddress.isZero()) {
        result = tieToInterface(options.lanAddress);
    }
    if (result == NetError::None) {
        const sockaddr_in address = toSockaddr(SocketAddress{Ipv4Address::any(), port});
        if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            result = netErrorFromErrno(errno);
        }
    }
    if (result != NetError::None) {
        close();
        return result;
    }
    updateWatch();
    return NetError::None;
}

// The address and index are stored before m_tie is set, so any tie other than None means both can
// be used by ours() and prepareSend(). After a failure open() calls close(), which resets them.
NetError PosixUdpSocket::tieToInterface(Ipv4Address lanAddress)
{
    const auto ref = interfaceHolding(lanAddress);
    if (!ref) {
        return NetError::AddressNotAvailable; // what binding to a foreign address would say
    }
    m_lanAddress = lanAddress;
    m_ifIndex = ref->index;
    // The source address is chosen per datagram either way; the arrival interface is needed only
    // when the kernel cannot filter for us.
    if (setFlag(m_fd, IPPROTO_IP, IP_PKTINFO, true) != 0) {
        return netErrorFromErrno(errno);
    }
    if (m_bindToDevice && ::setsockopt(m_fd, SOL_SOCKET, SO_BINDTODEVICE, ref->device.c_str(),
                                       static_cast<socklen_t>(ref->device.size())) == 0) {
        m_tie = Tie::Device;
        return NetError::None;
    }
    // Only a lack of permission leads to filtering; other errors are final. m_bindToDevice is
    // tested first because errno belongs to the call above only if that call was made.
    if (m_bindToDevice && errno != EPERM && errno != EACCES) {
        return netErrorFromErrno(errno);
    }
    m_tie = Tie::PacketFilter;
    return NetError::None;
}

NetError PosixUdpSocket::sendTo(std::span<const std::uint8_t> data, SocketAddress to)
{
    if (m_fd < 0 || m_shut) {
        return NetError::Closed;
    }
    sockaddr_in target{};
    iovec part{};
    msghdr message{};
    alignas(cmsghdr) unsigned char control[pktInfoControlBytes];
    prepareSend(message, target, part, control, data, to);
    ssize_t sent = -1;
    do {
        sent = ::sendmsg(m_fd, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // A datagram goes out whole or not at all, so the byte count has nothing to add.
    if (sent >= 0) {
        return NetError::None;
    }
    const NetError error = netErrorFromErrno(errno);
    // The datagram is not kept here. The caller must send it again, for which the write handler
    // gives the moment.
    if (error == NetError::WouldBlock) {
        m_writeWanted = true;
        updateWatch();
    }
    return error;
}

std::optional<Datagram> PosixUdpSocket::receiveFrom(std::span<std::uint8_t> buffer)
{
    // The limit stops a flood from other interfaces from holding up the loop. Interrupted calls
    // use up attempts too, so nullopt can also mean that the limit was reached while more
    // datagrams wait.
    for (int attempt = 0; m_fd >= 0 && attempt < foreignDatagramsPerReadMax; ++attempt) {
        sockaddr_in source{};
        iovec part{buffer.data(), buffer.size()};
        msghdr message{};
        message.msg_name = &source;
        message.msg_namelen = sizeof(source);
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) unsigned char control[pktInfoControlBytes] = {};
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        const ssize_t received = ::recvmsg(m_fd, &message, 0);
        if (received < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt; // nothing waits, or a stale error report that recvmsg consumed
        }
        if (!ours(message)) {
            continue;
        }
        Datagram datagram;
        // A datagram longer than the buffer is cut and its rest is lost: 1500 bytes read into 1000
        // give size 1000.
        datagram.size = std::min(static_cast<std::size_t>(received), buffer.size());
        datagram.source = fromSockaddr(source);
        return datagram;
    }
    return std::nullopt;
}

bool PosixUdpSocket::ours(msghdr& message) const
{
    if (m_tie != Tie::PacketFilter) {
        return true;
    }
    // Starting at false drops a message that carries no packet info. With m_ifIndex 2, a datagram
    // arriving on index 2 is kept, while one arriving on index 3 is kept only if it was sent to
    // m_lanAddress.
    bool ours = false;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != IPPROTO_IP || header->cmsg_type != IP_PKTINFO) {
            continue;
        }
        in_pktinfo info{};
        // Copied out rather than read in place, so nothing depends on how the control data is
        // aligned for in_pktinfo.
        std::memcpy(&info, CMSG_DATA(header), sizeof(info));
        // Our interface's traffic, or a datagram for our very address whichever way it came in
        // (from this machine it arrives on loopback).
        ours = info.ipi_ifindex == static_cast<int>(m_ifIndex) || fromInAddr(info.ipi_addr) == m_lanAddress;
    }
    return ours;
}

// Fills in storage that the caller owns. The message only points at target, part, control and the
// data, so all of them must stay in place until the send call returns. For a tied socket control
// must hold pktInfoControlBytes, aligned for cmsghdr; otherwise it is left untouched.
void PosixUdpSocket::prepareSend(msghdr& message, sockaddr_in& target, iovec& part, unsigned char* control,
                                 std::span<const std::uint8_t> data, SocketAddress to) const
{
    target = toSockaddr(to);
    // iovec has no const form; sending only reads the bytes.
    part = iovec{const_cast<std::uint8_t*>(data.data()), data.size()};
    message = msghdr{};
    message.msg_name = &target;
    message.msg_namelen = sizeof(target);
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (m_tie != Tie::None) {
        // Speak with the LAN address. Only the all-ones broadcast is pinned to its interface,
        // since it has no route of its own; everything else goes where the routes say.
        std::memset(control, 0, pktInfoControlBytes);
        message.msg_control = control;
        message.msg_controllen = pktInfoControlBytes;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = IPPROTO_IP;
        header->cmsg_type = IP_PKTINFO;
        header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        info.ipi_ifindex = to.address == Ipv4Address::allOnes() ? static_cast<int>(m_ifIndex) : 0;
        // On sending, ipi_spec_dst is the source address, despite its name.
        info.ipi_spec_dst = toInAddr(m_lanAddress);
        std::memcpy(CMSG_DATA(header), &info, sizeof(info));
    }
}

// Returns how many datagrams are dealt with, not how many went out: those that failed for good
// count too, and a closed or shut socket answers with the full number. A smaller result means the
// socket would block, and the caller goes on from that index later.
std::size_t PosixUdpSocket::sendMany(std::span<const OutgoingDatagram> datagrams)
{
    if (m_fd < 0 || m_shut) {
        return datagrams.size(); // gone nowhere, as sendTo's would
    }
    std::size_t done = 0;
    while (done < datagrams.size()) {
        // 150 datagrams go in rounds of 64, 64 and 22 when none is refused.
        const std::size_t count = std::min(batchDatagramsMax, datagrams.size() - done);
        std::array<mmsghdr, batchDatagramsMax> messages{};
        std::array<sockaddr_in, batchDatagramsMax> targets{};
        std::array<iovec, batchDatagramsMax> parts{};
        alignas(cmsghdr) unsigned char control[batchDatagramsMax][pktInfoControlBytes];
        for (std::size_t i = 0; i < count; ++i) {
            const OutgoingDatagram& datagram = datagrams[done + i];
            prepareSend(messages[i].msg_hdr, targets[i], parts[i], control[i], datagram.data, datagram.to);
        }
        int sent = -1;
        do {
            sent = ::sendmmsg(m_fd, messages.data(), static_cast<unsigned>(count), MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        // sendmmsg reports an error only when its first message fails, so the error belongs to
        // datagrams[done].
        if (sent < 0) {
            if (netErrorFromErrno(errno) == NetError::WouldBlock) {
                m_writeWanted = true;
                updateWatch();
                return done;
            }
            ++done; // this one failed for good: the next go on
            continue;
        }
        // If the sixth of 64 fails, sent is 5. The next round begins with the sixth, gets its
        // error, and then stops or skips it.
        done += static_cast<std::size_t>(sent); // a short count: the next call meets the error
    }
    return done;
}

// Reads at most one batch into slots of stride bytes and closes the gaps left by foreign
// datagrams, so that out[i] describes the bytes at area + i * stride.
std::size_t PosixUdpSocket::receiveMany(std::span<std::uint8_t> area, std::size_t stride,
                                        std::span<Datagram> out)
{
    // The tightest of three limits wins: an area of 10000 bytes with stride 1500 and room for 32
    // results gives 6. A zero stride is caught before the division.
    const std::size_t wanted =
        stride == 0 ? 0 : std::min({out.size(), area.size() / stride, batchDatagramsMax});
    if (m_fd < 0 || wanted == 0) {
        return 0;
    }
    std::array<mmsghdr, batchDatagramsMax> messages{};
    std::array<sockaddr_in, batchDatagramsMax> sources{};
    std::array<iovec, batchDatagramsMax> parts{};
    alignas(cmsghdr) unsigned char control[batchDatagramsMax][pktInfoControlBytes];
    for (std::size_t i = 0; i < wanted; ++i) {
        parts[i] = iovec{area.data() + i * stride, stride};
        msghdr& message = messages[i].msg_hdr;
        message.msg_name = &sources[i];
        message.msg_namelen = sizeof(sources[i]);
        message.msg_iov = &parts[i];
        message.msg_iovlen = 1;
        message.msg_control = control[i];
        message.msg_controllen = pktInfoControlBytes;
    }
    int got = -1;
    do {
        got = ::recvmmsg(m_fd, messages.data(), static_cast<unsigned>(wanted), MSG_DONTWAIT, nullptr);
    } while (got < 0 && errno == EINTR);
    // A failed call leaves got negative and the loop unentered. A batch of nothing but foreign
    // datagrams also ends with 0, so 0 does not prove that the queue is empty.
    std::size_t kept = 0;
    for (int i = 0; i < got; ++i) {
        if (!ours(messages[i].msg_hdr)) {
            continue;
        }
        const auto index = static_cast<std::size_t>(i);
        // If slot 0 is foreign and slots 1 and 2 are ours, they move to 0 and 1. kept never passes
        // index, so no slot still to be looked at is overwritten.
        if (kept != index) {
            std::memmove(area.data() + kept * stride, area.data() + index * stride, stride);
        }
        out[kept++] = Datagram{std::min<std::size_t>(messages[i].msg_len, stride), fromSockaddr(sources[i])};
    }
    return kept;
}

void PosixUdpSocket::setReadHandler(ReadyHandler handler)
{
    m_readHandler = std::move(handler);
    updateWatch();
}

void PosixUdpSocket::setWriteHandler(ReadyHandler handler)
{
    // The watch need not change: writable is asked for by a refused send, not by the presence of a
    // handler.
    m_writeHandler = std::move(handler);
}

void PosixUdpSocket::shutdown()
{
    if (m_fd < 0) {
        return;
    }
    // Marked and unwatched before the system call, because a shut socket keeps reporting itself
    // ready and would wake the loop without end.
    m_shut = true;
    updateWatch();
    // Unconnected UDP answers ENOTCONN but still marks both directions shut.
    ::shutdown(m_fd, SHUT_RDWR);
}

// Unwatches before closing, since the descriptor number may be reused at once. Clearing the tie
// keeps a later open() without a LAN address from sending with the old source.
void PosixUdpSocket::close()
{
    if (m_watch != 0) {
        m_watcher.unwatch(m_watch);
        m_watch = 0;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_tie = Tie::None;
    m_lanAddress = Ipv4Address::any();
    m_ifIndex = 0;
    m_writeWanted = false;
}

// After open() with port 0 this gives the port the kernel chose. The address part is the any
// address, as that is what open() binds.
SocketAddress PosixUdpSocket::local() const
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    if (m_fd < 0 || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return SocketAddress{};
    }
    return fromSockaddr(address);
}

void PosixUdpSocket::updateWatch()
{
    std::uint8_t flags = 0;
    if (m_fd >= 0 && !m_shut) {
        flags |= m_readHandler ? fdWatch::readable : 0;
        flags |= m_writeWanted ? fdWatch::writable : 0;
    }
    m_watcher.setWatch(m_watch, m_fd, flags, [this](std::uint8_t events) { onReady(events); });
}

void PosixUdpSocket::onReady(std::uint8_t events)
{
    // Nothing of this socket is touched after a handler: it may have destroyed the socket.
    if ((events & fdEvent::writable) != 0) {
        // Cleared first, so that a send refused within the handler arms the watch anew.
        m_writeWanted = false;
        updateWatch();
        if (ReadyHandler handler = m_writeHandler) {
            handler();
        }
    } else if ((events & fdEvent::readable) != 0) {
        if (ReadyHandler handler = m_readHandler) {
            handler();
        }
    }
}

} // namespace veskar::platform
