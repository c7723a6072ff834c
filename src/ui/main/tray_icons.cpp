#include "ui/main/tray_icons.h"

#include "messaging/messages_model.h"
#include "ui/desktop/icons.h"
#include "ui/main/command_ids.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace veskar::ui {

namespace {

QString toQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void addCommand(QMenu& menu, const QString& text, Command command, TrayIcons* tray,
                void (TrayIcons::*signal)(unsigned))
{
    QAction* action = menu.addAction(text);
    action->setData(static_cast<unsigned>(command));
    QObject::connect(action, &QAction::triggered, tray,
                     [tray, signal, command] { emit(tray->*signal)(static_cast<unsigned>(command)); });
}

} // namespace

TrayIcons::TrayIcons(QObject* parent) : QObject(parent)
{
    m_programMenu = std::make_unique<QMenu>();
    m_programMenu->setAccessibleName(QStringLiteral("Program menu"));
    addCommand(*m_programMenu, QStringLiteral("View chat"), Command::ViewChat, this,
               &TrayIcons::programCommand);
    addCommand(*m_programMenu, QStringLiteral("Configuration"), Command::Configuration, this,
               &TrayIcons::programCommand);
    addCommand(*m_programMenu, QStringLiteral("About Veskar"), Command::About, this,
               &TrayIcons::programCommand);
    m_programMenu->addSeparator();
    addCommand(*m_programMenu, QStringLiteral("Exit"), Command::Exit, this, &TrayIcons::programCommand);

    m_messagesMenu = std::make_unique<QMenu>();
    m_messagesMenu->setAccessibleName(QStringLiteral("Messages menu"));
    connect(m_messagesMenu.get(), &QMenu::aboutToShow, this, &TrayIcons::prepareMessagesMenu);
    prepareMessagesMenu();

    m_programIcon = new QSystemTrayIcon(icon("veskar"), this);
    m_programIcon->setToolTip(programTip());
    m_programIcon->setContextMenu(m_programMenu.get());
    connect(m_programIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger) {
                    emit programClicked();
                }
            });
    if (available()) {
        m_programIcon->show();
    }
}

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
                    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context) {
                        emit filesClicked();
                    }
                });
    }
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
    if (m_messagesIcon == nullptr) {
        m_messagesIcon = new QSystemTrayIcon(icon("veskar-messages"), this);
        m_messagesIcon->setToolTip(toQString(app::messagesIconTip));
        m_messagesIcon->setContextMenu(m_messagesMenu.get());
        connect(m_messagesIcon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger) {
                        emit messagesClicked();
                    }
                });
    }
    if (available()) {
        m_messagesIcon->show();
    }
}

void TrayIcons::prepareMessagesMenu()
{
    m_messagesMenu->clear();
    addCommand(*m_messagesMenu, QStringLiteral("New message"), Command::NewMessage, this,
               &TrayIcons::messagesCommand);
    addCommand(*m_messagesMenu, QStringLiteral("Delete all messages"), Command::DeleteAllMessages, this,
               &TrayIcons::messagesCommand);
    m_messagesMenu->addSeparator();
    if (m_messages != nullptr && m_messages->visible()) {
        addCommand(*m_messagesMenu, QStringLiteral("Close window"), Command::CloseMessagesWindow, this,
                   &TrayIcons::messagesCommand);
    } else {
        addCommand(*m_messagesMenu, QStringLiteral("View messages"), Command::ViewChat, this,
                   &TrayIcons::messagesCommand);
    }
}

void TrayIcons::removeAll()
{
    showFilesIcon(app::FilesIcon::None);
    showMessagesIcon(false);
    if (m_programIcon != nullptr) {
        m_programIcon->hide();
    }
    m_programShown = false;
}

} // namespace veskar::ui
