/*
 * Sends notifications over the session bus and turns the service's signals back into callbacks. A
 * callback can be stored only when the reply to Notify brings the notification's id; ActionInvoked
 * and NotificationClosed then look it up by that id.
 */
#include "ui/desktop/notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>
#include <algorithm>

namespace veskar::ui {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// The action a click on the notification itself runs.
const QString defaultAction = QStringLiteral("default");

} // namespace

DesktopNotifier::DesktopNotifier()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                    SLOT(actionInvoked(uint, QString)));
        bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                    SLOT(notificationClosed(uint, uint)));
    }
}

void DesktopNotifier::notify(const QString& summary, const QString& body, std::function<void()> clicked)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("veskar"));
    // The body is plain text: servers that take markup would read a nick's "<" as a tag.
    QString plainBody = body.toHtmlEscaped();
    const QStringList actions{defaultAction, QStringLiteral("Open")};
    // The 0 after the program's name asks for a new notification in place of none before it.
    // Actions go as pairs of key and label, here "default" and "Open".
    call << QStringLiteral("Veskar") << 0u << QStringLiteral("veskar") << summary << plainBody << actions
         << hints << timeoutMs;
    // The call does not hold up the interface while the service answers. The watcher is a child of
    // this object, so it goes with it if no reply comes first.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, clicked = std::move(clicked)](QDBusPendingCallWatcher* done) {
                const QDBusPendingReply<uint> reply = *done;
                done->deleteLater();
                // An error brings no id to store under, and without a callback there is nothing to
                // run.
                if (reply.isError() || !clicked) {
                    return;
                }
                // The oldest is at the front: with 32 held, a 33rd drops the first, and a click on
                // that one then finds no entry.
                if (m_clicks.size() >= clickableNotificationsMax) {
                    m_clicks.pop_front();
                }
                m_clicks.emplace_back(reply.value(), clicked);
            });
}

void DesktopNotifier::actionInvoked(uint id, const QString& action)
{
    auto found =
        std::find_if(m_clicks.begin(), m_clicks.end(), [id](const auto& click) { return click.first == id; });
    if (found == m_clicks.end() || action != defaultAction) {
        return;
    }
    // Taken out and erased before it runs, since the callback may itself change m_clicks, which
    // would invalidate the iterator.
    const std::function<void()> clicked = std::move(found->second);
    m_clicks.erase(found);
    clicked();
}

void DesktopNotifier::notificationClosed(uint id, uint)
{
    // The entry goes whatever the reason for closing; after a click it is already gone and nothing
    // is erased.
    std::erase_if(m_clicks, [id](const auto& click) { return click.first == id; });
}

} // namespace veskar::ui
