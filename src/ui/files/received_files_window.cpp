#include "ui/files/received_files_window.h"

#include "app/help_places.h"
#include "app/program.h"
#include "ui/boxes/dialog_parts.h"
#include "ui/desktop/icons.h"
#include "ui/desktop/placement.h"
#include "ui/desktop/wire_text.h"
#include "ui/files/file_icons.h"
#include "ui/widgets/help_place.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace veskar::ui {

namespace {

using Group = app::ReceivedFilesModel::Group;
using Row = app::ReceivedFilesModel::Row;

constexpr int groupRole = Qt::UserRole;
constexpr int indexRole = Qt::UserRole + 1;
constexpr QSize popupSize(260, 220);

// The file-save dialog, opened without a loop of its own: the chosen path comes in its signal.
void fileDialogTarget(QWidget* parent, const QString& start, std::function<void(const QString&)> chosen)
{
    auto* dialog = new QFileDialog(parent, QStringLiteral("Save as"), start);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("All files (*)"));
    dialog->selectFile(start);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, std::move(chosen));
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [chosen] { chosen({}); });
    dialog->open();
}

} // namespace

ReceivedFilesWindow::ReceivedFilesWindow(app::Program& program, Kind kind, QWidget* parent)
    : QWidget(parent, kind == Kind::Popup ? Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                          : Qt::Window),
      chooseTarget(fileDialogTarget), m_program(program), m_kind(kind)
{
    setHelpPlace(*this, app::help::receivedFiles);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ReceivedFilesModel"));
    setAccessibleName(QString::fromLatin1(plainTitle));
    setWindowTitle(QString::fromLatin1(plainTitle));
    setWindowIcon(icon("veskar-files-received"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    m_tree = new QTreeWidget(this);
    m_tree->setAccessibleName(QStringLiteral("Files"));
    m_tree->setHeaderHidden(true);
    m_tree->setIconSize(QSize(iconPx, iconPx));
    m_tree->setItemsExpandable(false);
    m_tree->setRootIsDecorated(false);
    m_tree->setExpandsOnDoubleClick(false);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_tree);
    resize(popupSize);

    connect(m_tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { act(item); });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QTreeWidgetItem* item = m_tree->itemAt(at);
        const QStringList entries = actionsOf(item);
        if (entries.isEmpty()) {
            return;
        }
        m_tree->setCurrentItem(item);
        const Row row = *rowOf(item);
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->setAccessibleName(QStringLiteral("File menu"));
        for (const QString& entry : entries) {
            connect(menu->addAction(entry), &QAction::triggered, this,
                    [this, row, entry] { actOn(row, entry); });
        }
        // The menu takes the activation: the pop-up stays open while it is shown.
        m_dialogOpen = true;
        connect(menu, &QMenu::aboutToHide, this, [this] { m_dialogOpen = false; });
        menu->popup(m_tree->viewport()->mapToGlobal(at));
    });
    fill();
}

ReceivedFilesWindow::~ReceivedFilesWindow() = default;

void ReceivedFilesWindow::fill()
{
    m_model = std::make_unique<app::ReceivedFilesModel>(app::ReceivedFilesModel::Uses{
        .settings = m_program.settings(),
        .networks = m_program.networks(),
        .files = m_program.files(),
        .messaging = m_program.messaging(),
    });
    m_tree->clear();
    // A group is made with its first row; both are open and stay open.
    for (const Group group : {Group::Received, Group::Incomplete}) {
        const auto& rows = m_model->rows(group);
        if (rows.empty()) {
            continue;
        }
        const bool received = group == Group::Received;
        auto* top = new QTreeWidgetItem(m_tree);
        top->setText(0, literal(received ? app::ReceivedFilesModel::receivedGroupText
                                         : app::ReceivedFilesModel::incompleteGroupText));
        top->setIcon(0, icon(received ? "veskar-files-received" : "veskar-files-partial"));
        top->setData(0, groupRole, -1);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            auto* item = new QTreeWidgetItem(top);
            const QString name = shownText(rows[i].name);
            item->setText(0, name);
            item->setIcon(0, fileIcon(name, false));
            item->setData(0, groupRole, static_cast<int>(group));
            item->setData(0, indexRole, static_cast<qulonglong>(i));
        }
        top->setExpanded(true);
    }
}

