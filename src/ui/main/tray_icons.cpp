/*
 * Keeps the notification-area icons and their two menus in step with state pushed in by the
 * caller. The program icon is made once and hidden at the end, while the files and messages icons
 * are created on demand and deleted when there is nothing to show. The show calls record their
 * value before touching an icon, so the getters answer even on a desktop without a notification
 * area. The messages menu stays empty until attach() has supplied a model, and is rebuilt from
 * that model each time it is about to open.
 */
#include "ui/main/tray_icons.h"

#include "messaging/messages_model.h"
#include "ui/desktop/icons.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace veskar::ui {

namespace {

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

TrayIcons::TrayIcons(QObject* parent) : QObject(parent)
{
    m_programMenu = std::make_unique<QMenu>();
    m_programMenu->setAccessibleName(QStringLiteral("Program menu"));
    connect(m_programMenu->addAction(QStringLiteral("View chat")), &QAction::triggered, this,
            &TrayIcons::viewChatRequested);
    connect(m_programMenu->addAction(QStringLiteral("Configuration")), &QAction::triggered, this,
            &TrayIcons::setupRequested);
    connect(m_programMenu->addAction(QStringLiteral("About Veskar")), &QAction::triggered, this,
            &TrayIcons::aboutRequested);
    m_programMenu->addSeparator();
    connect(m_programMenu->addAction(QStringLiteral("Exit")), &QAction::triggered, this,
            &TrayIcons::exitRequested);

    m_messagesMenu = std::make_unique<QMenu>();
    m_messagesMenu->setAccessibleName(QStringLiteral("Messages menu"));
    connect(m_messagesMenu.get(), &QMenu::aboutToShow, this, &TrayIcons::prepareMessagesMenu);
    // No model is attached during construction, so this call leaves the menu empty; aboutToShow
    // fills it once attach() has run.
    prepareMessagesMenu();

    m_programIcon = new QSystemTrayIcon(icon("veskar"), this);
    m_programIcon->setToolTip(programTip());
    m_programIcon->setContextMenu(m_programMenu.get());
    connect(m_programIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // Trigger is a plain click. A right click arrives as Context and is left to the
                // context menu set above.
                if (reason == QSystemTrayIcon::Trigger) {
                    emit programClicked();
                }
            });
    if (available()) {
        m_programIcon->show();
    }
}

// Defined here because the header only forward-declares QMenu, and unique_ptr needs the complete
// type to delete it.
TrayIcons::~TrayIcons() = default;

bool TrayIcons::available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QString TrayIcons::programTip() const
{
    return toQString(app::programIconTip(m_program));
}

void TrayIcons::showProgramIcon(app::ProgramIcon image)
{
    // Must come before the tooltip is set: programTip() reads m_program, so the other order would
    // show the previous image's tip.
    m_program = image;
    if (m_programIcon != nullptr) {
        m_programIcon->setIcon(icon(image == app::ProgramIcon::Unread ? "veskar-unread" : "veskar"));
        m_programIcon->setToolTip(programTip());
    }
}

void TrayIcons::showFilesIcon(app::FilesIcon image)
{
    m_files = image;
    if (image == app::FilesIcon::None) {
        delete m_filesIcon;
        m_filesIcon = nullptr;
        return;
    }
    if (m_filesIcon == nullptr) {
        m_filesIcon = new QSystemTrayIcon(this);
        m_filesIcon->setToolTip(toQString(app::filesIconTip));
        connect(m_filesIcon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // This icon has no context menu, so a right click counts as a click too.
                    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) {
                        emit filesClicked();
                    }
                });
    }
    // The icon was created without an image, and Qt needs one before show(). A value other than
    // None and Received gets the partial image.
    m_filesIcon->setIcon(
        icon(image == app::FilesIcon::Received ? "veskar-files-received" : "veskar-files-partial"));
    if (available()) {
        m_filesIcon->show();
    }
}

void TrayIcons::showMessagesIcon(bool shown)
{
    m_messagesShown = shown;
    if (!shown) {
        delete m_messagesIcon;
        m_messagesIcon = nullptr;
        return;
    }
    // A repeated call with true reuses the icon, so its click handler is connected just once.
    if (m_messagesIcon == nullptr) {
        m_messagesIcon = new QSystemTrayIcon(icon("veskar-messages"), this);
        m_messagesIcon->setToolTip(toQString(app::messagesIconTip));
        m_messagesIcon->setContextMenu(m_messagesMenu.get());
        connect(m_messagesIcon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger && m_messages != nullptr) {
                        m_messages->view();
                    }
                });
    }
    if (available()) {
        m_messagesIcon->show();
    }
}

void TrayIcons::prepareMessagesMenu()
{
    // clear() deletes the old entries and their connections with them. The new entries hold a
    // reference to the model itself, not to m_messages, so the model has to outlive them.
    m_messagesMenu->clear();
    if (m_messages == nullptr) {
        return;
    }
    messaging::MessagesModel& messages = *m_messages;
    connect(m_messagesMenu->addAction(QStringLiteral("New message")), &QAction::triggered, this,
            [&messages] { messages.newMessage(); });
    connect(m_messagesMenu->addAction(QStringLiteral("Delete all messages")), &QAction::triggered, this,
            [&messages] { messages.deleteAll(); });
    m_messagesMenu->addSeparator();
    if (messages.visible()) {
        connect(m_messagesMenu->addAction(QStringLiteral("Close window")), &QAction::triggered, this,
                [&messages] { messages.close(); });
    } else {
        connect(m_messagesMenu->addAction(QStringLiteral("View messages")), &QAction::triggered, this,
                [&messages] { messages.view(); });
    }
}

void TrayIcons::removeAll()
{
    showFilesIcon(app::FilesIcon::None);
    showMessagesIcon(false);
    if (m_programIcon != nullptr) {
        // Hidden, not deleted: a later showProgramIcon() still updates image and tip, but does not
        // bring the icon back.
        m_programIcon->hide();
    }
    m_programShown = false;
}

} // namespace veskar::ui
