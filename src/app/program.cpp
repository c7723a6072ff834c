/*
 * Builds the program's services on top of one another, routes the calls they make back to it, and
 * starts and stops the whole. Model changes, chat lines and log lines come in through the private
 * listener overrides and go on to the rooms, the history, the log or the front end. The life of
 * the object is construction, start(), shutdown() while the loop still runs, then destruction; the
 * destructor also cleans up if shutdown() was never called. Work posted to the loop or waiting on
 * a closing network holds a weak reference to m_alive and does nothing once the program is gone.
 */
#include "app/program.h"

#include "core/port.h"
#include "messaging/received_messages_file.h"

namespace veskar::app {

// Members are built in the order the header declares them, whatever the order written here, and
// each Uses holds references to members declared earlier. Moving a declaration can therefore hand
// a service something not yet built. *this is also given out early, so a service that called back
// from its own constructor could reach members that do not exist yet. The settings argument is
// moved from first; everything after it reads m_settings.
Program::Program(Platform platform, core::Settings settings, relay::RelayConfig relayConfig)
    : m_platform(platform), m_settings(std::move(settings)),
      m_own(core::OwnIdentity::derive(m_settings, platform.host.loginName(), platform.host.computerName())),
      m_sounds(platform.sound, platform.frontend, *this), m_notify(platform.frontend),
      m_chatLog(platform.loop.clock()), m_history(platform.host.dataDir()),
      m_addressBooks(platform.host.dataDir()),
      m_transports(std::make_unique<core::LanTransports>(platform.loop, platform.net, m_own,
                                                         [this](const std::string& text) { logLine(text); })),
      m_networks(m_settings, *this), m_feed(core::ChatFeed::Uses{.clock = platform.loop.clock(),
                                                                 .settings = m_settings,
                                                                 .view = platform.frontend,
                                                                 .listener = *this,
                                                                 .outputs = *this}),
      m_requestSender(m_own, m_feed), m_presence(core::Presence::Uses{.loop = platform.loop,
                                                                      .host = platform.host,
                                                                      .settings = m_settings,
                                                                      .own = m_own,
                                                                      .networks = m_networks,
                                                                      .transports = *m_transports,
                                                                      .dispatcher = m_dispatcher,
                                                                      .view = platform.frontend,
                                                                      .feed = m_feed,
                                                                      .services = *this}),
      m_requests(std::make_shared<permissions::Requests>(
          permissions::Requests::Uses{.loop = platform.loop,
                                      .settings = m_settings,
                                      .networks = m_networks,
                                      .listener = *this,
                                      .feed = m_feed,
                                      .view = platform.frontend,
                                      .requestSender = m_requestSender,
                                      .presence = m_presence})),
      m_rooms(chat::Rooms::Uses{.settings = m_settings,
                                .own = m_own,
                                .listener = *this,
                                .view = platform.frontend,
                                .feed = m_feed,
                                .presence = m_presence,
                                .requestSender = m_requestSender,
                                .messages = *this}),
      m_files(
          std::make_shared<files::FileServices>(files::FileServices::Uses{.loop = platform.loop,
                                                                          .host = platform.host,
                                                                          .settings = m_settings,
                                                                          .networks = m_networks,
                                                                          .feed = m_feed,
                                                                          .chatView = platform.frontend,
                                                                          .view = platform.frontend,
                                                                          .requestSender = m_requestSender,
                                                                          .downloads = *this})),
      m_messaging(
          std::make_unique<messaging::Messaging>(messaging::Messaging::Uses{.loop = platform.loop,
                                                                            .host = platform.host,
                                                                            .settings = m_settings,
                                                                            .own = m_own,
                                                                            .networks = m_networks,
                                                                            .presence = m_presence,
                                                                            .feed = m_feed,
                                                                            .chatView = platform.frontend,
                                                                            .view = platform.frontend,
                                                                            .log = *this,
                                                                            .requestSender = m_requestSender,
                                                                            .rooms = m_rooms,
                                                                            .files = *m_files})),
      m_relay(std::make_unique<relay::RelayService>(relay::RelayUses{.loop = platform.loop,
                                                                     .net = platform.net,
                                                                     .settings = m_settings,
                                                                     .own = m_own,
                                                                     .networks = m_networks,
                                                                     .transports = *m_transports,
                                                                     .presence = m_presence,
                                                                     .chatView = platform.frontend,
                                                                     .view = platform.frontend,
                                                                     .log = *this},
                                                    relayConfig)),
      m_commands(commands::CommandParser::Uses{.own = m_own,
                                               .networks = m_networks,
                                               .transports = *m_transports,
                                               .feed = m_feed,
                                               .view = platform.frontend,
                                               .presence = m_presence,
                                               .rooms = m_rooms,
                                               .files = *m_files,
                                               .messaging = *m_messaging,
                                               .relay = *m_relay})
{
    // Every packet type has one handler; each room installs its own.
    m_presence.install();
    m_requests->install(m_dispatcher);
    m_rooms.install(m_dispatcher, m_requests->actions);
    m_files->install(m_dispatcher, m_requests->actions);
    m_messaging->install(m_dispatcher, m_requests->actions);
    // A log that cannot be written says so in a box (a line on the console), from the loop, so the
    // front end is up by then.
    m_chatLog.problem = [this](const std::string& text) {
        // The posted call can run after the program is destroyed, so it carries a weak reference
        // to test and its own copy of the text, whose original may be gone by then.
        std::weak_ptr<bool> alive = m_alive;
        loop().post([this, alive, text] {
            if (alive.lock()) {
                frontend().messageBox(text);
            }
        });
    };
    // The problem handler is set before this, so a failure to open the log at start-up is reported
    // too.
    if (m_settings.logChat) {
        m_chatLog.openLog(m_settings);
    }
    // Files already in the folder get their icon from the start, without waiting for the first
    // downloadsChanged().
    m_notify.refreshFilesIcon(m_settings.downloadsDirectory);
}

// After a completed shutdown() the timer id is 0 and no network is left, so the first two steps do
// nothing. Otherwise they do the work here, at once and without going through
// Presence::closeNetwork().
Program::~Program()
{
    // The loop may outlive the program (a simulated host, a test): nothing of it may fire later.
    if (m_presenceTimer) {
        loop().cancelTimer(m_presenceTimer);
    }
    // Ports detach from their transports before the transports go; the relay's bridges are
    // attached to the transports too.
    while (!m_networks.empty()) {
        // Done in the body, while every member still exists: m_rooms is declared after m_networks
        // and would be destroyed before it, yet portRemoved() and roomRemoved() call into it.
        m_networks.remove(*m_networks.all().back());
    }
    // The relay logs through this object, so it goes before the log is closed.
    m_relay.reset();
    m_chatLog.closeLog();
}

// To be called once: a second call would add another LAN network and overwrite the id of the first
// timer, which could then no longer be cancelled.
void Program::start()
{
    // The relay listener comes before the start-up networks, which may include Ovix networks.
    m_relay->start();
    // Set before the LAN port opens below, so the window has its file when that port's traffic
    // begins.
    m_messaging->messagesWindow().keepIn(host().dataDir() + "/" +
                                         std::string(messaging::keptMessagesFile::fileName));
    joinNetwork(core::NetworkKind::Lan);
    // The callback uses this without testing m_alive, so the timer must be cancelled before the
    // program goes; the id is kept for that, and 0 means no timer.
    m_presenceTimer =
        loop().startPeriodic(core::Presence::keepAliveIntervalMs, [this] { m_presence.tick(); });
}

core::Network& Program::joinNetwork(core::NetworkKind kind)
{
    core::Network& network = m_networks.create(kind);
    m_presence.openPort(network, core::ovixPortNumber);
    return network;
}

// Runs three stages, each starting when the one before reports its end: networks, loopback, relay.
// If the program is destroyed during the first two, done is never called.
void Program::shutdown(std::function<void()> done)
{
    // A repeated call returns at once and its done is dropped; only the first one is carried
    // through.
    if (m_shuttingDown) {
        return;
    }
    // Set before the first port closes, so tellPortsChanged() stays quiet. With ports 3 and 7
    // open, the closings would otherwise be reported as changes to the ports kept for the next
    // start.
    m_shuttingDown = true;
    if (m_presenceTimer) {
        loop().cancelTimer(m_presenceTimer);
        // Cleared so the destructor does not cancel the same id again.
        m_presenceTimer = 0;
    }
    std::weak_ptr<bool> alive = m_alive;
    closeNextNetwork([this, alive, done = std::move(done)]() mutable {
        if (!alive.lock()) {
            return;
        }
        // Packets this instance sent to itself are dispatched before the relay's connections go.
        drainLoopback([this, alive, done = std::move(done)]() mutable {
            if (!alive.lock()) {
                return;
            }
            m_relay->shutdown(std::move(done));
        });
    });
}

// Closes one network at a time by calling itself from the completion callback. With three
// networks, closeNetwork() is called three times and the fourth entry finds none and calls done,
// which must not be empty.
void Program::closeNextNetwork(std::function<void()> done)
{
    if (m_networks.empty()) {
        done();
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    // The first network is taken each time, so it must have left the list when the callback runs,
    // or it would be closed again.
    m_presence.closeNetwork(*m_networks.all().front(), [this, alive, done = std::move(done)]() mutable {
        if (alive.lock()) {
            closeNextNetwork(std::move(done));
        }
    });
}

// Looks at the queue once per turn of the loop and posts itself again while anything is pending.
// Waiting in a while loop here would hold up the very loop that has to run. The count is read
// afresh each time, so packets added meanwhile are waited for too.
void Program::drainLoopback(std::function<void()> done)
{
    if (m_transports->loopbackPending() == 0) {
        done();
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    loop().post([this, alive, done = std::move(done)]() mutable {
        if (alive.lock()) {
            drainLoopback(std::move(done));
        }
    });
}

void Program::logLine(const std::string& text)
{
    m_chatLog.logLine(text);
    // The tap gets the line whether or not the log file is open.
    if (m_platform.logTap) {
        m_platform.logTap->logLine(text);
    }
}

void Program::logChatLine(const std::string& chatDescription, const std::string& text)
{
    // The log takes the text first and the description second, the reverse of this method's
    // parameters; both are strings, so a swap would still compile. For "Room" and "hi" the tap
    // gets "Room: hi".
    m_chatLog.logLine(text, chatDescription);
    if (m_platform.logTap) {
        m_platform.logTap->logLine(chatDescription + ": " + text);
    }
}

void Program::unreadChanged(core::Serial room, std::uint32_t unreadCount)
{
    m_notify.chatUnreadChanged(room, unreadCount);
}

void Program::portAdded(core::Port& port)
{
    // The front end learns of the port first, because the history lines that follow reach it
    // through the feed and belong to that port's main room.
    frontend().portAdded(port);
    showHistory(port.mainRoom());
    tellPortsChanged(port);
}

void Program::chatLineShown(const core::Room& room, core::LineKind kind, const std::string& text)
{
    // Lines are filed under the room's description, the same key showHistory() reads, so rooms
    // with equal descriptions share one history.
    m_history.record(core::roomDescription(room), kind, text);
}

void Program::showHistory(core::Room& room)
{
    // A local copy, so the loop below is not disturbed if the history changes while lines are
    // being added to the feed.
    const std::vector<ChatHistory::Line> lines = m_history.recent(core::roomDescription(room));
    // With nothing kept, the two marker lines are left out as well; two kept lines make four in
    // the chat.
    if (lines.empty()) {
        return;
    }
    m_feed.addLine(room, core::LineKind::System, historyStartText);
    for (const ChatHistory::Line& line : lines) {
        m_feed.addLine(room, line.kind, line.text);
    }
    m_feed.addLine(room, core::LineKind::System, historyEndText);
}

void Program::portRemoved(core::Port& port)
{
    m_rooms.portRemoved(port);
    frontend().portRemoved(port);
    tellPortsChanged(port);
}

void Program::tellPortsChanged(const core::Port& port)
{
    // Port 255, which every network opens for itself, is not reported, while port 7 is. When the
    // program is destroyed without shutdown(), m_shuttingDown is still false, so the receiver must
    // be ready for a call at that time; ProgramHost clears m_started for this.
    if (m_platform.portsChanged && !m_shuttingDown && port.number() != core::ovixPortNumber) {
        m_platform.portsChanged();
    }
}

void Program::userChanged(core::PeerUser& user)
{
    // The rooms go first, so a front end that looks at their state finds it already updated.
    m_rooms.userChanged(user);
    frontend().userChanged(user);
}

void Program::roomRemoved(core::Room& room)
{
    m_rooms.roomRemoved(room);
    frontend().roomRemoved(room);
}

void Program::userLine(core::Room& room, const core::PeerUser* user, std::string_view text)
{
    frontend().userLine(room, user, text);
    m_feed.notice(room, text, true);
}

// Reduces the result of send() to yes or no: 0 gives false, any other value true.
bool Program::admissionRequest(core::Port& port, const core::Packet& announce)
{
    // The announce goes to the port's owners as a request, and on its time-out anyway.
    return m_requestSender.send(port, announce, core::UserId{}, 0, permissions::requestTimeoutMs, true, {}) !=
           0;
}

// The rooms are built before m_messaging, which itself needs them, so they reach it through this
// object. Only the peer's nick and computer name are passed on, not the PeerUser.
void Program::sendMessage(core::Port& port, const core::PeerUser& to, const std::string& subject,
                          const std::string& text, bool wantsReceipt)
{
    m_messaging->sendMessage(port, to.nick, to.computerName, subject, text, wantsReceipt);
}

void Program::openCompose(core::Port& port, const core::PeerUser* to)
{
    m_messaging->composeTo(&port, to);
}

void Program::messageArrived(core::Port& port, const core::PeerUser& from, const std::string& subject,
                             const std::string& text, bool wantsReceipt)
{
    m_messaging->instantMessageArrived(port, from, subject, text, wantsReceipt);
}

} // namespace veskar::app
