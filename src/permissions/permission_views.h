#pragma once

namespace veskar::permissions {

class PasswordPrompt;
class QueryDialog;
class RoomRightsPicker;

// The modeless consent dialogs. Each model lives until it reports closed; the front end shows it
// and forwards the user's clicks to it (its allow/deny, ok/cancel). A front end that cannot show
// one still implements the operation: leaving the dialog unshown leaves the requester to its
// time-out, and the front end must say so to its user.
class PermissionViews {
public:
    virtual ~PermissionViews() = default;
    virtual void queryOpened(QueryDialog&) = 0;
    virtual void queryClosed(QueryDialog&) = 0;
    virtual void passwordPromptOpened(PasswordPrompt&) = 0;
    virtual void passwordPromptClosed(PasswordPrompt&) = 0;
    virtual void roomRightsOpened(RoomRightsPicker&) = 0;
    virtual void roomRightsClosed(RoomRightsPicker&) = 0;
};

} // namespace veskar::permissions
