/*
 * Lets the user pick one of four privacy modes and a password, and feeds both to a
 * RoomRightsModel. A mode reaches the model as soon as its radio button turns on, while the
 * password is handed over on the OK click. The handlers hold the model by reference, so it must
 * outlive them.
 */
#include "ui/boxes/room_rights_dialog.h"

#include "app/help_places.h"
#include "permissions/privacy_mode.h"
#include "permissions/room_rights_model.h"
#include "ui/boxes/dialog_parts.h"
#include "ui/desktop/wire_text.h"
#include "ui/widgets/help_place.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace veskar::ui {

RoomRightsDialog::RoomRightsDialog(permissions::RoomRightsModel& model, QWidget* parent)
    : ProgramDialog(dialogFrame(QStringLiteral("Room rights"), Close, "veskar-rooms"), parent)
{
    setHelpPlace(*this, app::help::roles);
    showModel(model);
    using permissions::PrivacyMode;
    auto* layout = new QVBoxLayout(body());
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(plainLabel(body(), shownText(model.prompt())));
    auto* group = new QButtonGroup(this);
    for (PrivacyMode mode : {PrivacyMode::AllowAll, PrivacyMode::AllowWithPassword, PrivacyMode::QueryMe,
                             PrivacyMode::DoNotAllow}) {
        auto* radio = new QRadioButton(literal(permissions::RoomRightsModel::radioCaption(mode)), body());
        radio->setAccessibleName(
            literal(permissions::RoomRightsModel::radioCaption(mode)).remove(QLatin1Char('&')));
        // Checked before toggled is connected, so the initial state does not call chooseMode() and
        // does not touch m_password, which is still null in this loop.
        radio->setChecked(model.mode() == mode);
        group->addButton(radio, permissions::code(mode));
        layout->addWidget(radio);
        connect(radio, &QRadioButton::toggled, this, [this, &model, mode](bool on) {
            // The group is exclusive, so a change of mode fires toggled twice, off for the old
            // button and on for the new one; the off signal is ignored.
            if (on) {
                model.chooseMode(mode);
                m_password->setEnabled(mode == PrivacyMode::AllowWithPassword);
            }
        });
    }
    m_password = new QLineEdit(body());
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAccessibleName(QStringLiteral("Password"));
    m_password->setText(shownText(model.password()));
    // The toggled handler did not run for the initial mode, so the field's state is set here once
    // by the same rule.
    m_password->setEnabled(model.mode() == PrivacyMode::AllowWithPassword);
    layout->addWidget(m_password);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    QPushButton* ok = addButton(row, body(), permissions::RoomRightsModel::okText);
    QPushButton* cancel = addButton(row, body(), permissions::RoomRightsModel::cancelText);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, [this, &model] {
        // The password goes in before ok(), so the model already holds it when it acts. The text
        // is passed whatever the mode, also from a disabled field.
        model.setPassword(typedText(m_password->text()));
        model.ok();
    });
    connect(cancel, &QPushButton::clicked, this, [&model] { model.cancel(); });
    connect(this, &ProgramDialog::dismissed, this, [&model] { model.cancel(); });
}

} // namespace veskar::ui