void ReceivedFilesWindow::showAt(const QPoint& pointer)
{
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(QPoint(0, 0), popupSize * 4);
    if (m_kind == Kind::Popup) {
        // The lower right corner at the pointer.
        QRect wanted(QPoint(0, 0), size());
        wanted.moveBottomRight(pointer);
        setGeometry(clampToScreen(wanted, area));
    } else {
        QRect wanted(QPoint(0, 0), size());
        wanted.moveCenter(area.center());
        setGeometry(wanted);
    }
    show();
    raise();
    activateWindow();
}

const Row* ReceivedFilesWindow::rowOf(const QTreeWidgetItem* item) const
{
    if (item == nullptr || m_model == nullptr) {
        return nullptr;
    }
    const int group = item->data(0, groupRole).toInt();
    if (group != static_cast<int>(Group::Received) && group != static_cast<int>(Group::Incomplete)) {
        return nullptr;
    }
    const auto& rows = m_model->rows(static_cast<Group>(group));
    const auto index = item->data(0, indexRole).toULongLong();
    return index < rows.size() ? &rows[index] : nullptr;
}

QStringList ReceivedFilesWindow::actionsOf(const QTreeWidgetItem* item) const
{
    const Row* row = rowOf(item);
    if (row == nullptr) {
        return {};
    }
    using M = app::ReceivedFilesModel;
    if (row->group == Group::Received) {
        return {literal(M::openText), literal(M::saveAsText), literal(M::deleteText)};
    }
    return {literal(M::resumeText), literal(M::deleteText)};
}

void ReceivedFilesWindow::act(const QTreeWidgetItem* item, const QString& entry)
{
    const Row* found = rowOf(item);
    if (found == nullptr) {
        return;
    }
    actOn(*found, entry.isEmpty() ? actionsOf(item).constFirst() : entry);
}

void ReceivedFilesWindow::actOn(const Row& row, const QString& chosen)
{
    // The row is a copy: what the action opens may close this window and its model.
    using M = app::ReceivedFilesModel;
    if (chosen == literal(M::openText)) {
        m_model->open(row);
    } else if (chosen == literal(M::saveAsText)) {
        saveAs(row); // closes the pop-up when the target is chosen
        return;
    } else if (chosen == literal(M::deleteText)) {
        m_model->remove(row);
    } else if (chosen == literal(M::resumeText)) {
        m_model->resume(row);
    } else {
        return;
    }
    // The pop-up has done its job; a plain window reads the folder again when it comes back.
    if (m_kind == Kind::Popup) {
        close();
    }
}

void ReceivedFilesWindow::saveAs(const Row& row)
{
    if (!chooseTarget) {
        return;
    }
    m_dialogOpen = true;
    const QPointer<ReceivedFilesWindow> self(this);
    chooseTarget(this, QString::fromStdString(m_model->suggestedTarget(row)),
                 [self, row](const QString& target) {
                     if (self == nullptr) {
                         return;
                     }
                     self->m_dialogOpen = false;
                     if (!target.isEmpty()) {
                         // A failed copy leaves the file where it was and says nothing.
                         self->m_model->saveAs(row, target.toStdString());
                     }
                     if (self->m_kind == Kind::Plain) {
                         self->fill();
                     } else {
                         self->close(); // the pop-up has done its job
                     }
                 });
}

void ReceivedFilesWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) {
        return;
    }
    if (isActiveWindow()) {
        if (m_kind == Kind::Plain) {
            fill();
        }
    } else if (m_kind == Kind::Popup && !m_dialogOpen && isVisible()) {
        close();
    }
}

void ReceivedFilesWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace veskar::ui
