#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>

namespace veskar::ui {

// Desktop notifications, for what comes while the user is away from the program's windows.
// Clicking one runs what it was given (opens the chat, the messages...).
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void notify(const QString& summary, const QString& body, std::function<void()> clicked) = 0;
};

// Through the desktop's notification service on the session bus; where there is none, nothing is
// shown (the program's own windows still come up).
class DesktopNotifier final : public QObject, public Notifier {
    Q_OBJECT
public:
    static constexpr int timeoutMs = -1; // the server's default
    // Notifications whose click is still remembered; older ones open nothing.
    static constexpr std::size_t clickableNotificationsMax = 32;

    DesktopNotifier();
    void notify(const QString& summary, const QString& body, std::function<void()> clicked) override;

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    // By the id the service gave each notification.
    std::deque<std::pair<uint, std::function<void()>>> m_clicks;
};

} // namespace veskar::ui
