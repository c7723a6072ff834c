#pragma once

#include "app/notify_icons.h"
#include "core/chat_views.h"
#include "files/file_views.h"
#include "messaging/message_views.h"
#include "permissions/permission_views.h"
#include "relay/relay_views.h"

namespace veskar::app {

// Everything the program shows to or asks of the user, one interface per room of the program
// plus the program's own icons: what opens a window or asks a question. The Qt front end and the
// console front end implement every operation; tests use one recording front end.
//
// Model lifetime: a model handed to open() (a dialog, a progress window, a compose window...)
// stays valid until it tells its views it closed. A view watches the model from then on
// (core::ModelView), forwards the user's actions to it and never deletes it: closing comes from
// the model, never as a delete under the caller. A view that outlives its model (a window being
// animated away) keeps no reference to it.
class Frontend : public core::ChatViews,
                 public permissions::PermissionViews,
                 public files::FileViews,
                 public messaging::MessageViews,
                 public relay::RelayViews {
public:
    // The program icon's image changed (its tooltip is programIconTip(icon)).
    virtual void showProgramIcon(ProgramIcon icon) = 0;
    // The received-files icon changed; FilesIcon::None removes it.
    virtual void showFilesIcon(FilesIcon icon) = 0;
    // The simple beep, given when a sound event cannot be played.
    virtual void beep() = 0;
};

} // namespace veskar::app
