#pragma once

#include <string_view>

namespace veskar::relay {

class OvixConnectDialog;

// What the relay shows: the Ovix connection dialog, opened (or asked for again while open: bring
// it forward) and closed; the model lives until it reports closed.
class RelayViews {
public:
    virtual ~RelayViews() = default;
    virtual void ovixDialogOpened(OvixConnectDialog&) = 0;
    virtual void ovixDialogClosed(OvixConnectDialog&) = 0;
    // The relay server took or lost a connection ("Ovix server: Incoming connection from ..."),
    // with the reason when it dropped one; the same text goes to the chat log.
    virtual void relayConnectionEvent(std::string_view text) = 0;
};

} // namespace veskar::relay
