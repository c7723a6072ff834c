/*
 * Lists candidates by name and hands the serial of the selected one to a callback, at most once.
 * m_chosen doubles as the mark that no answer was given yet: send() takes it out and cancel()
 * clears it, so whichever runs first decides. List row n stands for m_candidates[n], so the list
 * must not be sorted or filtered on its own.
 */
#include "ui/boxes/recipient_dialog.h"

#include "ui/desktop/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace veskar::ui {

namespace {

constexpr int listHeightPx = 160;

} // namespace

RecipientDialog::RecipientDialog(const QString& question, std::vector<Candidate> candidates,
                                 std::function<void(core::Serial)> chosen, QWidget* parent)
    : ProgramDialog(Frame{.title = QStringLiteral("Veskar"), .captions = Close, .image = icon("veskar")},
                    parent),
      m_candidates(std::move(candidates)), m_chosen(std::move(chosen))
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(12, 10, 12, 10);
    auto* text = new QLabel(question, body());
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setMinimumWidth(260);
    layout->addWidget(text);
    m_list = new QListWidget(body());
    m_list->setAccessibleName(QStringLiteral("Recipients"));
    m_list->setFixedHeight(listHeightPx);
    for (const Candidate& candidate : m_candidates) {
        m_list->addItem(candidate.name); // a nick is plain text in a list item
    }
    // Preselects the first name, so Enter has a target. With no candidates currentRow() stays -1
    // and send() does nothing.
    m_list->setCurrentRow(0);
    text->setBuddy(m_list);
    layout->addWidget(m_list);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* sendButton = new QPushButton(QStringLiteral("&Send"), body());
    sendButton->setAccessibleName(QStringLiteral("Send"));
    sendButton->setDefault(true);
    auto* cancelButton = new QPushButton(QStringLiteral("&Cancel"), body());
    cancelButton->setAccessibleName(QStringLiteral("Cancel"));
    buttons->addWidget(sendButton);
    buttons->addWidget(cancelButton);
    layout->addLayout(buttons);
    connect(sendButton, &QPushButton::clicked, this, &RecipientDialog::send);
    connect(cancelButton, &QPushButton::clicked, this, &RecipientDialog::cancel);
    connect(m_list, &QListWidget::itemActivated, this, &RecipientDialog::send);
    connect(this, &ProgramDialog::dismissed, this, &RecipientDialog::cancel);
    m_list->setFocus();
}

void RecipientDialog::send()
{
    const int row = m_list->currentRow();
    if (!m_chosen || row < 0 || static_cast<std::size_t>(row) >= m_candidates.size()) {
        return;
    }
    // The callback is moved to a local and the member set to null, because a moved-from
    // std::function has no defined content. A second click, or a call back into send() from the
    // callback, then stops at the test above.
    auto chosen = std::move(m_chosen);
    m_chosen = nullptr;
    closeLater();
    // The serial is read from m_candidates after closeLater(), so that call must not destroy the
    // dialog at once.
    chosen(m_candidates[static_cast<std::size_t>(row)].user);
}

void RecipientDialog::cancel()
{
    m_chosen = nullptr;
    closeLater();
}

} // namespace veskar::ui
