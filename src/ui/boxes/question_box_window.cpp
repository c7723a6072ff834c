/*
 * Asks a yes/no question and passes a single answer to the callback its owner supplied. Both
 * buttons and the window's dismissal meet in answer(), which uses the callback up, so a dismissal
 * that follows a click reports nothing more.
 */
#include "ui/boxes/question_box_window.h"

#include "ui/boxes/dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veskar::ui {

QuestionBoxWindow::QuestionBoxWindow(const QString& text, std::function<void(Answer)> answered,
                                     QWidget* parent)
    : ProgramDialog(alertFrame(), parent), m_answered(std::move(answered))
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 12, 16, 12);
    m_text = centredText(body(), text);
    layout->addWidget(m_text);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    QPushButton* yes = addButton(row, body(), "&Yes");
    QPushButton* no = addButton(row, body(), "&No");
    yes->setDefault(true);
    row->addStretch(1);
    layout->addLayout(row);
    connect(yes, &QPushButton::clicked, this, [this] { answer(Answer::Yes); });
    connect(no, &QPushButton::clicked, this, [this] { answer(Answer::No); });
    connect(this, &ProgramDialog::dismissed, this, [this] { answer(Answer::Closed); });
}

QString QuestionBoxWindow::text() const
{
    return m_text->text();
}

void QuestionBoxWindow::answer(Answer given)
{
    // The callback is moved to a local and the member cleared before the call, so a nested
    // answer() finds it empty, and no member is touched afterwards even if the callback destroys
    // the box.
    if (!m_answered) {
        return;
    }
    auto answered = std::move(m_answered);
    m_answered = nullptr;
    answered(given);
}

} // namespace veskar::ui
