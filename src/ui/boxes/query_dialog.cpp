/*
 * Shows one permission request as text above three buttons that forward straight to the
 * QueryModel. The handlers capture the model by reference, so it has to outlive any click or
 * dismissal.
 */
#include "ui/boxes/query_dialog.h"

#include "app/help_places.h"
#include "permissions/query_model.h"
#include "ui/boxes/dialog_parts.h"
#include "ui/desktop/wire_text.h"
#include "ui/widgets/help_place.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veskar::ui {

QueryDialog::QueryDialog(permissions::QueryModel& model, QWidget* parent)
    : ProgramDialog(dialogFrame(literal(permissions::QueryModel::caption), Close, "veskar", true), parent)
{
    setHelpPlace(*this, app::help::questions);
    showModel(model);
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 12, 16, 12);
    // The text is taken once, at construction; the label is not kept for later updates.
    QLabel* question = plainLabel(body(), shownText(model.text()));
    question->setAlignment(Qt::AlignCenter);
    question->setMinimumWidth(300);
    layout->addWidget(question);
    auto* row = new QHBoxLayout();
    QPushButton* allow = addButton(row, body(), permissions::QueryModel::allowText);
    QPushButton* info = addButton(row, body(), permissions::QueryModel::userInfoText);
    QPushButton* deny = addButton(row, body(), permissions::QueryModel::denyText);
    // With default and focus both on this button, Enter or Space pressed just as the window
    // appears asks for user info and does not answer the question.
    info->setDefault(true);
    info->setFocus();
    layout->addLayout(row);
    connect(allow, &QPushButton::clicked, this, [&model] { model.allow(); });
    connect(info, &QPushButton::clicked, this, [&model] { model.getUserInfo(); });
    connect(deny, &QPushButton::clicked, this, [&model] { model.deny(); });
    connect(this, &ProgramDialog::dismissed, this, [&model] { model.deny(); });
}

} // namespace veskar::ui
