/*
 * Lays out the window of received messages and ties it to the messages model. Clicks on rows,
 * buttons and menu entries only call the model; none of the handlers touches a widget. What is on
 * screen is rewritten by refresh(), which reads the messages, the selection and the pin state back
 * from the model. Since refresh() itself moves the list's current row, a flag shared with the row
 * handler keeps that move from being sent to the model as a user's choice.
 */
#include "ui/messages/messages_window.h"

#include "app/help_places.h"
#include "messaging/messages_model.h"
#include "ui/boxes/dialog_parts.h"
#include "ui/desktop/icons.h"
#include "ui/desktop/wire_text.h"
#include "ui/widgets/help_place.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace veskar::ui {

namespace {

// The window's commands: the button column and the window's menu say the same.
constexpr const char* replyText = "Reply to author";
constexpr const char* privateChatText = "Private chat";
constexpr const char* userInfoText = "Get user info";
constexpr const char* newMessageText = "New message";
constexpr const char* deleteText = "Delete message";
constexpr const char* deleteAllText = "Delete all messages";
// Used by the menu alone; the button column has no entry for closing.
constexpr const char* closeText = "Close window";

// A header value: one line, cut with an ellipsis where it does not fit.
QLabel* headerValue(QWidget* parent, const char* name)
{
    QLabel* label = plainLabel(parent);
    label->setAccessibleName(QString::fromLatin1(name));
    label->setMinimumWidth(300);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// The model is held by reference, so it must outlive the window. Every widget is created before
// the final refresh(), which writes to them without null checks.
MessagesWindow::MessagesWindow(messaging::MessagesModel& model)
    : ProgramDialog(dialogFrame(QString::fromLatin1(caption), Pin | Close, "veskar-messages", true), nullptr),
      m_model(model)
{
    setHelpPlace(*this, app::help::messagesWindow);
    showModel(model);
    auto* layout = new QHBoxLayout(body());
    layout->setContentsMargins(10, 8, 10, 8);
    m_list = new QListWidget(body());
    m_list->setAccessibleName(QStringLiteral("Messages"));
    m_list->setFixedWidth(210);
    m_list->setMinimumHeight(360);
    layout->addWidget(m_list);

    auto* middle = new QVBoxLayout();
    auto* header = new QFormLayout();
    m_from = headerValue(body(), "From");
    m_port = headerValue(body(), "Port");
    m_arrival = headerValue(body(), "Received");
    m_subject = headerValue(body(), "Subject");
    header->addRow(QStringLiteral("From:"), m_from);
    header->addRow(QStringLiteral("Port:"), m_port);
    header->addRow(QStringLiteral("Received:"), m_arrival);
    header->addRow(QStringLiteral("Subject:"), m_subject);
    middle->addLayout(header);
    m_text = new QPlainTextEdit(body());
    m_text->setReadOnly(true);
    m_text->setAccessibleName(QStringLiteral("Message text"));
    middle->addWidget(m_text, 1);
    layout->addLayout(middle, 1);

    auto* column = new QVBoxLayout();
    QPushButton* reply = addButton(column, body(), replyText);
    QPushButton* chat = addButton(column, body(), privateChatText);
    QPushButton* info = addButton(column, body(), userInfoText);
    QPushButton* fresh = addButton(column, body(), newMessageText);
    QPushButton* remove = addButton(column, body(), deleteText);
    QPushButton* removeAll = addButton(column, body(), deleteAllText);
    column->addStretch(1);
    layout->addLayout(column);
    // The commands that act on the selected message. "New message" and "Delete all messages" are
    // left out, so they stay enabled with nothing selected.
    m_needSelection = {reply, chat, info, remove};

    // The row index is passed on as the position in the model's messages, so rows must keep the
    // model's order. Qt reports -1 when no row is current; cast to std::size_t that would become a
    // huge index, hence the test.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int index) {
        if (!m_refreshing && index >= 0) {
            m_model.select(static_cast<std::size_t>(index));
        }
    });
    connect(reply, &QPushButton::clicked, this, [this] { m_model.replyToAuthor(); });
    connect(chat, &QPushButton::clicked, this, [this] { m_model.privateChat(); });
    connect(info, &QPushButton::clicked, this, [this] { m_model.getUserInfo(); });
    connect(fresh, &QPushButton::clicked, this, [this] { m_model.newMessage(); });
    connect(remove, &QPushButton::clicked, this, [this] { m_model.deleteMessage(); });
    connect(removeAll, &QPushButton::clicked, this, [this] { m_model.deleteAll(); });
    // triggered fires on a user's action but not on setChecked(), so refresh() can copy the pin
    // state without toggling it again.
    connect(pinAction(), &QAction::triggered, this, [this] { m_model.togglePin(); });
    // Closing hides the window; the messages stay.
    connect(this, &ProgramDialog::dismissed, this, [this] { m_model.close(); });

