/*
 * Edits one outgoing message held by a model that the window refers to but does not own. User
 * input goes from the widgets to the model, and refresh() rebuilds the widgets from it, with a
 * flag that keeps those programmatic changes from being sent back as input. The model's mode
 * decides whether a user is picked from a list or a name and workstation are typed. Dismissing the
 * window asks first if a subject or text has been written.
 */
#include "ui/messages/compose_window.h"

#include "app/help_places.h"
#include "messaging/compose_model.h"
#include "ui/boxes/dialog_parts.h"
#include "ui/boxes/message_box_window.h"
#include "ui/boxes/question_box_window.h"
#include "ui/desktop/icons.h"
#include "ui/desktop/wire_text.h"
#include "ui/widgets/help_place.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace veskar::ui {

namespace {

constexpr const char* receiptCaption = "Request delivery receipt";
constexpr const char* addressBookCaption = "&Address Book";
constexpr const char* sendCaption = "&Send";

// A port's row stands under its network's in the network list: indented as drawn, while its text
// (which a screen reader reads) starts with the port's name.
constexpr int portRole = Qt::UserRole + 1;
constexpr int portIndentPx = 16;

// Draws the network list's rows, moving those marked with portRole to the right. A row without
// that role reads as false and is drawn unchanged.
class NetworkRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The option arrives as const, so a copy is shifted. Only the left edge moves: a row
        // spanning x 0 to 239 is drawn from 16 to 239.
        QStyleOptionViewItem shown(option);
        if (index.data(portRole).toBool()) {
            shown.rect.adjust(portIndentPx, 0, 0, 0);
        }
        QStyledItemDelegate::paint(painter, shown, index);
    }
};

// The name is for assistive tools and is not shown; the visible label is made separately. The
// length limit comes from the model, so typing can't exceed what it takes.
QLineEdit* lineEdit(QWidget* parent, const char* name, std::size_t charsMax)
{
    auto* edit = new QLineEdit(parent);
    edit->setAccessibleName(QString::fromLatin1(name));
    edit->setMaxLength(static_cast<int>(charsMax));
    return edit;
}

} // namespace

