#pragma once

#include "ui/widgets/program_dialog.h"

class QLabel;

namespace veskar::ui {

// The program's OK box: one centred text and "&OK", a window of its own captioned "Veskar alert".
// It owns nothing of the program, so it closes itself.
class MessageBoxWindow final : public ProgramDialog {
    Q_OBJECT
public:
    explicit MessageBoxWindow(const QString& text, QWidget* parent = nullptr);
    QString text() const;

private:
    QLabel* m_text = nullptr;
};

} // namespace veskar::ui
