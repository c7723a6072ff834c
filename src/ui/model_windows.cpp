/*
 * Builds three dialogs on models owned elsewhere: a room's access mode and password, the progress
 * of a transfer, and the listing of a remote folder. Each constructor lays out its widgets and
 * connects them to calls on the model; the progress and folder windows then call refresh(), which
 * repaints everything from the model. Control runs from click to model and comes back as a
 * refresh, so a handler rarely touches a widget itself. The handlers keep references to the model,
 * which therefore has to outlive its window. In the folder window a row's position is its index in
 * the model's rows(), so the list must stay unsorted.
 */
#include "ui/model_windows.h"

#include "app/notify_state.h"
#include "files/progress_model.h"
#include "files/remote_folder_model.h"
#include "permissions/privacy_mode.h"
#include "permissions/room_rights_model.h"
#include "ui/dialog_parts.h"
#include "ui/file_icons.h"
#include "ui/wire_text.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace veskar::ui {

RoomRightsDialog::RoomRightsDialog(permissions::RoomRightsModel& model, QWidget* parent)
    : SkinDialog(dialogFrame(QStringLiteral("Room rights"), Close, "veskar-rooms"), parent)
{
    showModel(model);
    using permissions::PrivacyMode;
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(plainLabel(body(), fromWire(model.prompt())));
    auto* group = new QButtonGroup(this);
    for (PrivacyMode mode : {PrivacyMode::AllowAll, PrivacyMode::AllowWithPassword, PrivacyMode::QueryMe,
                             PrivacyMode::DoNotAllow}) {
        auto* radio = new QRadioButton(literal(permissions::RoomRightsModel::radioCaption(mode)), body());
        // The caption's ampersand marks the shortcut letter, so it is stripped from the name given
        // to screen readers.
        radio->setAccessibleName(
            literal(permissions::RoomRightsModel::radioCaption(mode)).remove(QLatin1Char('&')));
        // The starting mode is checked before toggled is connected. The other way round, the
        // handler would run during construction, while m_password is still null.
        radio->setChecked(model.mode() == mode);
        group->addButton(radio, permissions::code(mode));
        layout->addWidget(radio);
        // Changing the choice makes two buttons emit toggled, one going off and one going on. Only
        // the one going on reports its mode, so the model gets one chooseMode() call per change.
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
    // The handlers above only see later changes, so the field's first state is set here from the
    // model's mode.
    m_password->setEnabled(model.mode() == PrivacyMode::AllowWithPassword);
    layout->addWidget(m_password);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    QPushButton* ok = addButton(row, body(), permissions::RoomRightsModel::okText);
    QPushButton* cancel = addButton(row, body(), permissions::RoomRightsModel::cancelText);
    layout->addLayout(row);
    // The mode reaches the model at each click, but the password only here. It has to be set
    // before ok() so that the model holds the typed text when it acts on the answer.
    connect(ok, &QPushButton::clicked, this, [this, &model] {
        model.setPassword(toWire(m_password->text()));
        model.ok();
    });
    connect(cancel, &QPushButton::clicked, this, [&model] { model.cancel(); });
    // Closing the window by its frame counts as Cancel, so the model gets an answer either way.
    connect(this, &SkinDialog::dismissed, this, [&model] { model.cancel(); });
}

// ---------------------------------------------------------------- transfers

ProgressWindow::ProgressWindow(files::ProgressModel& model)
    : SkinDialog(dialogFrame(fromWire(model.caption()), Hide, "veskar-files-received", true), nullptr),
      m_model(model)
{
    showModel(model);
    auto* layout = new QFormLayout(body());
    layout->setContentsMargins(12, 10, 12, 10);
    m_file = plainLabel(body());
    m_peer = plainLabel(body());
    m_progress = plainLabel(body());
    m_rate = plainLabel(body());
    m_timeLeft = plainLabel(body());
    m_bar = new QProgressBar(body());
    // QProgressBar ignores a value outside its range, so a percent() above percentMax would leave
    // the bar where it was.
    m_bar->setRange(0, static_cast<int>(files::ProgressModel::percentMax));
    m_bar->setAccessibleName(QStringLiteral("Progress"));
    layout->addRow(QStringLiteral("File:"), m_file);
    layout->addRow(literal(model.peerLabel()), m_peer);
    layout->addRow(QStringLiteral("Progress:"), m_progress);
    layout->addRow(QStringLiteral("Rate:"), m_rate);
    layout->addRow(QStringLiteral("Time left:"), m_timeLeft);
    layout->addRow(m_bar);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    QPushButton* stop = addButton(row, body(), files::ProgressModel::stopButtonText);
    layout->addRow(row);
    m_file->setMinimumWidth(260);
    connect(stop, &QPushButton::clicked, this, [this] { m_model.stop(); });
    // Dismissing the window only minimizes it and tells the model nothing; the Stop button is the
    // one control here that calls stop().
    connect(this, &SkinDialog::dismissed, this, [this] { showMinimized(); });
    refresh();
}

// Copies the model's current state into the labels and the bar. File and peer go through fromWire,
// while the other texts are read as UTF-8 by fromStdString.
void ProgressWindow::refresh()
{
    m_file->setText(fromWire(m_model.fileText()));
    m_peer->setText(fromWire(m_model.peerText()));
    m_progress->setText(QString::fromStdString(m_model.progressText()));
    m_rate->setText(QString::fromStdString(m_model.rateText()));
    m_timeLeft->setText(QString::fromStdString(m_model.timeLeftText()));
    m_bar->setValue(static_cast<int>(m_model.percent()));
}

namespace {

// What a row is, with the attribute bits a user cares about: read-only, hidden, system.
QString attributesText(const files::ListingEntry& entry)
{
    QString text = entry.isFolder() ? QStringLiteral("Folder") : QStringLiteral("File");
    constexpr std::pair<std::uint32_t, const char*> flags[] = {
        {0x01, ", read-only"}, {0x02, ", hidden"}, {0x04, ", system"}};
    // Each set bit adds its word in table order and other bits are ignored: a file with attributes
    // 0x03 gives "File, read-only, hidden", a folder with 0x04 gives "Folder, system".
    for (const auto& [bit, word] : flags) {
        if ((entry.attributes & bit) != 0) {
            text += QLatin1String(word);
        }
    }
    return text;
}

} // namespace

RemoteFolderWindow::RemoteFolderWindow(files::RemoteFolderModel& model)
    : SkinDialog(dialogFrame(fromWire(model.caption()), Hide | Close, "veskar-files-received", true),
                 nullptr),
      m_model(model)
{
    showModel(model);
    using Model = files::RemoteFolderModel;
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(10, 8, 10, 8);
    auto* top = new QHBoxLayout();
    m_up = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogToParent), QString(), body());
    m_up->setAccessibleName(QStringLiteral("Up"));
    m_up->setToolTip(QStringLiteral("Up one folder"));
    top->addWidget(m_up);
    m_header = plainLabel(body());
    m_header->setAccessibleName(QStringLiteral("Folder"));
    top->addWidget(m_header, 1);
    layout->addLayout(top);
    m_rows = new QTreeWidget(body());
    m_rows->setAccessibleName(QStringLiteral("Files"));
    m_rows->setRootIsDecorated(false);
    m_rows->setColumnCount(3);
    m_rows->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type")});
    m_rows->setMinimumSize(440, 260);
    m_rows->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_rows->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_rows->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    m_rows->header()->setStretchLastSection(false);
    m_rows->setContextMenuPolicy(Qt::CustomContextMenu);
    // Key presses in the list go to the tree widget, not to this window, so a filter is needed for
    // eventFilter() to see Backspace.
    m_rows->installEventFilter(this);
    layout->addWidget(m_rows);
    m_status = plainLabel(body());
    m_status->setAccessibleName(QStringLiteral("Status"));
    layout->addWidget(m_status);
    auto* row = new QHBoxLayout();
    QPushButton* get = addButton(row, body(), "&Get file");
    QPushButton* run = addButton(row, body(), "&Execute remotely");
    row->addStretch(1);
    QPushButton* ok = addButton(row, body(), "&Ok");
    layout->addLayout(row);
    // refresh() empties and refills the list, which also changes the current item. Without the
    // flag those changes would be sent to the model as if the user had made them and would
    // overwrite its selection.
    connect(m_rows, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_refreshing) {
            m_model.select(currentRow());
        }
    });
    connect(m_rows, &QTreeWidget::itemActivated, this, [this] {
        if (auto row = currentRow()) {
            m_model.activate(*row);
        }
    });
    // Ok does the same as activating a row and passes on folders and files alike, whereas the get
    // and execute buttons skip folders.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (auto row = currentRow()) {
            m_model.activate(*row);
        }
    });
    connect(m_up, &QPushButton::clicked, this, [this] { m_model.goUp(); });
    connect(get, &QPushButton::clicked, this, [this] {
        if (auto row = currentRow(); row && !m_model.rows()[*row].isFolder()) {
            m_model.getFile(*row);
        }
    });
    connect(run, &QPushButton::clicked, this, [this] {
        if (auto row = currentRow(); row && !m_model.rows()[*row].isFolder()) {
            m_model.executeFile(*row);
        }
    });
    // The position is in viewport coordinates, which is why itemAt() takes it as it is and the
    // menu maps it through the viewport. The clicked row is made current first, so that
    // currentRow() gives its index.
    connect(m_rows, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = m_rows->itemAt(at);
        if (item == nullptr) {
            return;
        }
        m_rows->setCurrentItem(item);
        const auto row = currentRow();
        if (!row) {
            return;
        }
        QMenu menu(this);
        menu.setAccessibleName(QStringLiteral("File menu"));
        const std::size_t index = *row;
        if (m_model.rows()[index].isFolder()) {
            connect(menu.addAction(literal(Model::browseText)), &QAction::triggered, this,
                    [this, index] { m_model.browse(index); });
        } else {
            connect(menu.addAction(literal(Model::getFileText)), &QAction::triggered, this,
                    [this, index] { m_model.getFile(index); });
            connect(menu.addAction(literal(Model::executeText)), &QAction::triggered, this,
                    [this, index] { m_model.executeFile(index); });
        }
        menu.exec(m_rows->viewport()->mapToGlobal(at));
    });
    connect(this, &SkinDialog::dismissed, this, [this] { m_model.close(); });
    refresh();
}

