#include "ui/desktop/notifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

namespace veskar::ui {

void DesktopNotifier::notify(const QString& summary, const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("veskar"));
    // The body is plain text: servers that take markup would read a nick's "<" as a tag.
    QString plainBody = body.toHtmlEscaped();
    call << QStringLiteral("Veskar") << 0u << QStringLiteral("veskar") << summary << plainBody
         << QStringList() << hints << timeoutMs;
    bus.asyncCall(call); // the answer (the notification's id) is not needed
}

} // namespace veskar::ui
