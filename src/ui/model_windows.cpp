#include "ui/model_windows.h"

#include "app/notify_state.h"
#include "files/progress_window.h"
#include "files/remote_folder_window.h"
#include "messaging/compose_window.h"
#include "messaging/messages_window.h"
#include "permissions/privacy_mode.h"
#include "permissions/query_dialog.h"
#include "permissions/room_rights_picker.h"
#include "relay/ovix_connect_dialog.h"
#include "ui/boxes.h"
#include "ui/icons.h"
#include "ui/wire_text.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace veskar::ui {

namespace {

QString text(std::string_view literal)
{
    return QString::fromUtf8(literal.data(), static_cast<qsizetype>(literal.size()));
}

QPushButton* addButton(QHBoxLayout* row, QWidget* parent, std::string_view caption)
{
    auto* button = new QPushButton(text(caption), parent);
    button->setAccessibleName(text(caption).remove(QLatin1Char('&')));
    row->addWidget(button);
    return button;
}

QLabel* plainLabel(QWidget* parent, const QString& initial = {})
{
    auto* label = new QLabel(initial, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

SkinDialog::Frame frame(const QString& title, unsigned captions, const char* image, bool taskbar = false)
{
    return SkinDialog::Frame{.title = title,
                             .captions = captions,
                             .taskbarEntry = taskbar,
                             .taskbarCaption = taskbar ? title : QString(),
                             .image = icon(image)};
}

} // namespace

// ---------------------------------------------------------------- user information

UserInfoWindow::UserInfoWindow(const core::UserId& user, QWidget* parent)
    : SkinDialog(frame(QStringLiteral("Veskar userinfo"), Close, "veskar-users"), parent), m_user(user)
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(12, 10, 12, 10);
    m_fields = plainLabel(body());
    m_fields->setAccessibleName(QStringLiteral("User information"));
    m_fields->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_fields->setMinimumWidth(300);
    layout->addWidget(m_fields);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    QPushButton* ok = addButton(row, body(), "&Ok");
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &SkinDialog::dismissed);
}

void UserInfoWindow::setPart(int part, const std::vector<std::string>& fields)
{
    if (part == 0 || part == 1) {
        m_parts[part] = fields;
    }
    static const char* const labels[2][7] = {
        {"Nick", "Computer", "Real name", "Company", "E-mail", "Web page", "Phone"},
        {"Contact address", "Notes"},
    };
    QStringList lines;
    for (int p = 0; p < 2; ++p) {
        const std::size_t count = p == 0 ? 7 : 2;
        for (std::size_t i = 0; i < m_parts[p].size() && i < count; ++i) {
            lines.append(QString::fromLatin1(labels[p][i]) + QStringLiteral(": ") + fromWire(m_parts[p][i]));
        }
    }
    m_fields->setText(lines.join(QLatin1Char('\n')));
}

QString UserInfoWindow::text() const
{
    return m_fields->text();
}

// ---------------------------------------------------------------- consent

QueryWindow::QueryWindow(permissions::QueryDialog& model, QWidget* parent)
    : SkinDialog(frame(text(permissions::QueryDialog::caption), Close, "veskar", true), parent)
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 12, 16, 12);
    QLabel* question = plainLabel(body(), fromWire(model.text()));
    question->setAlignment(Qt::AlignCenter);
    question->setMinimumWidth(300);
    question->setAccessibleName(QStringLiteral("Text"));
    layout->addWidget(question);
    auto* row = new QHBoxLayout();
    QPushButton* allow = addButton(row, body(), permissions::QueryDialog::allowText);
    QPushButton* info = addButton(row, body(), permissions::QueryDialog::userInfoText);
    QPushButton* deny = addButton(row, body(), permissions::QueryDialog::denyText);
    info->setDefault(true);
    layout->addLayout(row);
    connect(allow, &QPushButton::clicked, this, [&model] { model.allow(); });
    connect(info, &QPushButton::clicked, this, [&model] { model.getUserInfo(); });
    connect(deny, &QPushButton::clicked, this, [&model] { model.deny(); });
    connect(this, &SkinDialog::dismissed, this, [&model] { model.deny(); });
}

