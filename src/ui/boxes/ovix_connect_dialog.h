#pragma once

#include "ui/widgets/program_dialog.h"

class QLineEdit;

namespace veskar::relay {
class OvixConnectModel;
}

namespace veskar::ui {

// Joining a network through an Ovix server (and proxy): "Ovix server", "Ovix proxy server",
// "C&onnect", "&Address Book...", "&Search proxy" and "&Cancel".
class OvixConnectDialog final : public ProgramDialog {
    Q_OBJECT
public:
    OvixConnectDialog(relay::OvixConnectModel& model, QWidget* parent);
    // The fields show the model's texts again (the server list filled them).
    void refresh() override;

private:
    relay::OvixConnectModel& m_model;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_proxy = nullptr;
};

} // namespace veskar::ui
