#include "permissions/request_outcome.h"

#include "core/peer_user.h"
#include "core/port.h"
#include "core/room.h"
#include "platform/byte_io.h"

#include <string_view>

namespace veskar::permissions {

namespace {

// The last part of a path as a peer spells it: "\" and "/" both separate.
std::string lastComponent(std::string_view path)
{
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) {
        path.remove_suffix(1);
    }
    const std::size_t cut = path.find_last_of("\\/");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// The first zero-terminated text of the extra data, from an offset.
std::string extraText(const PendingRequest& record, std::size_t offset)
{
    if (offset >= record.extra.size()) {
        return {};
    }
    platform::ByteReader in(std::span<const std::uint8_t>(record.extra).subspan(offset));
    return in.cString().value_or(std::string());
}

std::string roomOfRecord(const core::Port& port, const PendingRequest& record)
{
    const core::Room* room = port.findRoom(record.inner.roomKey());
    return core::roomDescription(room != nullptr ? *room : port.mainRoom());
}

} // namespace

RequestOutcome::RequestOutcome(const core::Port& port, const PendingRequest& record,
                               const core::PeerUser* answering)
    : m_kind(record.kind)
{
    if (answering == nullptr && record.targetsOneUser()) {
        answering = port.findUser(record.target);
    }
    const bool toOwner = record.kind == 0 || record.kind == 9 || record.kind == 22;
    m_who = answering != nullptr ? std::string(answering->displayName)
                                 : std::string(toOwner ? unknownOwnerText : unknownUserText);
    switch (record.kind) {
    case 0:
    case 9:
        m_what = "enter " + roomOfRecord(port, record);
        break;
    case 22:
        m_what = "talk in " + roomOfRecord(port, record);
        break;
    case 23:
        // A chat that already has its key is one whose partner came back.
        m_what = record.inner.roomKey().ownerAddress.isZero() ? "open a private chat"
                                                              : "go on with this private chat";
        break;
    case 11:
        m_fileName = lastComponent(extraText(record, 0));
        m_what = "get " + m_fileName;
        break;
    case 12: {
        // The file size, the sender's folder, then the name.
        constexpr std::size_t folderOffset = 4;
        const std::string folder = extraText(record, folderOffset);
        m_fileName = extraText(record, folderOffset + folder.size() + 1);
        m_what = "send " + m_fileName;
        break;
    }
    case 13:
        m_fileName = extraText(record, 0);
        m_what = "run " + m_fileName;
        break;
    case 33: {
        const std::string folder = extraText(record, 0);
        m_what = folder.empty() ? std::string("browse their files") : "browse " + folder;
        break;
    }
    default:
        m_what = "do what you asked";
        break;
    }
}

std::string RequestOutcome::granted() const
{
    return m_who + " allowed you to " + m_what;
}

std::string RequestOutcome::refused(core::RefusalReason reason) const
{
    switch (reason) {
    case core::RefusalReason::InvalidPassword:
        return "Invalid password: " + m_who + " wants a password to let you " + m_what;
    case core::RefusalReason::NoSuchFile:
        if (m_kind == 11) {
            return "No such file: " + m_who + " has no " + m_fileName;
        }
        if (m_kind == 13) {
            return "No such file: " + m_who + " could not run " + m_fileName;
        }
        return "No such file: " + m_who + " could not let you " + m_what;
    case core::RefusalReason::PermissionDenied:
    case core::RefusalReason::AwaitingConfirmation:
        break;
    }
    return "Permission denied: " + m_who + " does not let you " + m_what;
}

std::string RequestOutcome::timedOut() const
{
    return "Request timed out: " + m_who + " did not answer your request to " + m_what;
}

std::string RequestOutcome::ran() const
{
    return "Execution completed: " + m_who + " ran " + m_fileName;
}

} // namespace veskar::permissions
