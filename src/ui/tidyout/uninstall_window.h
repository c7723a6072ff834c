#pragma once

#include "uninstaller/uninstall_dialog.h"

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;

namespace veskar::tidyout {

// Draws the uninstall dialog from its model: the picture, the title line, the four steps with
// their result icons, and the two buttons.
class UninstallWindow final : public QDialog {
public:
    explicit UninstallWindow(UninstallDialog& model, QWidget* parent = nullptr);

    // Escape and the close button cancel, but not once the steps have begun.
    void reject() override;

private:
    void startUninstall();
    void refresh();

    UninstallDialog& m_model;
    std::array<QLabel*, stepCount> m_labels{};
    std::array<QLabel*, stepCount> m_results{};
    QPushButton* m_uninstall = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace veskar::tidyout