// Builds the widgets, then connects them, and only then calls refresh() to fill them, as that call
// touches nearly all of them. The model is kept by reference and must outlive the window.
ComposeWindow::ComposeWindow(messaging::ComposeModel& model)
    : ProgramDialog(dialogFrame(QString::fromLatin1(caption), Close, "veskar-mail", true), nullptr),
      m_model(model)
{
    setHelpPlace(*this, app::help::compose);
    showModel(model);
    using messaging::ComposeModel;
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(12, 10, 12, 10);
    auto* grid = new QGridLayout();
    m_network = new QComboBox(body());
    m_network->setAccessibleName(QStringLiteral("Network"));
    m_network->setMinimumWidth(240);
    // The combo box does not take ownership of a delegate, so it is made the delegate's parent to
    // have it deleted along with the box.
    m_network->setItemDelegate(new NetworkRowDelegate(m_network));
    m_user = new QComboBox(body());
    m_user->setAccessibleName(QStringLiteral("User"));
    m_userLabel = plainLabel(body(), QStringLiteral("User:"));
    m_nick = lineEdit(body(), "To", ComposeModel::nickCharsMax);
    m_nickLabel = plainLabel(body(), QStringLiteral("To:"));
    m_workstation = lineEdit(body(), "Workstation", ComposeModel::workstationCharsMax);
    m_workstationLabel = plainLabel(body(), QStringLiteral("Workstation:"));
    m_subject = lineEdit(body(), "Subject", ComposeModel::subjectCharsMax);
    grid->addWidget(plainLabel(body(), QStringLiteral("Network:")), 0, 0);
    grid->addWidget(m_network, 0, 1, 1, 3);
    // Grid rows 1 and 2 are alternatives: the user list in one, the typed name and workstation in
    // the other. Both are built here, and refresh() shows the one that fits the mode.
    grid->addWidget(m_userLabel, 1, 0);
    grid->addWidget(m_user, 1, 1, 1, 3);
    grid->addWidget(m_nickLabel, 2, 0);
    grid->addWidget(m_nick, 2, 1);
    grid->addWidget(m_workstationLabel, 2, 2);
    grid->addWidget(m_workstation, 2, 3);
    grid->addWidget(plainLabel(body(), QStringLiteral("Subject:")), 3, 0);
    grid->addWidget(m_subject, 3, 1, 1, 3);
    layout->addLayout(grid);
    m_text = new QPlainTextEdit(body());
    m_text->setAccessibleName(QStringLiteral("Text"));
    m_text->setMinimumSize(420, 180);
    layout->addWidget(m_text);
    m_receipt = new QCheckBox(QString::fromLatin1(receiptCaption), body());
    m_receipt->setAccessibleName(QString::fromLatin1(receiptCaption));
    layout->addWidget(m_receipt);
    auto* row = new QHBoxLayout();
    m_mode = addButton(row, body(), model.modeButtonText());
    m_mode->setAccessibleName(QString()); // read as its text, which changes with the mode
    QPushButton* book = addButton(row, body(), addressBookCaption);
    row->addStretch(1);
    m_send = addButton(row, body(), sendCaption);
    layout->addLayout(row);
    // Enter in a field moves on to the text; it never presses a button (the mode button would
    // switch to a delayed message and drop the chosen user).
    for (QPushButton* button : {m_mode, book, m_send}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // The index can go straight to the model because refresh() adds one item per network row in
    // the model's order. An index of -1 means no item and must not be cast to an unsigned number.
    connect(m_network, &QComboBox::activated, this, [this](int index) {
        if (!m_refreshing && index >= 0) {
            m_model.chooseRow(static_cast<std::size_t>(index));
        }
    });
    connect(m_user, &QComboBox::activated, this, [this](int index) {
        if (!m_refreshing && index >= 0) {
            m_model.chooseUser(static_cast<std::size_t>(index));
        }
    });
    // These three use textEdited, which setText() does not emit, so they need no check of
    // m_refreshing.
    connect(m_nick, &QLineEdit::textEdited, this,
            [this](const QString& value) { m_model.setNick(typedText(value)); });
    connect(m_workstation, &QLineEdit::textEdited, this,
            [this](const QString& value) { m_model.setWorkstation(typedText(value)); });
    connect(m_subject, &QLineEdit::textEdited, this,
            [this](const QString& value) { m_model.setSubject(typedText(value)); });
    // The model hears of the Enter key before the focus moves on to the text.
    for (QLineEdit* field : {m_nick, m_workstation, m_subject}) {
        connect(field, &QLineEdit::returnPressed, this, [this] {
            m_model.enterInField();
            m_text->setFocus();
        });
    }
    // Unlike textEdited, textChanged also fires when refresh() calls setPlainText(). Without the
    // check the model would be written to in the middle of a refresh.
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_refreshing) {
            m_model.setText(typedText(m_text->toPlainText()));
        }
    });
    // toggled fires for setChecked() as well, so the same check is needed here.
    connect(m_receipt, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing) {
            m_model.setReceipt(on);
        }
    });
    connect(m_mode, &QPushButton::clicked, this, [this] { m_model.toggleMode(); });
    connect(book, &QPushButton::clicked, this, [this] { m_model.openAddressBook(); });
    connect(m_send, &QPushButton::clicked, this, [this] { m_model.send(); });
    // Dismissing does not close the model directly; askBeforeClosing() decides whether that may
    // happen.
    connect(this, &ProgramDialog::dismissed, this, [this] { askBeforeClosing(); });
    refresh();
    if (m_model.focus() == ComposeModel::Focus::Subject) {
        m_subject->setFocus();
    }
}

