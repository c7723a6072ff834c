/*
 * Shows an address book held by a model and passes the user's edits back to it. Typing, selecting
 * and button clicks call the model; its changed hook calls refresh(), which copies the model's
 * rows, fields and enabled state into the widgets. A flag set during that copy stops the tree's
 * selection signal from being taken for a user's choice. Cancel and dismissing the dialog both go
 * through the model's close, and its closed hook then closes the window.
 */
#include "ui/messages/address_book_window.h"

#include "app/help_places.h"
#include "ui/boxes/dialog_parts.h"
#include "ui/desktop/icons.h"
#include "ui/desktop/wire_text.h"
#include "ui/widgets/help_place.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace veskar::ui {

// The store's kind picks the icon and the help place before the model exists, so both are read
// from the store directly. The opener is moved into the model and can't be used here afterwards.
AddressBookWindow::AddressBookWindow(app::BookStore& store, app::AddressBookModel::Opener opener,
                                     QWidget* parent)
    : ProgramDialog(dialogFrame(QStringLiteral("Veskar address book"), Close,
                                store.kind() == app::BookKind::Users ? "veskar-users" : "veskar-ovix"),
                    parent)
{
    setHelpPlace(*this,
                 store.kind() == app::BookKind::Users ? app::help::addressBooks : app::help::ovixServers);
    // The changed hook leads to refresh(), which uses the tree, edits and buttons built below. It
    // must not run before they exist, which is why the constructor ends with its own call to
    // refresh().
    m_model = std::make_unique<app::AddressBookModel>(store, app::AddressBookModel::Hooks{
                                                                 .opener = std::move(opener),
                                                                 .changed = [this] { refresh(); },
                                                                 .closed = [this] { closeLater(); },
                                                             });
    const app::BookKind kind = m_model->kind();
    auto* layout = new QHBoxLayout(body());
    layout->setContentsMargins(12, 10, 12, 10);

    auto* left = new QVBoxLayout();
    QLabel* heading = plainLabel(body(), QString::fromLatin1(m_model->title()));
    left->addWidget(heading);
    m_tree = new QTreeWidget(body());
    m_tree->setAccessibleName(QString::fromLatin1(m_model->title()));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setMinimumSize(180, 220);
    left->addWidget(m_tree);
    layout->addLayout(left);

    auto* right = new QVBoxLayout();
    auto* fields = new QGridLayout();
    // Label and edit are stacked, two grid rows to a field: field 0 takes rows 0 and 1, field 3
    // takes rows 6 and 7. The index i is also the model's field number, so the order here must
    // match the model's.
    for (std::size_t i = 0; i < 4; ++i) {
        const QString name = QString::fromLatin1(app::AddressBookModel::label(kind, i));
        m_labels[i] = plainLabel(body(), name);
        m_edits[i] = new QLineEdit(body());
        m_edits[i]->setAccessibleName(name);
        m_edits[i]->setMaxLength(static_cast<int>(m_model->charsMax(i)));
        m_edits[i]->setMinimumWidth(240);
        fields->addWidget(m_labels[i], static_cast<int>(2 * i), 0);
        fields->addWidget(m_edits[i], static_cast<int>(2 * i + 1), 0);
        // textEdited is emitted for typing but not for setText(), so refresh() can fill the edits
        // without sending the values back; no check of m_refreshing is needed here.
        connect(m_edits[i], &QLineEdit::textEdited, this,
                [this, i](const QString& value) { m_model->setField(i, typedText(value)); });
    }
    right->addLayout(fields);
    right->addStretch(1);
    auto* buttons = new QHBoxLayout();
    m_ok = addButton(buttons, body(), app::AddressBookModel::okText);
    QPushButton* cancel = addButton(buttons, body(), app::AddressBookModel::cancelText);
    QPushButton* addNew = addButton(buttons, body(), app::AddressBookModel::addNewText);
    m_delete = addButton(buttons, body(), app::AddressBookModel::deleteText);
    right->addLayout(buttons);
    layout->addLayout(right);

    // currentItemChanged also fires when refresh() removes rows or sets the current item, hence
    // the check. With no current item the index is -1, which the model receives as no selection.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_refreshing) {
            const int row = m_tree->indexOfTopLevelItem(m_tree->currentItem());
            m_model->select(row < 0 ? std::nullopt
                                    : std::optional<std::size_t>(static_cast<std::size_t>(row)));
        }
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const int row = m_tree->indexOfTopLevelItem(item);
        if (row >= 0) {
            m_model->activate(static_cast<std::size_t>(row));
        }
    });
    connect(m_ok, &QPushButton::clicked, this, [this] { m_model->ok(); });
    connect(cancel, &QPushButton::clicked, this, [this] { m_model->close(); });
    // The model goes first, because setFocus() has no effect on an edit that is still disabled.
    // The first field's text is then selected, so typing replaces it.
    connect(addNew, &QPushButton::clicked, this, [this] {
        m_model->addNew();
        m_edits[0]->setFocus();
        m_edits[0]->selectAll();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] { m_model->deleteSelected(); });
    connect(this, &ProgramDialog::dismissed, this, [this] { m_model->close(); });
    refresh();
}

AddressBookWindow::~AddressBookWindow() = default;

// Brings the widgets in line with the model. It may be called at any time once they are built, and
// after the model has closed it does nothing.
void AddressBookWindow::refresh()
{
    if (m_model->isClosed()) {
        return;
    }
    m_refreshing = true;
    const QIcon image =
        icon(m_model->kind() == app::BookKind::Users ? "veskar-tree-user" : "veskar-tree-network");
    // Surplus rows go from the end: with 5 items and 3 entries, items 4 and 3 are removed and 0 to
    // 2 are reused. takeTopLevelItem() hands over ownership, so the item must be deleted here.
    while (m_tree->topLevelItemCount() > static_cast<int>(m_model->rowCount())) {
        delete m_tree->takeTopLevelItem(m_tree->topLevelItemCount() - 1);
    }
    for (std::size_t row = 0; row < m_model->rowCount(); ++row) {
        QTreeWidgetItem* item = m_tree->topLevelItem(static_cast<int>(row));
        // The tree has fewer items than the model has rows. Constructing an item with the tree as
        // parent appends it, so it lands at exactly this row.
        if (item == nullptr) {
            item = new QTreeWidgetItem(m_tree);
            item->setIcon(0, image);
        }
        item->setText(0, shownText(m_model->rowText(row)));
    }
    const std::optional<std::size_t> selected = m_model->selected();
    // Rows and tree items share their indexes. A null item clears the selection when the model has
    // none.
    m_tree->setCurrentItem(selected ? m_tree->topLevelItem(static_cast<int>(*selected)) : nullptr);
    const bool enabled = m_model->editsEnabled();
    for (std::size_t i = 0; i < 4; ++i) {
        const QString value = shownText(m_model->field(i));
        // setText() moves the cursor to the end even for equal text. Skipping it lets someone type
        // in the middle of a field while refreshes happen.
        if (m_edits[i]->text() != value) {
            m_edits[i]->setText(value);
        }
        m_edits[i]->setEnabled(enabled);
        m_labels[i]->setEnabled(enabled);
    }
    m_ok->setEnabled(enabled);
    m_delete->setEnabled(enabled);
    m_refreshing = false;
}

} // namespace veskar::ui