// With no current item indexOfTopLevelItem() returns -1, which gives nullopt. The upper check
// covers a model that changed before the list was redrawn: with five rows on screen and three left
// in the model, index 4 gives nullopt instead of reading past the end.
std::optional<std::size_t> RemoteFolderWindow::currentRow() const
{
    const int index = m_rows->indexOfTopLevelItem(m_rows->currentItem());
    if (index < 0 || static_cast<std::size_t>(index) >= m_model.rows().size()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(index);
}

bool RemoteFolderWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Backspace in the list goes up, as the "up" button does.
    if (watched == m_rows && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
        if (m_model.upEnabled()) {
            m_model.goUp();
        }
        // Backspace is consumed even where there is no folder above, so the tree never handles it
        // itself.
        return true;
    }
    return SkinDialog::eventFilter(watched, event);
}

// Rebuilds the whole list in the model's order, then puts the current item back from the model's
// selected(), since clear() loses it. m_refreshing has to cover both clear() and setCurrentItem(),
// as each can emit currentItemChanged.
void RemoteFolderWindow::refresh()
{
    m_refreshing = true;
    m_header->setText(fromWire(m_model.header()));
    m_status->setText(fromWire(m_model.statusText()));
    m_up->setEnabled(m_model.upEnabled());
    m_rows->clear();
    for (const files::ListingEntry& entry : m_model.rows()) {
        auto* item = new QTreeWidgetItem(m_rows);
        const QString name = fromWire(entry.name);
        item->setText(0, name);
        item->setIcon(0, fileIcon(name, entry.isFolder()));
        // formatSize() is given a signed 32-bit value, so larger sizes are capped: 3000000000
        // bytes is shown as 2147483647, where a plain cast would turn negative. Folders get an
        // empty size.
        item->setText(1, entry.isFolder() ? QString()
                                          : QString::fromStdString(app::formatSize(static_cast<std::int32_t>(
                                                std::min<std::uint32_t>(entry.sizeBytes, INT32_MAX)))));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, attributesText(entry));
    }
    // The selected index may lie beyond a listing that has become shorter; then no row is made
    // current.
    if (auto selected = m_model.selected(); selected && *selected < m_model.rows().size()) {
        m_rows->setCurrentItem(m_rows->topLevelItem(static_cast<int>(*selected)));
    }
    m_refreshing = false;
}

} // namespace veskar::ui
