#pragma once

#include "ui/widgets/skin_dialog.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace veskar::files {
class ProgressModel;
class RemoteFolderModel;
} // namespace veskar::files
namespace veskar::permissions {
class RoomRightsModel;
} // namespace veskar::permissions

// The dialogs drawn on the program's models. Each forwards the user's clicks and edits to its
// model and redraws on refresh(); the model's "closed" closes it (QtFrontend does that), and
// closing the window is forwarded to the model, never acted on alone.
namespace veskar::ui {

// The access or conference picker of a room: a mode and its password.
class RoomRightsDialog final : public SkinDialog {
    Q_OBJECT
public:
    RoomRightsDialog(permissions::RoomRightsModel& model, QWidget* parent);

private:
    QLineEdit* m_password = nullptr;
};

// A transfer's progress: file, peer, progress, rate, time left and "&Stop".
class ProgressWindow final : public SkinDialog {
    Q_OBJECT
public:
    explicit ProgressWindow(files::ProgressModel& model);
    void refresh() override;

private:
    files::ProgressModel& m_model;
    QLabel* m_file = nullptr;
    QLabel* m_peer = nullptr;
    QLabel* m_progress = nullptr;
    QLabel* m_rate = nullptr;
    QLabel* m_timeLeft = nullptr;
    QProgressBar* m_bar = nullptr;
};

// Another user's shared folder: its entries with sizes, up, get and run.
class RemoteFolderWindow final : public SkinDialog {
    Q_OBJECT
public:
    explicit RemoteFolderWindow(files::RemoteFolderModel& model);
    void refresh() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<std::size_t> currentRow() const;

    files::RemoteFolderModel& m_model;
    QLabel* m_header = nullptr;
    QTreeWidget* m_rows = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_up = nullptr;
    bool m_refreshing = false;
};

} // namespace veskar::ui
