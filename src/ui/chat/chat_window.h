#pragma once

#include "core/serial.h"
#include "core/settings.h"
#include "ui/chat/chat_panel.h"

#include <QWidget>
#include <functional>
#include <map>

class QMenu;

namespace veskar::ui {

class CaptionStrip;
class ImageButton;

// The window of one room, one private chat, or a port's main room shown on its own. It frames a
// chat panel and turns the user's close, minimize, clear and save requests into calls on the room:
// closing a room's window leaves the room; closing a main room's own window only closes it.
class ChatWindow final : public QWidget {
    Q_OBJECT
public:
    struct Uses {
        app::Program& program;
        NetworkModel& network;
        const TreeMenus& menus;
        std::function<chattext::LineStore*(core::Serial room, bool second)> storeOf;
        // Writes "RoomWindowOptions" ("Save window position").
        std::function<void(const core::Settings&)> saveWindowOptions;
    };

    ChatWindow(Uses uses, core::Room& room);
    ~ChatWindow() override;

    ChatPanel* panel() const { return m_panel; }
    bool mainRoom() const { return m_mainRoom; }
    core::Serial room() const { return m_room; }
    bool alwaysOnTop() const { return m_onTop; }
    QMenu* windowMenu() const { return m_menu; }
    // The model took the room away (left, kicked, port closed): the window goes without leaving.
    void closeQuietly();

public slots:
    // Closing a room's window leaves the room; a main room's own window only closes.
    void leaveOrClose();
    void clearChat();
    void minimizeChat();
    void saveWindowPosition();
    void toggleAlwaysOnTop();
    void openWindowMenu();

signals:
    // A main room's own window asks to be closed (the port stays open).
    void closeRequested(core::Serial room);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Uses m_uses;
    core::Serial m_room = 0;
    bool m_mainRoom = false;
    bool m_onTop = false;
    bool m_closing = false;
    ChatPanel* m_panel = nullptr;
    CaptionStrip* m_caption = nullptr;
    ImageButton* m_pin = nullptr;
    QAction* m_pinAction = nullptr;
    QMenu* m_menu = nullptr;
};

} // namespace veskar::ui
