#pragma once

#include "ui/widgets/program_dialog.h"

#include <functional>

class QLabel;

namespace veskar::ui {

// The yes/no box: one centred text, "&Yes" and "&No". The answer goes to its owner (which
// forwards it to the model); closing the window answers Closed. The window closes when its owner
// says so, or when the model it shows closes.
class QuestionBoxWindow final : public ProgramDialog {
    Q_OBJECT
public:
    enum class Answer { Yes, No, Closed };
    QuestionBoxWindow(const QString& text, std::function<void(Answer)> answered, QWidget* parent = nullptr);
    QString text() const;
    void setAnswered(std::function<void(Answer)> answered) { m_answered = std::move(answered); }
    // Forwards one answer; later clicks (before the owner closes the window) are ignored.
    void answer(Answer answer);
    void modelClosed() override
    {
        m_answered = nullptr;
        ProgramDialog::modelClosed();
    }

private:
    QLabel* m_text = nullptr;
    std::function<void(Answer)> m_answered;
};

} // namespace veskar::ui
