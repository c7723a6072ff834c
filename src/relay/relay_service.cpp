#include "relay/relay_service.h"

#include "app/app_core.h"
#include "commands/command_line.h"
#include "core/network.h"

#include <algorithm>

namespace veskar::relay {

RelayService::RelayService(app::AppCore& app, RelayConfig config)
    : m_app(app), m_config(config), m_server(app, config)
{
}

RelayService::~RelayService()
{
    m_alive.reset();
    if (m_hooksInstalled) {
        commands::CommandActions& actions = m_app.commands().actions;
        actions.ovixConnect = nullptr;
        actions.ovixDialog = nullptr;
        actions.relayConnections = nullptr;
    }
    if (m_dialog) {
        m_app.frontend().ovixDialogClosed(*m_dialog);
    }
}

std::unique_ptr<RelayService> installRelay(app::AppCore& app, RelayConfig config)
{
    auto service = std::make_unique<RelayService>(app, config);
    service->start();
    return service;
}

void RelayService::start()
{
    const app::Settings& settings = m_app.settings();
    if (settings.acceptOvix || settings.acceptOvixProxy) {
        m_listenError = m_server.start();
        if (m_listenError != platform::NetError::None) {
            m_app.logLine("Ovix server: cannot listen on TCP port " + std::to_string(m_config.tcpPort) +
                          " (" + platform::describe(m_listenError) + ")");
        }
    }
    commands::CommandActions& actions = m_app.commands().actions;
    actions.ovixConnect = [this](const commands::OvixArgument& argument) {
        connect(argument.server, argument.proxy, argument.ports);
    };
    actions.ovixDialog = [this] { openDialog(); };
    actions.relayConnections = [this] { return m_server.openConnectionCount(); };
    m_hooksInstalled = true;
}

void RelayService::shutdown()
{
    if (m_dialog) {
        m_dialog->cancel();
    }
    m_server.stopListening();
    m_server.closeAll();
    // Each closing connection has a linger limit, so this ends even when a peer never answers.
    std::uint8_t counter = 0;
    while (m_server.connectionCount() > 0 || finishingLinkCount() > 0) {
        m_app.loop().pumpOne(counter);
    }
}

core::Network* RelayService::connect(const std::string& server, const std::string& proxy,
                                     std::span<const std::uint8_t> ports)
{
    if (server.empty()) {
        return nullptr;
    }
    core::Network& network = m_app.createNetwork(core::NetworkKind::Ovix);
    network.serverAddress = server;
    network.proxyAddress = proxy;
    network.name = server;
    m_app.frontend().networkRenamed(network);
    m_links.push_back(std::make_unique<RelayLink>(m_app, network, m_config,
                                                  [this](RelayLink& link) { onLinkFinished(link); }));
    network.relayCarrier = m_links.back().get();

    const core::Serial serial = network.serial();
    m_app.presence().openPort(network, core::ovixPortNumber);
    for (const std::uint8_t number : ports) {
        core::Network* still = m_app.findNetwork(serial);
        if (!still) {
            break;
        }
        if (core::Network::isUserPortNumber(number)) {
            m_app.presence().openPort(*still, number);
        }
    }
    return m_app.findNetwork(serial);
}

core::Network* RelayService::connect(const std::string& argument)
{
    const commands::OvixArgument parsed = commands::parseOvixArgument(argument);
    return connect(parsed.server, parsed.proxy, parsed.ports);
}

RelayLink* RelayService::linkOf(const core::Network& network) const
{
    for (const auto& link : m_links) {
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
    RelayLink* finished = &link;
    const std::weak_ptr<bool> alive = m_alive;
    m_app.loop().post([this, alive, finished] {
        if (alive.expired()) {
            return;
        }
        std::erase_if(m_links, [&](const std::unique_ptr<RelayLink>& l) { return l.get() == finished; });
    });
}

void RelayService::openDialog()
{
    if (!m_dialog) {
        OvixConnectDialog::Hooks hooks;
        hooks.connect = [this](const std::string& argument) { connect(argument); };
        hooks.openAddressBook = [this](OvixConnectDialog& dialog) {
            if (openAddressBook) {
                openAddressBook(dialog);
            }
        };
        hooks.closed = [this](OvixConnectDialog& dialog) { onDialogClosed(dialog); };
        m_dialog = std::make_unique<OvixConnectDialog>(m_app, std::move(hooks));
    }
    m_app.frontend().ovixDialogOpened(*m_dialog);
}

void RelayService::onDialogClosed(OvixConnectDialog& dialog)
{
    if (m_dialog.get() != &dialog) {
        return;
    }
    m_app.frontend().ovixDialogClosed(dialog);
    // The dialog is still running the button that closed it; it goes from a message of its own.
    m_closedDialogs.push_back(std::move(m_dialog));
    const std::weak_ptr<bool> alive = m_alive;
    m_app.loop().post([this, alive] {
        if (!alive.expired()) {
            m_closedDialogs.clear();
        }
    });
}

} // namespace veskar::relay
