#pragma once

#include "core/model_windows.h"

namespace veskar::permissions {

// What consent shows: the modeless query, password prompt and room-rights dialogs, each opened on
// its model, which lives until it closes. A front end that cannot show one still opens it:
// leaving the dialog unshown leaves the requester to its time-out, and the front end must say so
// to its user.
class PermissionViews : public virtual core::ModelWindows {};

} // namespace veskar::permissions
