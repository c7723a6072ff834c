#pragma once

#include "ui/widgets/skin_dialog.h"

class QLineEdit;

namespace veskar::relay {
class OvixConnectDialog;
}

namespace veskar::ui {

// Joining a network through an Ovix server (and proxy): "Ovix server", "Ovix proxy server",
// "C&onnect", "&Address Book...", "&Search proxy" and "&Cancel".
class OvixDialog final : public SkinDialog {
    Q_OBJECT
public:
    OvixDialog(relay::OvixConnectDialog& model, QWidget* parent);
    // The fields show the model's texts again (the server list filled them).
    void refresh();

private:
    relay::OvixConnectDialog& m_model;
    QLineEdit* m_server = nullptr;
    QLineEdit* m_proxy = nullptr;
};

} // namespace veskar::ui
