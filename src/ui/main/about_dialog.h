#pragma once

#include "ui/widgets/program_dialog.h"

namespace veskar::ui {

// "About Veskar": the program's image, its version and "&OK".
class AboutDialog final : public ProgramDialog {
    Q_OBJECT
public:
    static constexpr const char* versionText = "Veskar version 3.0 Ovix";

    explicit AboutDialog(QWidget* parent);
};

} // namespace veskar::ui
