#pragma once

#include "core/model_windows.h"

#include <string_view>

namespace veskar::relay {

// What the relay shows: the Ovix connection dialog (opened on its model), and the server's
// connection events.
class RelayViews : public virtual core::ModelWindows {
public:
    // The relay server took or lost a connection ("Ovix server: Incoming connection from ..."),
    // with the reason when it dropped one; the same text goes to the chat log.
    virtual void relayConnectionEvent(std::string_view text) = 0;
    // The Ovix server list, opened from the connection dialog: a chosen entry goes back with the
    // model's fillFromServerList while the dialog is still open.
    virtual void openServerList(OvixConnectModel& dialog) = 0;
};

} // namespace veskar::relay
