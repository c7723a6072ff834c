/*
 * A dialog over a folder model that it takes by reference and does not own, so the model must
 * outlive the window's use of it. The widget pointers start out null.
 */
#pragma once

#include "ui/widgets/program_dialog.h"

#include <cstddef>
#include <optional>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace veskar::files {
class RemoteFolderModel;
}

namespace veskar::ui {

// Another user's shared folder: its entries with sizes, up, get and run.
class RemoteFolderWindow final : public ProgramDialog {
    Q_OBJECT
public:
    explicit RemoteFolderWindow(files::RemoteFolderModel& model);
    void refresh() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // No row is distinct from row 0, so test the optional itself before using the number.
    std::optional<std::size_t> currentRow() const;

    files::RemoteFolderModel& m_model;
    QLabel* m_header = nullptr;
    QTreeWidget* m_rows = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_ok = nullptr;
    bool m_refreshing = false;
};

} // namespace veskar::ui