// Closes at once if both text and subject are empty, and otherwise puts the question first. A
// chosen user, a typed name or a workstation does not count as something to lose, while a single
// space in the subject does, since nothing is trimmed.
void ComposeWindow::askBeforeClosing()
{
    if (m_model.text().empty() && m_model.subject().empty()) {
        m_model.close();
        return;
    }
    // The question is already open: a second dismissal raises it instead of stacking another one.
    if (m_discard != nullptr) {
        m_discard->raise();
        return;
    }
    // A written message is not thrown away without asking.
    m_discard = new QuestionBoxWindow(QString::fromLatin1(discardQuestion), {}, this);
    // The question goes away whatever the answer. Anything other than Yes leaves the model open
    // and the message as it was.
    m_discard->setAnswered([this](QuestionBoxWindow::Answer answer) {
        m_discard->closeLater();
        if (answer == QuestionBoxWindow::Answer::Yes) {
            m_model.close();
        }
    });
    m_discard->show();
}

// Copies the whole model into the widgets. Both lists are emptied and refilled, so their indexes
// match the model's rows again, and m_refreshing stays set until the last widget is done.
void ComposeWindow::refresh()
{
    using messaging::ComposeModel;
    m_refreshing = true;
    m_network->clear();
    // A combo box uses a QStandardItemModel unless given another model. The cast yields null for a
    // different one, and the network rows would then simply stay selectable.
    auto* rows = qobject_cast<QStandardItemModel*>(m_network->model());
    for (const ComposeModel::NetworkRow& row : m_model.networkRows()) {
        const bool isPort = row.port != 0;
        m_network->addItem(icon(isPort ? "veskar-tree-mainroom" : "veskar-tree-network"),
                           shownText(row.text));
        // The item just added is the last one, at count() - 1. The role set here is what
        // NetworkRowDelegate reads to indent the row.
        m_network->setItemData(m_network->count() - 1, isPort, portRole);
        if (!isPort && rows != nullptr) {
            // A network only groups its ports: messages go out on a port.
            rows->item(m_network->count() - 1)->setFlags(Qt::ItemIsEnabled);
        }
    }
    // An index of -1 shows no choice. For a network followed by its two ports, the rows are 0, 1
    // and 2, so a chosen row of 2 is the second port.
    m_network->setCurrentIndex(m_model.chosenRow() ? static_cast<int>(*m_model.chosenRow()) : -1);
    m_user->clear();
    for (const ComposeModel::UserRow& row : m_model.userRows()) {
        m_user->addItem(icon("veskar-tree-user"), shownText(row.text));
    }
    m_user->setCurrentIndex(m_model.chosenUser() ? static_cast<int>(*m_model.chosenUser()) : -1);
    // The mode switches whole groups: in delayed mode the name and workstation with their labels
    // are visible, in the other the user list with its label. Hidden fields keep their contents.
    const bool delayed = m_model.mode() == ComposeModel::Mode::Delayed;
    m_userLabel->setVisible(!delayed);
    m_user->setVisible(!delayed);
    // The casts give the list a single element type; labels and edits mixed in braces would not
    // compile.
    for (QWidget* shown : {static_cast<QWidget*>(m_nickLabel), static_cast<QWidget*>(m_nick),
                           static_cast<QWidget*>(m_workstationLabel), static_cast<QWidget*>(m_workstation)}) {
        shown->setVisible(delayed);
    }
    // Equal text is left alone here and in the fields below, because setting it again would move
    // the cursor away from where the user is typing.
    if (m_nick->text() != shownText(m_model.nick())) {
        m_nick->setText(shownText(m_model.nick()));
    }
    if (m_workstation->text() != shownText(m_model.workstation())) {
        m_workstation->setText(shownText(m_model.workstation()));
    }
    if (m_subject->text() != shownText(m_model.subject())) {
        m_subject->setText(shownText(m_model.subject()));
    }
    // setPlainText() also discards the undo history, so it is called just when the model's text
    // really differs from the one on screen.
    if (m_text->toPlainText() != shownText(m_model.text())) {
        m_text->setPlainText(shownText(m_model.text()));
    }
    m_receipt->setChecked(m_model.wantsReceipt());
    m_mode->setText(literal(m_model.modeButtonText()));
    m_send->setEnabled(m_model.canSend());
    // Cleared last, since the changes above emit signals whose handlers test this flag.
    m_refreshing = false;
}

} // namespace veskar::ui
