#pragma once

#include "ui/widgets/program_dialog.h"

class QLabel;
class QProgressBar;

namespace veskar::files {
class ProgressModel;
}

namespace veskar::ui {

// A transfer's progress: file, peer, progress, rate, time left and "&Stop".
class ProgressWindow final : public ProgramDialog {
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

} // namespace veskar::ui