RoomRightsWindow::RoomRightsWindow(permissions::RoomRightsPicker& model, QWidget* parent)
    : SkinDialog(frame(QStringLiteral("Room rights"), Close, "veskar-rooms"), parent)
{
    using permissions::PrivacyMode;
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(plainLabel(body(), fromWire(model.prompt())));
    auto* group = new QButtonGroup(this);
    for (PrivacyMode mode : {PrivacyMode::AllowAll, PrivacyMode::AllowWithPassword, PrivacyMode::QueryMe,
                             PrivacyMode::DoNotAllow}) {
        auto* radio = new QRadioButton(text(permissions::RoomRightsPicker::radioCaption(mode)), body());
        radio->setAccessibleName(
            text(permissions::RoomRightsPicker::radioCaption(mode)).remove(QLatin1Char('&')));
        radio->setChecked(model.mode() == mode);
        group->addButton(radio, permissions::code(mode));
        layout->addWidget(radio);
        connect(radio, &QRadioButton::toggled, this, [this, &model, mode](bool on) {
            if (on) {
                model.chooseMode(mode);
                m_password->setEnabled(mode == PrivacyMode::AllowWithPassword);
            }
        });
    }
    m_password = new QLineEdit(body());
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAccessibleName(QStringLiteral("Password"));
    m_password->setText(fromWire(model.password()));
    m_password->setEnabled(model.mode() == PrivacyMode::AllowWithPassword);
    layout->addWidget(m_password);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    QPushButton* ok = addButton(row, body(), permissions::RoomRightsPicker::okText);
    QPushButton* cancel = addButton(row, body(), permissions::RoomRightsPicker::cancelText);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, [this, &model] {
        model.setPassword(toWire(m_password->text()));
        model.ok();
    });
    connect(cancel, &QPushButton::clicked, this, [&model] { model.cancel(); });
    connect(this, &SkinDialog::dismissed, this, [&model] { model.cancel(); });
}

// ---------------------------------------------------------------- transfers

ProgressView::ProgressView(files::ProgressWindow& model)
    : SkinDialog(frame(fromWire(model.caption()), Hide, "veskar-files-received", true), nullptr),
      m_model(model)
{
    auto* layout = new QFormLayout(body());
    layout->setContentsMargins(12, 10, 12, 10);
    m_file = plainLabel(body());
    m_peer = plainLabel(body());
    m_progress = plainLabel(body());
    m_rate = plainLabel(body());
    m_timeLeft = plainLabel(body());
    m_bar = new QProgressBar(body());
    m_bar->setRange(0, static_cast<int>(files::ProgressWindow::percentMax));
    m_bar->setAccessibleName(QStringLiteral("Progress"));
    layout->addRow(QStringLiteral("File:"), m_file);
    layout->addRow(text(model.peerLabel()), m_peer);
    layout->addRow(QStringLiteral("Progress:"), m_progress);
    layout->addRow(QStringLiteral("Rate:"), m_rate);
    layout->addRow(QStringLiteral("Time left:"), m_timeLeft);
    layout->addRow(m_bar);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    QPushButton* stop = addButton(row, body(), files::ProgressWindow::stopButtonText);
    layout->addRow(row);
    m_file->setMinimumWidth(260);
    connect(stop, &QPushButton::clicked, this, [this] { m_model.stop(); });
    connect(this, &SkinDialog::dismissed, this, [this] { showMinimized(); });
    refresh();
}

void ProgressView::refresh()
{
    m_file->setText(fromWire(m_model.fileText()));
    m_peer->setText(fromWire(m_model.peerText()));
    m_progress->setText(QString::fromStdString(m_model.progressText()));
    m_rate->setText(QString::fromStdString(m_model.rateText()));
    m_timeLeft->setText(QString::fromStdString(m_model.timeLeftText()));
    m_bar->setValue(static_cast<int>(m_model.percent()));
}

