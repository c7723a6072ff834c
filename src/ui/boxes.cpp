/*
 * Builds the program's two alert windows from the same frame, text label and button helpers. The
 * message box closes itself whichever way it is left. The question box turns its buttons and its
 * dismissal into an Answer, reports the first one through the callback and does not close itself
 * in doing so.
 */
#include "ui/boxes.h"

#include "ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veskar::ui {

namespace {

// With word wrap on, these bounds keep a short text from making a narrow box and let a long one
// grow in height.
constexpr int textWidthMinPx = 260;
constexpr int textWidthMaxPx = 460;

QLabel* centredText(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText); // texts from peers are never markup
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMinimumWidth(textWidthMinPx);
    label->setMaximumWidth(textWidthMaxPx);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setAccessibleName(QStringLiteral("Text"));
    return label;
}

QPushButton* button(const QString& text, QWidget* parent)
{
    auto* result = new QPushButton(text, parent);
    // The '&' marks the shortcut letter in the caption and would be noise in a spoken name: "&Yes"
    // becomes "Yes". The removal works on a copy, so the caption keeps it.
    result->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    return result;
}

SkinDialog::Frame boxFrame()
{
    return SkinDialog::Frame{.title = QString::fromLatin1(alertCaption),
                             .captions = SkinDialog::Close,
                             .taskbarEntry = true,
                             .taskbarCaption = QString::fromLatin1(alertCaption),
                             .image = icon("veskar")};
}

} // namespace

MessageBoxWindow::MessageBoxWindow(const QString& text, QWidget* parent) : SkinDialog(boxFrame(), parent)
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 12, 16, 12);
    m_text = centredText(text, body());
    layout->addWidget(m_text);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    QPushButton* ok = button(QStringLiteral("&OK"), body());
    // The default button is the one Enter presses.
    ok->setDefault(true);
    row->addWidget(ok);
    row->addStretch(1);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &SkinDialog::closeLater);
    // Dismissal and the button share one path, so the window closes the same way for both.
    connect(this, &SkinDialog::dismissed, this, &SkinDialog::closeLater);
}

QString MessageBoxWindow::text() const
{
    return m_text->text();
}

QuestionBoxWindow::QuestionBoxWindow(const QString& text, std::function<void(Answer)> answered,
                                     QWidget* parent)
    : SkinDialog(boxFrame(), parent), m_answered(std::move(answered))
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 12, 16, 12);
    m_text = centredText(text, body());
    layout->addWidget(m_text);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    QPushButton* yes = button(QStringLiteral("&Yes"), body());
    QPushButton* no = button(QStringLiteral("&No"), body());
    // Enter answers Yes unless the focus is on another button.
    yes->setDefault(true);
    row->addWidget(yes);
    row->addWidget(no);
    row->addStretch(1);
    layout->addLayout(row);
    connect(yes, &QPushButton::clicked, this, [this] { answer(Answer::Yes); });
    connect(no, &QPushButton::clicked, this, [this] { answer(Answer::No); });
    connect(this, &SkinDialog::dismissed, this, [this] { answer(Answer::Closed); });
}

QString QuestionBoxWindow::text() const
{
    return m_text->text();
}

// The first answer counts. Later ones, and a box made with an empty callback, end at the check.
void QuestionBoxWindow::answer(Answer given)
{
    if (!m_answered) {
        return;
    }
    // The callback is moved out before it runs. If it closes the box and that causes another
    // dismissal, the second call finds nothing to report; and if it deletes the box, the callable
    // lives on in the local variable.
    auto answered = std::move(m_answered);
    // A moved-from std::function may still hold something, so it is emptied explicitly for the
    // check above.
    m_answered = nullptr;
    answered(given);
}

} // namespace veskar::ui
