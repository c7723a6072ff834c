#pragma once

#include "app/address_book_model.h"
#include "ui/widgets/program_dialog.h"

#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace veskar::ui {

// The address-book dialog, in users or server-list mode: the sorted entries, the selected one's
// four edits, "&Ok", "&Cancel", "&Add new..." and "&Delete". It owns its model; the model's close
// (after saving) closes the window.
class AddressBookWindow final : public ProgramDialog {
    Q_OBJECT
public:
    AddressBookWindow(app::BookStore& store, app::AddressBookModel::Opener opener, QWidget* parent);
    ~AddressBookWindow() override;

    app::AddressBookModel& model() { return *m_model; }
    void refresh();

private:
    std::unique_ptr<app::AddressBookModel> m_model;
    QTreeWidget* m_tree = nullptr;
    std::array<QLabel*, 4> m_labels{};
    std::array<QLineEdit*, 4> m_edits{};
    QPushButton* m_ok = nullptr;
    QPushButton* m_delete = nullptr;
    bool m_refreshing = false;
};

} // namespace veskar::ui