RemoteFolderView::RemoteFolderView(files::RemoteFolderWindow& model)
    : SkinDialog(frame(fromWire(model.caption()), Hide | Close, "veskar-files-received", true), nullptr),
      m_model(model)
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(10, 8, 10, 8);
    m_header = plainLabel(body());
    layout->addWidget(m_header);
    m_rows = new QTreeWidget(body());
    m_rows->setAccessibleName(QStringLiteral("Files"));
    m_rows->setRootIsDecorated(false);
    m_rows->setColumnCount(3);
    m_rows->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Attributes")});
    m_rows->setMinimumSize(440, 260);
    m_rows->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(m_rows);
    m_status = plainLabel(body());
    layout->addWidget(m_status);
    auto* row = new QHBoxLayout();
    m_up = addButton(row, body(), "&Up");
    QPushButton* get = addButton(row, body(), "&Get file");
    QPushButton* run = addButton(row, body(), "&Run");
    row->addStretch(1);
    layout->addLayout(row);
    auto current = [this]() -> std::optional<std::size_t> {
        const int index = m_rows->indexOfTopLevelItem(m_rows->currentItem());
        return index < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(index));
    };
    connect(m_rows, &QTreeWidget::currentItemChanged, this, [this, current] {
        if (!m_refreshing) {
            m_model.select(current());
        }
    });
    connect(m_rows, &QTreeWidget::itemActivated, this, [this, current] {
        if (auto row = current()) {
            m_model.activate(*row);
        }
    });
    connect(m_up, &QPushButton::clicked, this, [this] { m_model.goUp(); });
    connect(get, &QPushButton::clicked, this, [this, current] {
        if (auto row = current()) {
            m_model.getFile(*row);
        }
    });
    connect(run, &QPushButton::clicked, this, [this, current] {
        if (auto row = current()) {
            m_model.executeFile(*row);
        }
    });
    connect(this, &SkinDialog::dismissed, this, [this] { m_model.close(); });
    refresh();
}

void RemoteFolderView::refresh()
{
    m_refreshing = true;
    m_header->setText(fromWire(m_model.header()));
    m_status->setText(fromWire(m_model.statusText()));
    m_up->setEnabled(m_model.upEnabled());
    m_rows->clear();
    for (const files::ListingEntry& entry : m_model.rows()) {
        auto* item = new QTreeWidgetItem(m_rows);
        item->setText(0, fromWire(entry.name) + (entry.isFolder() ? QStringLiteral("/") : QString()));
        item->setText(1, entry.isFolder() ? QString()
                                          : QString::fromStdString(app::formatSize(static_cast<std::int32_t>(
                                                std::min<std::uint32_t>(entry.sizeBytes, INT32_MAX)))));
        item->setText(2, QStringLiteral("0x%1").arg(entry.attributes, 2, 16, QLatin1Char('0')));
    }
    if (auto selected = m_model.selected(); selected && *selected < m_model.rows().size()) {
        m_rows->setCurrentItem(m_rows->topLevelItem(static_cast<int>(*selected)));
    }
    m_refreshing = false;
}

// ---------------------------------------------------------------- messages

MessagesView::MessagesView(messaging::MessagesWindow& model)
    : SkinDialog(frame(QStringLiteral("Veskar messages"), Hide | Pin | Close, "veskar-messages", true),
                 nullptr),
      m_model(model)
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(10, 8, 10, 8);
    m_list = new QListWidget(body());
    m_list->setAccessibleName(QStringLiteral("Messages"));
    m_list->setMinimumSize(460, 140);
    layout->addWidget(m_list);
    m_header = plainLabel(body());
    layout->addWidget(m_header);
    m_text = new QPlainTextEdit(body());
    m_text->setReadOnly(true);
    m_text->setAccessibleName(QStringLiteral("Message text"));
    m_text->setMinimumHeight(140);
    layout->addWidget(m_text);
    auto* row = new QHBoxLayout();
    QPushButton* reply = addButton(row, body(), "&Reply");
    QPushButton* fresh = addButton(row, body(), "&New");
    QPushButton* remove = addButton(row, body(), "&Delete");
    QPushButton* removeAll = addButton(row, body(), "Delete &all");
    row->addStretch(1);
    layout->addLayout(row);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int index) {
        if (!m_refreshing && index >= 0) {
            m_model.select(static_cast<std::size_t>(index));
        }
    });
    connect(reply, &QPushButton::clicked, this, [this] { m_model.replyToAuthor(); });
    connect(fresh, &QPushButton::clicked, this, [this] { m_model.newMessage(); });
    connect(remove, &QPushButton::clicked, this, [this] { m_model.deleteMessage(); });
    connect(removeAll, &QPushButton::clicked, this, [this] { m_model.deleteAll(); });
    connect(pinAction(), &QAction::triggered, this, [this] { m_model.togglePin(); });
    connect(this, &SkinDialog::dismissed, this, [this] { m_model.close(); });
}

