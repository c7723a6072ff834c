#include "ui/files/remote_folder_window.h"

#include "app/help_places.h"
#include "app/notify_state.h"
#include "files/remote_folder_model.h"
#include "ui/boxes/dialog_parts.h"
#include "ui/desktop/wire_text.h"
#include "ui/files/file_icons.h"
#include "ui/widgets/help_place.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace veskar::ui {

namespace {

// What a row is, with the attribute bits a user cares about: read-only, hidden, system.
QString attributesText(const files::ListingEntry& entry)
{
    QString text = entry.isFolder() ? QStringLiteral("Folder") : QStringLiteral("File");
    constexpr std::pair<std::uint32_t, const char*> flags[] = {
        {0x01, ", read-only"}, {0x02, ", hidden"}, {0x04, ", system"}};
    for (const auto& [bit, word] : flags) {
        if ((entry.attributes & bit) != 0) {
            text += QLatin1String(word);
        }
    }
    return text;
}

} // namespace

RemoteFolderWindow::RemoteFolderWindow(files::RemoteFolderModel& model)
    : ProgramDialog(dialogFrame(shownText(model.caption()), Hide | Close, "veskar-files-received", true),
                    nullptr),
      m_model(model)
{
    setHelpPlace(*this, app::help::remoteFolders);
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
    m_rows->installEventFilter(this);
    layout->addWidget(m_rows);
    m_status = plainLabel(body());
    m_status->setAccessibleName(QStringLiteral("Status"));
    layout->addWidget(m_status);
    auto* row = new QHBoxLayout();
    QPushButton* get = addButton(row, body(), "&Get file");
    QPushButton* run = addButton(row, body(), "&Execute remotely");
    row->addStretch(1);
    m_ok = addButton(row, body(), Model::openFolderText);
    QPushButton* close = addButton(row, body(), "&Close");
    layout->addLayout(row);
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
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (auto row = currentRow()) {
            m_model.activate(*row);
        }
    });
    connect(close, &QPushButton::clicked, this, [this] { m_model.close(); });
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
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setAccessibleName(QStringLiteral("File menu"));
        const std::size_t index = *row;
        // An entry acts only on the row it was opened for: a new listing may have come meanwhile.
        auto onRow = [this, index, name = m_model.rows()[index].name](void (Model::*act)(std::size_t)) {
            return [this, index, name, act] {
                if (index < m_model.rows().size() && m_model.rows()[index].name == name) {
                    (m_model.*act)(index);
                }
            };
        };
        if (m_model.rows()[index].isFolder()) {
            connect(menu->addAction(literal(Model::browseText)), &QAction::triggered, this,
                    onRow(&Model::browse));
        } else {
            connect(menu->addAction(literal(Model::getFileText)), &QAction::triggered, this,
                    onRow(&Model::getFile));
            connect(menu->addAction(literal(Model::executeText)), &QAction::triggered, this,
                    onRow(&Model::executeFile));
        }
        menu->popup(m_rows->viewport()->mapToGlobal(at));
    });
    connect(this, &ProgramDialog::dismissed, this, [this] { m_model.close(); });
    refresh();
}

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
        return true;
    }
    return ProgramDialog::eventFilter(watched, event);
}

void RemoteFolderWindow::refresh()
{
    m_refreshing = true;
    m_header->setText(shownText(m_model.header()));
    m_status->setText(shownText(m_model.statusText()));
    m_up->setEnabled(m_model.upEnabled());
    const std::optional<std::string_view> okText = m_model.activateText();
    m_ok->setText(literal(okText.value_or(files::RemoteFolderModel::openFolderText)));
    m_ok->setAccessibleName(
        literal(okText.value_or(files::RemoteFolderModel::openFolderText)).remove(QLatin1Char('&')));
    m_ok->setEnabled(okText.has_value());
    m_rows->clear();
    for (const files::ListingEntry& entry : m_model.rows()) {
        auto* item = new QTreeWidgetItem(m_rows);
        const QString name = shownLine(m_model.shownName(entry));
        item->setText(0, name);
        item->setIcon(0, fileIcon(name, entry.isFolder()));
        item->setText(1, entry.isFolder() ? QString()
                                          : QString::fromStdString(app::formatSize(static_cast<std::int32_t>(
                                                std::min<std::uint32_t>(entry.sizeBytes, INT32_MAX)))));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, attributesText(entry));
    }
    if (auto selected = m_model.selected(); selected && *selected < m_model.rows().size()) {
        m_rows->setCurrentItem(m_rows->topLevelItem(static_cast<int>(*selected)));
    }
    m_refreshing = false;
}

} // namespace veskar::ui
