#pragma once

#include "ui/widgets/program_dialog.h"

class QLineEdit;

namespace veskar::permissions {
class RoomRightsModel;
}

namespace veskar::ui {

// The access or conference picker of a room: a mode and its password. Closing the window
// cancels.
class RoomRightsDialog final : public ProgramDialog {
    Q_OBJECT
public:
    RoomRightsDialog(permissions::RoomRightsModel& model, QWidget* parent);

private:
    QLineEdit* m_password = nullptr;
};

} // namespace veskar::ui