void MessagesView::refresh()
{
    m_refreshing = true;
    m_list->clear();
    for (const messaging::ReceivedMessage& message : m_model.messages()) {
        m_list->addItem(fromWire(message.senderNick) + QStringLiteral(" (") +
                        fromWire(message.senderWorkstation) + QStringLiteral(") - ") +
                        fromWire(message.subject) + QStringLiteral("  ") + fromWire(message.arrivalText));
    }
    if (const messaging::ReceivedMessage* selected = m_model.selected()) {
        m_list->setCurrentRow(static_cast<int>(m_model.selection().value_or(0)));
        m_header->setText(fromWire(selected->subject) + QStringLiteral(" - ") +
                          fromWire(selected->portDescription));
        m_text->setPlainText(fromWire(selected->messageText));
    } else {
        m_header->clear();
        m_text->clear();
    }
    m_refreshing = false;
}

ComposeView::ComposeView(messaging::ComposeWindow& model)
    : SkinDialog(frame(QStringLiteral("Veskar message"), Close, "veskar-mail", true), nullptr), m_model(model)
{
    auto* layout = new QFormLayout(body());
    layout->setContentsMargins(12, 10, 12, 10);
    m_network = new QComboBox(body());
    m_network->setAccessibleName(QStringLiteral("Network"));
    m_user = new QComboBox(body());
    m_user->setAccessibleName(QStringLiteral("User"));
    m_nick = new QLineEdit(body());
    m_nick->setAccessibleName(QStringLiteral("Nick"));
    m_nick->setMaxLength(static_cast<int>(messaging::ComposeWindow::nickCharsMax));
    m_workstation = new QLineEdit(body());
    m_workstation->setAccessibleName(QStringLiteral("Computer"));
    m_workstation->setMaxLength(static_cast<int>(messaging::ComposeWindow::workstationCharsMax));
    m_subject = new QLineEdit(body());
    m_subject->setAccessibleName(QStringLiteral("Subject"));
    m_subject->setMaxLength(static_cast<int>(messaging::ComposeWindow::subjectCharsMax));
    m_text = new QPlainTextEdit(body());
    m_text->setAccessibleName(QStringLiteral("Text"));
    m_text->setMinimumSize(380, 160);
    m_receipt = new QCheckBox(QStringLiteral("Request delivery receipt"), body());
    layout->addRow(QStringLiteral("Network:"), m_network);
    layout->addRow(QStringLiteral("User:"), m_user);
    layout->addRow(QStringLiteral("Nick:"), m_nick);
    layout->addRow(QStringLiteral("Computer:"), m_workstation);
    layout->addRow(QStringLiteral("Subject:"), m_subject);
    layout->addRow(m_text);
    layout->addRow(m_receipt);
    auto* row = new QHBoxLayout();
    m_mode = addButton(row, body(), model.modeButtonText());
    QPushButton* book = addButton(row, body(), "&Address Book");
    row->addStretch(1);
    m_send = addButton(row, body(), "&Send");
    layout->addRow(row);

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
    connect(m_nick, &QLineEdit::textEdited, this,
            [this](const QString& value) { m_model.setNick(toWire(value)); });
    connect(m_workstation, &QLineEdit::textEdited, this,
            [this](const QString& value) { m_model.setWorkstation(toWire(value)); });
    connect(m_subject, &QLineEdit::textEdited, this,
            [this](const QString& value) { m_model.setSubject(toWire(value)); });
    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_refreshing) {
            m_model.setText(toWire(m_text->toPlainText()));
        }
    });
    connect(m_receipt, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_refreshing) {
            m_model.setReceipt(on);
        }
    });
    connect(m_mode, &QPushButton::clicked, this, [this] { m_model.toggleMode(); });
    connect(book, &QPushButton::clicked, this, [this] { m_model.openAddressBook(); });
    connect(m_send, &QPushButton::clicked, this, [this] { m_model.send(); });
    connect(this, &SkinDialog::dismissed, this, [this] {
        if (m_model.text().empty()) {
            m_model.close();
            return;
        }
        // A written message is not thrown away without asking.
        auto* ask = new QuestionBoxWindow(QStringLiteral("Discard this message?"), {}, this);
        ask->setAnswered([this, ask](QuestionBoxWindow::Answer answer) {
            ask->closeLater();
            if (answer == QuestionBoxWindow::Answer::Yes) {
                m_model.close();
            }
        });
        ask->show();
    });
    refresh();
}

