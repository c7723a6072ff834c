/*
 * Holds the server, proxy and port list of a connection being set up and passes them to the
 * connect hook as one argument text. The model works once: connect() and cancel() both end in
 * close(), after which the actions do nothing. findLanProxy() searches the users on the LAN
 * networks for a proxy to fill in.
 */
#include "relay/ovix_connect_model.h"

#include "core/chat_views.h"
#include "core/lan_transports.h"
#include "core/log_sink.h"
#include "core/network.h"
#include "core/networks.h"
#include "core/own_identity.h"
#include "core/presence.h"
#include "core/settings.h"
#include "platform/event_loop.h"
#include "platform/net.h"
#include "relay/relay_views.h"

namespace veskar::relay {

namespace {

// Longer text is cut without notice; shorter text passes unchanged.
std::string cut(std::string_view text)
{
    return std::string(text.substr(0, OvixConnectModel::addressCharsMax));
}

} // namespace

OvixConnectModel::OvixConnectModel(const RelayUses& uses, Hooks hooks)
    : m_uses(uses), m_hooks(std::move(hooks))
{
}

void OvixConnectModel::setServer(std::string_view text)
{
    m_server = cut(text);
}

void OvixConnectModel::setProxy(std::string_view text)
{
    m_proxy = cut(text);
}

// Builds the form that parseOvixArgument() splits: "srv", "prox" and "5,7" become "srv#prox:5,7".
// The '#' and ':' appear only when their part is not empty.
std::string OvixConnectModel::argument() const
{
    std::string text = m_server;
    if (!m_proxy.empty()) {
        text += "#" + m_proxy;
    }
    if (!m_portList.empty()) {
        text += ":" + m_portList;
    }
    return text;
}

void OvixConnectModel::connect()
{
    // Without a server the model stays open, so one can still be entered.
    if (m_closed || m_server.empty()) {
        return;
    }
    const std::string text = argument();
    // Closing comes first, so m_closed is already set when the connect hook runs.
    close();
    if (m_hooks.connect) {
        m_hooks.connect(text);
    }
}

void OvixConnectModel::addressBook()
{
    if (!m_closed && m_hooks.openAddressBook) {
        m_hooks.openAddressBook(*this);
    }
}

void OvixConnectModel::fillFromServerList(std::string_view server, std::string_view proxy,
                                          std::string_view portList, bool connectNow)
{
    if (m_closed) {
        return;
    }
    setServer(server);
    setProxy(proxy);
    // Unlike the two addresses, the port list is neither cut nor checked here.
    m_portList = std::string(portList);
    if (connectNow) {
        connect();
    }
}

void OvixConnectModel::searchProxy()
{
    if (m_closed) {
        return;
    }
    // When no proxy is found, the one already entered stays.
    if (std::optional<std::string> found = findLanProxy(m_uses.networks)) {
        setProxy(*found);
    }
}

void OvixConnectModel::cancel()
{
    if (!m_closed) {
        close();
    }
}

void OvixConnectModel::close()
{
    // Set before the hook runs, so a cancel() or connect() made from inside it returns at once and
    // the hook is not called twice.
    m_closed = true;
    if (m_hooks.closed) {
        m_hooks.closed(*this);
    }
}

// Returns the first match in the order of networks, ports and users; it does not try to reach the
// address.
std::optional<std::string> findLanProxy(const core::Networks& networks)
{
    constexpr std::uint32_t wanted = core::PortFlag::acceptOvixProxy | core::PortFlag::internetAccess;
    for (const auto& network : networks.all()) {
        if (!network->isLan()) {
            continue;
        }
        for (const auto& port : network->ports()) {
            for (const auto& user : port->users()) {
                const platform::Ipv4Address address = user->id.address;
                // Users of port 255 carry the all-ones address, which names no machine to reach.
                const bool own = user.get() == port->me ||
                                 (port->link() && user->id == core::UserId{port->link()->ownAddress(),
                                                                           port->link()->ownSlot()});
                // Both flags are needed: a user with just one of them leaves the masked value
                // different from wanted and is passed over.
                if (own || (user->portFlags & wanted) != wanted || address.isZero() ||
                    address == platform::Ipv4Address::allOnes()) {
                    continue;
                }
                return address.toString();
            }
        }
    }
    return std::nullopt;
}

} // namespace veskar::relay
