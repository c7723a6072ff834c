#pragma once

#include <QString>

namespace veskar::ui {

// Desktop notifications, for pop-ups that come while the program's windows are hidden.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void notify(const QString& summary, const QString& body) = 0;
};

// Through the desktop's notification service on the session bus; where there is none, nothing is
// shown (the program's own windows still come up).
class DesktopNotifier final : public Notifier {
public:
    static constexpr int timeoutMs = -1; // the server's default
    void notify(const QString& summary, const QString& body) override;
};

} // namespace veskar::ui