    // The window's menu (a right click on it): its commands, always on top, then closing it.
    for (QAction* shown : actions()) {
        // actions() returns a copy of the list, so removing while looping over it is sound.
        // removeAction() detaches an action without deleting it.
        removeAction(shown);
    }
    // The inner lambda copies the member pointer because it runs long after this helper is gone.
    // The window owns each action as its parent.
    auto entry = [this](const char* text, void (messaging::MessagesModel::*command)()) {
        auto* action = new QAction(QString::fromLatin1(text), this);
        connect(action, &QAction::triggered, this, [this, command] { (m_model.*command)(); });
        addAction(action);
    };
    entry(replyText, &messaging::MessagesModel::replyToAuthor);
    entry(userInfoText, &messaging::MessagesModel::getUserInfo);
    entry(newMessageText, &messaging::MessagesModel::newMessage);
    entry(deleteText, &messaging::MessagesModel::deleteMessage);
    entry(deleteAllText, &messaging::MessagesModel::deleteAll);
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    addAction(separator);
    addAction(pinAction());
    entry(closeText, &messaging::MessagesModel::close);
    refresh();
}

void MessagesWindow::refresh()
{
    // Set before the first row is touched, since removing rows can also change the current row.
    m_refreshing = true;
    const QIcon image = icon("veskar-mail");
    // Rows are reused by position: with 5 rows and 3 messages, rows 4 and 3 go and rows 0 to 2 get
    // new texts. takeItem() hands over ownership, so the item must be deleted here.
    while (m_list->count() > static_cast<int>(m_model.messages().size())) {
        delete m_list->takeItem(m_list->count() - 1);
    }
    // A row: who wrote, the subject and when it came.
    for (std::size_t i = 0; i < m_model.messages().size(); ++i) {
        const messaging::ReceivedMessage& message = m_model.messages()[i];
        const QString row = shownText(message.senderNick) + QLatin1Char('\n') + shownText(message.subject) +
                            QLatin1Char('\n') + shownText(message.arrivalText);
        if (QListWidgetItem* item = m_list->item(static_cast<int>(i))) {
            item->setText(row);
        } else {
            m_list->addItem(new QListWidgetItem(image, row));
        }
    }
    const messaging::ReceivedMessage* selected = m_model.selected();
    // Runs after the rows are filled, because the row must exist to become current. The selection
    // is dereferenced only when there is a selected message; otherwise -1 leaves no row current.
    m_list->setCurrentRow(selected ? static_cast<int>(*m_model.selection()) : -1);
    m_from->setText(selected ? shownText(selected->senderNick) + QStringLiteral(" (") +
                                   shownText(selected->senderWorkstation) + QStringLiteral(")")
                             : QString());
    m_port->setText(selected ? shownText(selected->portDescription) : QString());
    m_arrival->setText(selected ? shownText(selected->arrivalText) : QString());
    m_subject->setText(selected ? shownText(selected->subject) : QString());
    // Set as plain text, so markup in a message appears as typed.
    m_text->setPlainText(selected ? shownText(selected->messageText) : QString());
    for (QPushButton* button : m_needSelection) {
        button->setEnabled(selected != nullptr);
    }
    if (pinAction()->isChecked() != m_model.pinned()) {
        pinAction()->setChecked(m_model.pinned());
    }
    // An early return above this line would leave the flag set and the list ignoring clicks.
    m_refreshing = false;
}

} // namespace veskar::ui