void ComposeView::refresh()
{
    m_refreshing = true;
    m_network->clear();
    for (const auto& row : m_model.networkRows()) {
        m_network->addItem((row.port != 0 ? QStringLiteral("    ") : QString()) + fromWire(row.text));
    }
    m_network->setCurrentIndex(m_model.chosenRow() ? static_cast<int>(*m_model.chosenRow()) : -1);
    m_user->clear();
    for (const auto& row : m_model.userRows()) {
        m_user->addItem(fromWire(row.text));
    }
    m_user->setCurrentIndex(m_model.chosenUser() ? static_cast<int>(*m_model.chosenUser()) : -1);
    const bool delayed = m_model.mode() == messaging::ComposeWindow::Mode::Delayed;
    m_user->setEnabled(!delayed);
    m_nick->setEnabled(delayed);
    m_workstation->setEnabled(delayed);
    if (m_nick->text() != fromWire(m_model.nick())) {
        m_nick->setText(fromWire(m_model.nick()));
    }
    if (m_workstation->text() != fromWire(m_model.workstation())) {
        m_workstation->setText(fromWire(m_model.workstation()));
    }
    if (m_subject->text() != fromWire(m_model.subject())) {
        m_subject->setText(fromWire(m_model.subject()));
    }
    if (m_text->toPlainText() != fromWire(m_model.text())) {
        m_text->setPlainText(fromWire(m_model.text()));
    }
    m_receipt->setChecked(m_model.wantsReceipt());
    m_mode->setText(text(m_model.modeButtonText()));
    m_send->setEnabled(m_model.canSend());
    m_refreshing = false;
}

// ---------------------------------------------------------------- Ovix

OvixView::OvixView(relay::OvixConnectDialog& model, QWidget* parent)
    : SkinDialog(frame(QStringLiteral("Ovix"), Close, "veskar-ovix"), parent)
{
    using relay::OvixConnectDialog;
    auto* layout = new QFormLayout(body());
    layout->setContentsMargins(12, 10, 12, 10);
    m_server = new QLineEdit(fromWire(model.server()), body());
    m_server->setAccessibleName(QString::fromLatin1(OvixConnectDialog::serverLabel));
    m_server->setMaxLength(static_cast<int>(OvixConnectDialog::addressCharsMax));
    m_server->setMinimumWidth(260);
    m_proxy = new QLineEdit(fromWire(model.proxy()), body());
    m_proxy->setAccessibleName(QString::fromLatin1(OvixConnectDialog::proxyLabel));
    m_proxy->setMaxLength(static_cast<int>(OvixConnectDialog::addressCharsMax));
    layout->addRow(QString::fromLatin1(OvixConnectDialog::serverLabel), m_server);
    layout->addRow(QString::fromLatin1(OvixConnectDialog::proxyLabel), m_proxy);
    auto* row = new QHBoxLayout();
    QPushButton* connectButton = addButton(row, body(), OvixConnectDialog::connectCaption);
    QPushButton* book = addButton(row, body(), OvixConnectDialog::addressBookCaption);
    QPushButton* search = addButton(row, body(), OvixConnectDialog::searchProxyCaption);
    QPushButton* cancel = addButton(row, body(), OvixConnectDialog::cancelCaption);
    connectButton->setDefault(true);
    layout->addRow(row);
    connect(m_server, &QLineEdit::textEdited, this,
            [&model](const QString& value) { model.setServer(toWire(value)); });
    connect(m_proxy, &QLineEdit::textEdited, this,
            [&model](const QString& value) { model.setProxy(toWire(value)); });
    connect(connectButton, &QPushButton::clicked, this, [&model] { model.connect(); });
    connect(book, &QPushButton::clicked, this, [&model] { model.addressBook(); });
    connect(search, &QPushButton::clicked, this, [this, &model] {
        model.searchProxy();
        m_proxy->setText(fromWire(model.proxy()));
    });
    connect(cancel, &QPushButton::clicked, this, [&model] { model.cancel(); });
    connect(this, &SkinDialog::dismissed, this, [&model] { model.cancel(); });
}

} // namespace veskar::ui
