#include "relay/relay_service.h"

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
#include "relay/ovix_argument.h"
#include "relay/relay_views.h"

#include <algorithm>

namespace veskar::relay {

RelayService::RelayService(const RelayUses& uses, RelayConfig config)
    : m_uses(uses), m_config(config), m_server(uses, config)
{
}

RelayService::~RelayService()
{
    m_alive.reset();
    if (m_dialog) {
        m_dialog->closeViews();
    }
}

void RelayService::start()
{
    const core::Settings& settings = m_uses.settings;
    // Server and proxy share one listener, so either setting is enough to start it.
    if (settings.acceptOvix || settings.acceptOvixProxy) {
        m_listenError = m_server.start();
        // A failure is logged and kept for listenError(), but does not stop the service: outgoing
        // links do not need the listener.
        if (m_listenError != platform::NetError::None) {
            m_uses.log.logLine("Ovix server: cannot listen on TCP port " + std::to_string(m_config.tcpPort) +
                               " (" + platform::describe(m_listenError) + ")");
        }
    }
}

void RelayService::shutdown(std::function<void()> done)
{
    if (m_dialog) {
        m_dialog->cancel();
    }
    // Listening stops before the connections are closed, so no new one can slip in behind
    // closeAll().
    m_server.stopListening();
    m_server.closeAll();
    whenFinished(std::move(done));
}

bool RelayService::finished() const
{
    // Only finishing links count. A link whose network still has ports does not hold up the
    // shutdown.
    return m_server.connectionCount() == 0 && finishingLinkCount() == 0;
}

void RelayService::whenFinished(std::function<void()> done)
{
    // Each closing connection has a linger limit, so this ends even when a peer never answers.
    if (finished()) {
        // When nothing is pending, done runs at once, inside the shutdown() call itself.
        if (done) {
            done();
        }
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    // Each one-shot timer checks again after 20 ms and hands done on to the next; the lambda is
    // mutable so that it can move done out. If the service is destroyed meanwhile, done is never
    // called.
    m_uses.loop.startOneShot(finishRecheckIntervalMs, [this, alive, done = std::move(done)]() mutable {
        if (alive.lock()) {
            whenFinished(std::move(done));
        }
    });
}

core::Network* RelayService::connect(const std::string& server, const std::string& proxy,
                                     std::span<const std::uint8_t> ports)
{
    if (server.empty()) {
        return nullptr;
    }
    core::Network& network = m_uses.networks.create(core::NetworkKind::Ovix);
    network.serverAddress = server;
    network.proxyAddress = proxy;
    network.takeEncodingSetting();
    network.rename(server);
    m_links.push_back(std::make_unique<RelayLink>(m_uses, network, m_config,
                                                  [this](RelayLink& link) { onLinkFinished(link); }));
    network.relayCarrier = m_links.back().get();

    const core::Serial serial = network.serial();
    m_uses.presence.openPort(network, core::ovixPortNumber);
    for (const std::uint8_t number : ports) {
        core::Network* still = m_uses.networks.find(serial);
        if (!still) {
            break;
        }
        if (core::Network::isUserPortNumber(number)) {
            m_uses.presence.openPort(*still, number);
        }
    }
    return m_uses.networks.find(serial);
}

core::Network* RelayService::connect(const std::string& argument)
{
    const relay::OvixArgument parsed = relay::parseOvixArgument(argument);
    return connect(parsed.server, parsed.proxy, parsed.ports);
}

RelayLink* RelayService::linkOf(const core::Network& network) const
{
    for (const auto& link : m_links) {
        // A finishing link stays in the list until its message runs, but it no longer serves the
        // network and is passed over.
        if (link->networkSerial() == network.serial() && !link->finishing()) {
            return link.get();
        }
    }
    return nullptr;
}

std::size_t RelayService::finishingLinkCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_links.begin(), m_links.end(), [](const auto& link) { return link->finishing(); }));
}

void RelayService::onLinkFinished(RelayLink& link)
{
    // The link is still running its finished handler, so it cannot be deleted here. The pointer
    // serves only to find the entry later.
    RelayLink* finished = &link;
    const std::weak_ptr<bool> alive = m_alive;
    m_uses.loop.post([this, alive, finished] {
        if (alive.expired()) {
            return;
        }
        std::erase_if(m_links, [&](const std::unique_ptr<RelayLink>& l) { return l.get() == finished; });
    });
}

void RelayService::openDialog()
{
    // An open dialog is reused with what has been typed into it; the view is asked to open the
    // same object again.
    if (!m_dialog) {
        OvixConnectModel::Hooks hooks;
        hooks.connect = [this](const std::string& argument) { connect(argument); };
        hooks.openAddressBook = [this](OvixConnectModel& dialog) { m_uses.view.openServerList(dialog); };
        hooks.closed = [this](OvixConnectModel& dialog) { onDialogClosed(dialog); };
        m_dialog = std::make_unique<OvixConnectModel>(m_uses, std::move(hooks));
    }
    m_uses.view.open(m_dialog.get());
}

void RelayService::onDialogClosed(OvixConnectModel& dialog)
{
    // Only the current dialog is retired, so a second report from one already moved away has no
    // effect.
    if (m_dialog.get() != &dialog) {
        return;
    }
    dialog.closeViews();
    // The dialog is still running the button that closed it; it goes from a message of its own.
    m_closedDialogs.push_back(std::move(m_dialog));
    const std::weak_ptr<bool> alive = m_alive;
    m_uses.loop.post([this, alive] {
        if (!alive.expired()) {
            m_closedDialogs.clear();
        }
    });
}

} // namespace veskar::relay
