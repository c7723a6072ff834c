/*
 * Puts one permission query to the user and passes the answer on as a single call to the model.
 * The handlers hold the model by reference, so the model must outlive this window.
 */
#include "ui/query_window.h"

#include "permissions/query_dialog.h"
#include "ui/dialog_parts.h"
#include "ui/wire_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veskar::ui {

QueryWindow::QueryWindow(permissions::QueryDialog& model, QWidget* parent)
    : SkinDialog(dialogFrame(literal(permissions::QueryDialog::caption), Close, "veskar", true), parent)
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 12, 16, 12);
    QLabel* question = plainLabel(body(), fromWire(model.text()));
    question->setAlignment(Qt::AlignCenter);
    question->setMinimumWidth(300);
    question->setAccessibleName(QStringLiteral("Text"));
    layout->addWidget(question);
    auto* row = new QHBoxLayout();
    QPushButton* allow = addButton(row, body(), permissions::QueryDialog::allowText);
    QPushButton* info = addButton(row, body(), permissions::QueryDialog::userInfoText);
    QPushButton* deny = addButton(row, body(), permissions::QueryDialog::denyText);
    // Enter asks for the user's details; granting access takes a deliberate click on the first
    // button or moving the focus to it.
    info->setDefault(true);
    info->setFocus();
    layout->addLayout(row);
    connect(allow, &QPushButton::clicked, this, [&model] { model.allow(); });
    connect(info, &QPushButton::clicked, this, [&model] { model.getUserInfo(); });
    connect(deny, &QPushButton::clicked, this, [&model] { model.deny(); });
    // Dismissing the dialog without choosing counts as a refusal, so the query never ends
    // unanswered.
    connect(this, &SkinDialog::dismissed, this, [&model] { model.deny(); });
}

} // namespace veskar::ui
