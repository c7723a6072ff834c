/*
 * Keeps one network's ports as owned objects in a vector and finds them by linear search on number
 * or serial. Opening, closing, renaming and a change of encoding are each reported to the
 * listener, while loading the stored encoding is silent.
 */
#include "core/network.h"

#include "core/model_listener.h"
#include "core/settings.h"

#include <algorithm>

namespace veskar::core {

Network::Network(NetworkKind kind, const core::Settings& settings, ModelListener& listener)
    : m_kind(kind), m_settings(&settings), m_listener(&listener)
{
    if (kind == NetworkKind::Lan) {
        name = lanName;
    }
}

Network::~Network()
{
    // Ports go through removePort instead of just dying with the vector, so the listener hears of
    // each one; it must therefore outlive the network.
    while (!m_ports.empty()) {
        removePort(*m_ports.back());
    }
}

Port* Network::findPort(std::uint8_t number) const
{
    for (const auto& port : m_ports) {
        if (port->number() == number) {
            return port.get();
        }
    }
    return nullptr;
}

Port* Network::findPortBySerial(Serial serial) const
{
    for (const auto& port : m_ports) {
        if (port->serial() == serial) {
            return port.get();
        }
    }
    return nullptr;
}

void Network::rename(std::string newName)
{
    name = std::move(newName);
    m_listener->networkChanged(*this);
}

void Network::setEncoding(const platform::TextEncoding& encoding)
{
    // Encodings are compared by address, and only the pointer is kept, so the object passed in
    // must outlive its use here.
    if (&encoding == m_encoding) {
        return;
    }
    m_encoding = &encoding;
    m_listener->networkChanged(*this);
}

void Network::takeEncodingSetting()
{
    const auto kept = m_settings->textEncodings.find(encodingKey());
    // A missing entry and a name that yields no encoding both end at Windows-1252, so m_encoding
    // is never null.
    const platform::TextEncoding* encoding =
        kept == m_settings->textEncodings.end() ? nullptr : platform::TextEncoding::named(kept->second);
    m_encoding = encoding ? encoding : &platform::TextEncoding::windows1252();
}

OpenPortResult Network::addPort(int number, Port*& port)
{
    port = nullptr;
    // Checked while the number is still an int: 256 cast to eight bits would become 0 and pass for
    // port 0.
    if (!isValidPortNumber(number)) {
        return OpenPortResult::InvalidNumber;
    }
    if (Port* open = findPort(static_cast<std::uint8_t>(number))) {
        port = open;
        return OpenPortResult::AlreadyOpen;
    }
    m_ports.push_back(
        std::make_unique<Port>(*this, static_cast<std::uint8_t>(number), *m_settings, *m_listener));
    port = m_ports.back().get();
    m_listener->portAdded(*port);
    return OpenPortResult::Opened;
}

void Network::removePort(Port& port)
{
    auto it = std::find_if(m_ports.begin(), m_ports.end(),
                           [&](const std::unique_ptr<Port>& entry) { return entry.get() == &port; });
    if (it == m_ports.end()) {
        return;
    }
    // The main room goes away with its port, so the pointer is dropped before it could dangle.
    if (currentMainRoom == &port.mainRoom()) {
        currentMainRoom = nullptr;
    }
    port.clear();
    m_listener->portRemoved(port);
    m_ports.erase(it);
}

} // namespace veskar::core
