/*
 * Lays out the text above a centred OK button and sends both the button and the dismissal of the
 * window to closeLater, so no caller has to close it.
 */
#include "ui/boxes/message_box_window.h"

#include "ui/boxes/dialog_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veskar::ui {

MessageBoxWindow::MessageBoxWindow(const QString& text, QWidget* parent) : ProgramDialog(alertFrame(), parent)
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 12, 16, 12);
    m_text = centredText(body(), text);
    layout->addWidget(m_text);
    auto* row = new QHBoxLayout();
    // Equal stretches on both sides of the button keep it centred at any width.
    row->addStretch(1);
    QPushButton* ok = addButton(row, body(), "&OK");
    ok->setDefault(true);
    row->addStretch(1);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &ProgramDialog::closeLater);
    connect(this, &ProgramDialog::dismissed, this, &ProgramDialog::closeLater);
}

QString MessageBoxWindow::text() const
{
    return m_text->text();
}

} // namespace veskar::ui
