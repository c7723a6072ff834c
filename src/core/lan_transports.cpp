/*
 * Keeps the LAN transports by number and takes each one through opening, a delayed close and
 * destruction. acquire() hands out the open transport or makes one; release() moves it to the
 * closing list, and a one-shot timer leads to finishClosing(), which destroys it and opens a
 * successor that had to wait. Work deferred for a transport or a packet carries a serial or an id,
 * not a pointer, and looks its object up again when it runs. Deferred callbacks also hold a weak
 * reference to m_alive and do nothing once this object is going away.
 */
#include "core/lan_transports.h"

#include "core/lan_transport.h"

#include <algorithm>

namespace veskar::core {

LanTransports::LanTransports(platform::EventLoop& loop, platform::NetStack& net, OwnIdentity& own,
                             LogLine logLine)
    : m_loop(&loop), m_net(&net), m_own(&own), m_logLine(std::move(logLine))
{
}

LanTransports::~LanTransports()
{
    *m_alive = false;
    for (platform::TimerId timer : m_closeTimers) {
        m_loop->cancelTimer(timer);
    }
    for (auto& transport : m_open) {
        transport->beginClose();
    }
}

void LanTransports::logLine(const std::string& text) const
{
    if (m_logLine) {
        m_logLine(text);
    }
}

LanTransport* LanTransports::findOpen(std::uint8_t number) const
{
    for (const auto& transport : m_open) {
        if (transport->number() == number) {
            return transport.get();
        }
    }
    return nullptr;
}

LanTransport* LanTransports::findOpenBySerial(Serial serial) const
{
    for (const auto& transport : m_open) {
        if (transport->serial() == serial) {
            return transport.get();
        }
    }
    return nullptr;
}

bool LanTransports::isClosing(std::uint8_t number) const
{
    return std::any_of(m_closing.begin(), m_closing.end(),
                       [&](const std::unique_ptr<LanTransport>& t) { return t->number() == number; });
}

LanTransport& LanTransports::acquire(std::uint8_t number)
{
    if (LanTransport* open = findOpen(number)) {
        return *open;
    }
    m_open.push_back(std::make_unique<LanTransport>(*this, number));
    LanTransport& transport = *m_open.back();
    // While an older transport of this number is closing, the new one is returned unopened and
    // finishClosing() opens it later.
    if (!isClosing(number)) {
        transport.open();
    }
    return transport;
}

void LanTransports::release(LanTransport& transport)
{
    auto it = std::find_if(m_open.begin(), m_open.end(),
                           [&](const std::unique_ptr<LanTransport>& t) { return t.get() == &transport; });
    if (it == m_open.end()) {
        return;
    }
    // Out of m_open before beginClose(), so findOpen() no longer returns this transport while it
    // shuts down.
    std::unique_ptr<LanTransport> closing = std::move(*it);
    m_open.erase(it);
    closing->beginClose();
    // Read before the move below, which leaves closing null.
    const Serial serial = closing->serial();
    m_closing.push_back(std::move(closing));
    std::weak_ptr<bool> alive = m_alive;
    platform::TimerId timer = m_loop->startOneShot(LanTransport::closeDelayMs, [this, alive, serial] {
        if (auto flag = alive.lock(); flag && *flag) {
            finishClosing(serial);
        }
    });
    m_closeTimers.push_back(timer);
}

void LanTransports::finishClosing(Serial serial)
{
    auto it = std::find_if(m_closing.begin(), m_closing.end(),
                           [&](const std::unique_ptr<LanTransport>& t) { return t->serial() == serial; });
    if (it == m_closing.end()) {
        return;
    }
    // Copied out because the erase below destroys the transport.
    const std::uint8_t number = (*it)->number();
    (*it)->finishClose();
    m_closing.erase(it);
    std::erase_if(m_closeTimers, [this](platform::TimerId id) { return !m_loop->timerActive(id); });
    // A transport created for the same number while this one was closing opens only now.
    if (LanTransport* waiting = findOpen(number); waiting && !waiting->opened() && !isClosing(number)) {
        // With two transports of number 5 closing, the first to finish still sees isClosing(5)
        // true; the second opens the waiting one.
        waiting->open();
    }
}

void LanTransports::loopBack(const LanTransport& transport, const Packet& packet)
{
    const std::uint64_t id = m_nextLoopbackId++;
    m_loopback.push_back(LoopbackEntry{id, transport.serial(), packet});
    std::weak_ptr<bool> alive = m_alive;
    m_loop->postLoopback([this, alive, id] {
        if (auto flag = alive.lock(); flag && *flag) {
            dispatchLoopback(id);
        }
    });
}

void LanTransports::dispatchLoopback(std::uint64_t id)
{
    auto it = std::find_if(m_loopback.begin(), m_loopback.end(),
                           [&](const LoopbackEntry& entry) { return entry.id == id; });
    if (it == m_loopback.end()) {
        return;
    }
    // Taken off the queue before receive(), so a loopBack() during that call cannot invalidate the
    // entry.
    LoopbackEntry entry = std::move(*it);
    m_loopback.erase(it);
    // An entry whose transport closed meanwhile is dropped unread.
    if (LanTransport* transport = findOpenBySerial(entry.transport)) {
        transport->receive(entry.packet);
    }
}

void LanTransports::retire(std::unique_ptr<platform::UdpSocket> socket)
{
    if (!socket) {
        return;
    }
    m_retired.push_back(std::move(socket));
    std::weak_ptr<bool> alive = m_alive;
    m_loop->post([this, alive] {
        if (auto flag = alive.lock(); flag && *flag) {
            // Empties the whole list: sockets retired before this task runs go together, and a
            // later task may find nothing left.
            m_retired.clear();
        }
    });
}

} // namespace veskar::core
