#pragma once

#include "app/notify_icons.h"

#include <QObject>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace veskar::messaging {
class MessagesModel;
}

namespace veskar::ui {

// The program's three notification-area icons: the program icon (its image and tip follow the
// unread chats), the received-files icon and the messages icon, with their menus. The program
// icon's and the files icon's events come out as signals for the main window; the messages icon
// acts on the messages window's model (a click or "View messages" opens the window). Where the desktop has no
// notification area nothing is shown, and the main window minimises instead of hiding.
class TrayIcons final : public QObject {
    Q_OBJECT
public:
    explicit TrayIcons(QObject* parent = nullptr);
    ~TrayIcons() override;

    static bool available();

    void showProgramIcon(app::ProgramIcon icon);
    void showFilesIcon(app::FilesIcon icon);
    void showMessagesIcon(bool shown);
    // The messages icon's click and menu act on the messages window's model.
    void attach(messaging::MessagesModel& messages) { m_messages = &messages; }
    // The closing sequence removes every icon.
    void removeAll();

    app::ProgramIcon programIcon() const { return m_program; }
    QString programTip() const;
    app::FilesIcon filesIcon() const { return m_files; }
    bool messagesIconShown() const { return m_messagesShown; }
    bool programIconShown() const { return m_programShown; }
    QMenu* programMenu() const { return m_programMenu.get(); }
    QMenu* messagesMenu() const { return m_messagesMenu.get(); }
    // Rebuilds the messages menu for the current state of the messages window.
    void prepareMessagesMenu();

signals:
    void programClicked();
    // The program icon's menu.
    void viewChatRequested();
    void setupRequested();
    void aboutRequested();
    void exitRequested();
    void filesClicked();

private:
    std::unique_ptr<QMenu> m_programMenu;
    std::unique_ptr<QMenu> m_messagesMenu;
    QSystemTrayIcon* m_programIcon = nullptr;
    QSystemTrayIcon* m_filesIcon = nullptr;
    QSystemTrayIcon* m_messagesIcon = nullptr;
    app::ProgramIcon m_program = app::ProgramIcon::Normal;
    app::FilesIcon m_files = app::FilesIcon::None;
    bool m_messagesShown = false;
    messaging::MessagesModel* m_messages = nullptr;
    bool m_programShown = true;
};

} // namespace veskar::ui
