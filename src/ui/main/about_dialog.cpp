/*
 * Builds the About box from top to bottom in the dialog's body: logo, version text and a default
 * button, with the button and the dismissed signal both leading to closeLater.
 */
#include "ui/main/about_dialog.h"

#include "ui/desktop/icons.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace veskar::ui {

AboutDialog::AboutDialog(QWidget* parent)
    : ProgramDialog(ProgramDialog::Frame{.title = QStringLiteral("About Veskar"),
                                         .captions = ProgramDialog::Close,
                                         .image = icon("veskar")},
                    parent)
{
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(16, 12, 16, 12);
    auto* logo = new QLabel(body());
    logo->setPixmap(icon("veskar").pixmap(64, 64));
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);
    // The text starts with a line break after the version, so one label shows two centred lines.
    auto* text = new QLabel(QString::fromLatin1(versionText) +
                                QStringLiteral("\nA chat for the local network and beyond."),
                            body());
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto* ok = new QPushButton(QStringLiteral("&OK"), body());
    // The ampersand in the caption only marks the shortcut letter; the accessible name is given
    // without it.
    ok->setAccessibleName(QStringLiteral("OK"));
    ok->setDefault(true);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    connect(ok, &QPushButton::clicked, this, &ProgramDialog::closeLater);
    // Both ways out share one slot, so the dialog goes away the same way whichever is used.
    connect(this, &ProgramDialog::dismissed, this, &ProgramDialog::closeLater);
}

} // namespace veskar::ui
