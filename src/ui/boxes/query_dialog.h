#pragma once

#include "ui/widgets/program_dialog.h"

namespace veskar::permissions {
class QueryModel;
}

namespace veskar::ui {

// The consent question ("Veskar alert"): the request's text, "&Allow", "&Get user info" (the
// default button, which leaves the question open) and "&Deny"; closing the window denies.
class QueryDialog final : public ProgramDialog {
    Q_OBJECT
public:
    QueryDialog(permissions::QueryModel& model, QWidget* parent);
};

} // namespace veskar::ui
