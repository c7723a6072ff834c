/*
 * Sets up TCP connections between simulated hosts and keeps the table of connections and
 * listeners. A connect stores a connection and schedules its arrival at the target; there it is
 * queued on a matching listener or refused, and the answer travels back before the client hears of
 * it. Events and loop messages carry only the connection's id and look it up again when they run,
 * because it may have been erased in the meantime. Outcomes reach a stream through its host's
 * loop, not from within the call that caused them.
 */
#include "sim/sim_tcp_fabric.h"

#include "sim/sim_host.h"
#include "sim/sim_loop.h"
#include "sim/sim_tcp_listener.h"
#include "sim/sim_tcp_stream.h"
#include "sim/sim_world.h"

#include <algorithm>
#include <string>

namespace veskar::sim {

using platform::IoResult;
using platform::MessageKind;
using platform::NetError;
using platform::SocketAddress;

// Names the direction of travel: for toSide 1 the client comes first, as in "tcp#7 alpha>beta".
// The target of a connect that nobody answers has no host and shows as "?".
std::string SimTcpFabric::describe(const SimTcpConnection& connection, int toSide)
{
    const SimTcpEnd& from = connection.ends[1 - toSide];
    const SimTcpEnd& to = connection.ends[toSide];
    return "tcp#" + std::to_string(connection.id) + " " + (from.host ? from.host->computerName() : "?") +
           ">" + (to.host ? to.host->computerName() : "?");
}

namespace {

bool covers(platform::Ipv4Address bound, platform::Ipv4Address wanted)
{
    return bound.isZero() || wanted.isZero() || bound == wanted;
}

} // namespace

SimTcpFabric::SimTcpFabric(SimWorld& world) : m_world(world) {}

SimTcpFabric::~SimTcpFabric() = default;

SimTcpConnection* SimTcpFabric::find(std::uint64_t id)
{
    auto it = m_connections.find(id);
    return it == m_connections.end() ? nullptr : it->second.get();
}

const SimTcpEnd* SimTcpFabric::end(std::uint64_t connection, int side) const
{
    auto it = m_connections.find(connection);
    return it == m_connections.end() ? nullptr : &it->second->ends[side];
}

// A connection still being set up counts as open, and so does one that has sent or received a FIN;
// only the owner's release, a failure or a reset ends it.
bool SimTcpFabric::isOpen(std::uint64_t connection, int side) const
{
    auto it = m_connections.find(connection);
    if (it == m_connections.end() || it->second->ends[side].ownerClosed) {
        return false;
    }
    const SimTcpState state = it->second->state;
    return state == SimTcpState::Connecting || state == SimTcpState::Established;
}

// --- Listeners -----------------------------------------------------------------------------------

NetError SimTcpFabric::listen(SimTcpListener& listener, SocketAddress& on)
{
    SimHost& host = listener.host();
    if (!on.address.isZero() && !isLoopback(on.address) && !host.holds(on.address)) {
        return NetError::AddressNotAvailable;
    }
    if (on.port != 0 && on.port < SimHost::privilegedPortsBelow && !host.privileged()) {
        return NetError::AccessDenied;
    }
    auto taken = [&](std::uint16_t port) {
        return std::any_of(m_listeners.begin(), m_listeners.end(), [&](SimTcpListener* other) {
            return &other->host() == &host && other->address().port == port &&
                   covers(other->address().address, on.address);
        });
    };
    if (on.port == 0) {
        // The first pass always draws, since the port is still 0. The ephemeral range has 16384
        // ports, so 65536 tries go round it four times; if all are taken, the check below reports
        // AddressInUse.
        for (int tries = 0; tries < 65536 && (on.port == 0 || taken(on.port)); ++tries) {
            on.port = host.nextEphemeralPort();
        }
    }
    if (taken(on.port)) {
        return NetError::AddressInUse;
    }
    m_listeners.push_back(&listener);
    return NetError::None;
}

SimTcpListener* SimTcpFabric::findListener(std::uint64_t id) const
{
    for (SimTcpListener* listener : m_listeners) {
        if (listener->id() == id) {
            return listener;
        }
    }
    return nullptr;
}

void SimTcpFabric::unlisten(SimTcpListener& listener)
{
    std::erase(m_listeners, &listener);
    // Connections nobody accepted are reset, as the kernel does when the listening socket goes.
    for (const std::uint64_t id : listener.waiting()) {
        SimTcpConnection* connection = find(id);
        if (!connection) {
            continue;
        }
        if (connection->state == SimTcpState::Established) {
            breakConnection(id);
        }
        // No stream was ever made for this side, so nobody will call release() for it. Without the
        // mark forgetIfDone() would keep the connection for good.
        connection->ends[1].ownerClosed = true;
        forgetIfDone(id);
    }
    listener.waiting().clear();
}

std::unique_ptr<platform::TcpStream> SimTcpFabric::accept(SimTcpListener& listener)
{
    auto& waiting = listener.waiting();
    while (!waiting.empty()) {
        const std::uint64_t id = waiting.front();
        waiting.pop_front();
        SimTcpConnection* connection = find(id);
        if (!connection) {
            continue;
        }
        if (connection->state != SimTcpState::Established) {
            connection->ends[1].ownerClosed = true; // reset before anyone took it
            forgetIfDone(id);
            continue;
        }
        auto stream = std::make_unique<SimTcpStream>(listener.host(), id, 1);
        connection->ends[1].stream = stream.get();
        // A FIN that arrived while the connection waited found no stream to report to, so the
        // close is posted now that there is one. Data that came early is reported once a read
        // handler is set.
        if (connection->ends[1].finReceived) {
            postClose(*connection, 1, NetError::None);
        }
        return stream;
    }
    return nullptr;
}

// --- Connection set-up ---------------------------------------------------------------------------

NetError SimTcpFabric::connect(SimTcpStream& stream, SocketAddress to)
{
    // One stream carries one connection; bind() below gives it the id that is tested here.
    if (stream.connection() != 0) {
        return NetError::Other;
    }
    if (to.address.isZero() || to.port == 0) {
        return NetError::AddressNotAvailable;
    }
    SimHost& host = stream.host();
    auto connection = std::make_unique<SimTcpConnection>();
    const std::uint64_t id = m_world.nextObjectId();
    connection->id = id;
    SimTcpEnd& client = connection->ends[0];
    client.host = &host;
    client.stream = &stream;
    client.peer = to;

    // Stays null when no host holds the address, and also when the holder sits on a segment where
    // this host has no address: there is no routing between segments. Both end in the timeout
    // below. For loopback or an own address the connection's segment stays empty, which marks it
    // as inside one host.
    SimHost* target = nullptr;
    platform::Ipv4Address localAddress = host.address();
    if (isLoopback(to.address)) {
        target = &host;
        localAddress = ipv4Loopback();
    } else if (SimHost* holder = m_world.hostAt(to.address)) {
        const SegmentId segment = *holder->segmentOf(to.address);
        if (holder == &host) {
            target = &host;
            localAddress = to.address;
        } else if (auto mine = host.addressOn(segment)) {
            target = holder;
            connection->segment = segment;
            localAddress = *mine;
        }
    }
    client.local = SocketAddress{localAddress, host.nextEphemeralPort()};
    stream.bind(id, 0);
    m_connections.emplace(id, std::move(connection));
    SimTcpConnection& made = *m_connections.at(id);

    if (!target) {
        // Nothing answers: the connect times out.
        m_world.trace([&] {
            return "t=" + std::to_string(m_world.nowMs()) + " tcp#" + std::to_string(id) + " " +
                   host.computerName() + " connects to " + to.address.toString() + ", which nobody holds";
        });
        // If the client lets go before then, the connection is erased and fail() finds nothing.
        m_world.scheduleIn(m_world.tcpConnectTimeoutMs(), [this, id] { fail(id, NetError::TimedOut); });
        return NetError::None;
    }
    SimTcpEnd& server = made.ends[1];
    server.host = target;
    server.local = to;
    server.peer = made.ends[0].local;
    m_world.schedule(nextArrivalMs(made, 1), [this, id] { arriveSyn(id); });
    return NetError::None;
}

void SimTcpFabric::arriveSyn(std::uint64_t id)
{
    SimTcpConnection* connection = find(id);
    if (!connection || connection->state != SimTcpState::Connecting) {
        return;
    }
    SimTcpEnd& server = connection->ends[1];
    SimTcpListener* listener = nullptr;
    for (SimTcpListener* candidate : m_listeners) {
        // Only the listener's own zero address acts as a wildcard here, because connect() has
        // already refused a zero target.
        if (&candidate->host() == server.host && candidate->address().port == server.local.port &&
            (candidate->address().address.isZero() || candidate->address().address == server.local.address)) {
            listener = candidate;
            break;
        }
    }
    // A full backlog is answered like a missing listener: the refusal takes its own trip back, so
    // the client learns of it one latency later.
    if (!listener || listener->waiting().size() >= listener->backlog()) {
        m_world.trace([&] {
            return "t=" + std::to_string(m_world.nowMs()) + " " + describe(*connection, 1) + " refused" +
                   (listener ? " (backlog full)" : "");
        });
        m_world.schedule(nextArrivalMs(*connection, 0),
                         [this, id] { fail(id, NetError::ConnectionRefused); });
        return;
    }
    m_world.trace([&] {
        return "t=" + std::to_string(m_world.nowMs()) + " " + describe(*connection, 1) + " accepted";
    });
    // The server side is established now, but the client's connected flag waits for the answer to
    // travel back. Until then the client's send() and receive() return NotConnected, while the
    // server may already accept and write.
    connection->state = SimTcpState::Established;
    connection->listenerId = listener->id();
    server.connected = true;
    listener->waiting().push_back(id);
    listener->connectionWaiting();
    m_world.schedule(nextArrivalMs(*connection, 0), [this, id] {
        SimTcpConnection* c = find(id);
        // During the trip the connection may have been reset or erased; a reset has already given
        // the client its outcome.
        if (c && c->state == SimTcpState::Established && !c->ends[0].connected) {
            c->ends[0].connected = true;
            postConnect(*c, NetError::None);
        }
    });
}

void SimTcpFabric::fail(std::uint64_t id, NetError error)
{
    // Only a connection still being set up can fail, so a second or late call changes nothing.
    SimTcpConnection* connection = find(id);
    if (!connection || connection->state != SimTcpState::Connecting) {
        return;
    }
    connection->state = SimTcpState::Failed;
    m_world.trace([&] {
        return "t=" + std::to_string(m_world.nowMs()) + " tcp#" + std::to_string(id) +
               " connect failed: " + platform::describe(error);
    });
    postConnect(*connection, error);
}

void SimTcpFabric::postConnect(SimTcpConnection& connection, NetError outcome)
{
    SimTcpEnd& client = connection.ends[0];
    if (!client.stream) {
        return;
    }
    const std::uint64_t id = connection.id;
    // Looked up again when the message runs, since the stream may be released between posting and
    // running.
    client.host->loop().post(
        [this, id, outcome] {
            SimTcpConnection* c = find(id);
            if (c && c->ends[0].stream) {
                c->ends[0].stream->callConnect(outcome);
            }
        },
        MessageKind::SocketReady);
}

std::uint64_t SimTcpFabric::nextArrivalMs(SimTcpConnection& connection, int toSide)
{
    SimTcpEnd& to = connection.ends[toSide];
    // Never earlier than the last arrival given out for this side, so a short latency draw cannot
    // overtake. At time 100 with a latency of 3 and a last arrival of 108 the result is 108; at
    // time 110 with the same latency it is 113.
    const std::uint64_t at =
        std::max(m_world.nowMs() + m_world.drawLatencyMs(connection.segment), to.lastArrivalMs);
    to.lastArrivalMs = at;
    return at;
}

} // namespace veskar::sim
