/*
 * Asks for one line of text and reports the answer through one of two callbacks. Each way of
 * ending clears both callbacks before one is called, so at most one runs, and only once. "&Ok"
 * leads to ok(), while "&Cancel" and a dismissed window lead to cancel(); a closing model calls
 * neither callback.
 */
#include "ui/widgets/prompt_dialog.h"

#include "ui/desktop/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace veskar::ui {

PromptDialog::PromptDialog(const QString& prompt, Mode mode, std::function<void(const QString&)> accepted,
                           QWidget* parent)
    : ProgramDialog(Frame{.title = QStringLiteral("Veskar"), .captions = Close, .image = icon("veskar")},
                    parent),
      m_mode(mode), m_accepted(std::move(accepted))
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(12, 10, 12, 10);
    auto* text = new QLabel(prompt, body());
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setMinimumWidth(280);
    layout->addWidget(text);
    m_edit = new QLineEdit(body());
    m_edit->setAccessibleName(QStringLiteral("Answer"));
    m_edit->setMaxLength(textCharsMax);
    if (mode == Mode::Masked) {
        m_edit->setEchoMode(QLineEdit::Password);
        m_edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // every character a "*"
    } else if (mode == Mode::Digits) {
        // The pattern also matches an empty text, so digits mode still allows an empty answer.
        m_edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_edit));
    }
    text->setBuddy(m_edit);
    layout->addWidget(m_edit);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* okButton = new QPushButton(QStringLiteral("&Ok"), body());
    okButton->setAccessibleName(QStringLiteral("Ok"));
    okButton->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("&Cancel"), body());
    cancelButton->setAccessibleName(QStringLiteral("Cancel"));
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    connect(okButton, &QPushButton::clicked, this, &PromptDialog::ok);
    connect(cancelButton, &QPushButton::clicked, this, &PromptDialog::cancel);
    connect(this, &ProgramDialog::dismissed, this, &PromptDialog::cancel);
    m_edit->setFocus();
}

void PromptDialog::ok()
{
    // An empty m_accepted means the prompt is already answered, or was given no callback; then
    // nothing happens, not even closing.
    if (!m_accepted) {
        return;
    }
    auto accepted = std::move(m_accepted);
    // A moved-from std::function may still hold something, so it is cleared explicitly for the
    // test above.
    m_accepted = nullptr;
    m_cancelled = nullptr;
    const QString text = m_edit->text();
    // The text is copied and the dialog hidden before the callback runs, so the callback can open
    // another window without this one in the way.
    closeLater();
    accepted(text);
}

// Dropping the callbacks first means that a later ok() or cancel() has nobody left to call.
void PromptDialog::modelClosed()
{
    m_accepted = nullptr;
    m_cancelled = nullptr;
    ProgramDialog::modelClosed();
}

void PromptDialog::cancel()
{
    // Taken out before closing, so a second cancel() finds no callback, and closeLater() ignores
    // the repeat.
    auto cancelled = std::move(m_cancelled);
    m_accepted = nullptr;
    m_cancelled = nullptr;
    closeLater();
    if (cancelled) {
        cancelled();
    }
}

} // namespace veskar::ui
