// Remote folder browsing and remote execution: both sides of FolderList and FolderListing.
#include "core/chat_feed.h"
#include "core/chat_views.h"
#include "core/network.h"
#include "core/networks.h"
#include "core/packet_body.h"
#include "core/port.h"
#include "core/presence.h"
#include "core/settings.h"
#include "files/file_services.h"
#include "files/file_views.h"
#include "files/folder_listing.h"
#include "files/local_names.h"
#include "files/port_files.h"
#include "files/remote_folder_model.h"
#include "permissions/port_permissions.h"
#include "permissions/request_sender.h"
#include "platform/byte_io.h"
#include "platform/event_loop.h"

#include <algorithm>

namespace veskar::files {

namespace {

// Where the path starts in a FolderList packet: browseFolder writes and onFolderList reads there,
// so both must use the same offset.
constexpr std::size_t folderPathOffset = 28;
constexpr std::string_view invalidDirectoryText = "Invalid directory ";

} // namespace

// Asks a user for a folder's listing, either through a permission request or as a bare packet on
// the port's link. An overlong path is refused with a notice before anything is noted or sent.
void FileServices::browseFolder(core::PeerUser& user, std::string_view wirePath, bool askConsent)
{
    core::Port& port = *user.port;
    if (wirePath.size() > pathCharsMax) {
        m_uses.feed.systemNotice(port.mainRoom(), permissions::pathTooLongText);
        return;
    }
    core::Packet inner(core::PacketType::FolderList);
    inner.setTarget(user.id.address, user.id.slot);
    core::BodyWriter(inner).text(folderPathOffset, wirePath, core::Packet::sizeBytes - folderPathOffset);
    // onFolderListing drops listings from users not noted here, so the serial goes in before the
    // packet leaves. Serials of users no longer on the port are removed first, which keeps the set
    // from piling up departed users.
    auto& asked = files::portFiles(port).listingsAsked;
    std::erase_if(asked, [&](core::Serial serial) { return !port.findUserBySerial(serial); });
    asked.insert(user.serial);
    if (askConsent) {
        platform::ByteBuffer extra;
        extra.cString(wirePath);
        m_uses.requestSender.send(port, inner, user.id, core::code(core::PacketType::FolderList),
                                  permissions::requestTimeoutMs, false, {}, extra.data());
    } else if (port.link()) {
        port.link()->send(inner);
    }
}

// Unlike browsing, this has no way around the request sender. The inner packet is given only its
// type and target; the path and then the parameters travel in the extra data, in that order.
void FileServices::executeRemote(core::PeerUser& user, std::string_view wirePath, std::string_view parameters,
                                 std::string_view password)
{
    core::Port& port = *user.port;
    if (wirePath.size() > pathCharsMax) {
        m_uses.feed.systemNotice(port.mainRoom(), permissions::pathTooLongText);
        return;
    }
    platform::ByteBuffer extra;
    extra.cString(wirePath);
    extra.cString(parameters);
    core::Packet inner(core::PacketType::ExecuteFile);
    inner.setTarget(user.id.address, user.id.slot);
    m_uses.requestSender.send(port, inner, user.id, core::code(core::PacketType::ExecuteFile),
                              permissions::requestTimeoutMs, false, password, extra.data());
}

void FileServices::onFolderList(core::Port& port, const core::Packet& packet)
{
    const core::UserId sender = core::senderOf(packet);
    const core::PeerUser* user = port.findUser(sender);
    if (!user) {
        return;
    }
    FolderListing listing;
    listing.path = normalizeListingPath(
        port.network().encoding(),
        core::BodyReader(packet).text(folderPathOffset, core::Packet::sizeBytes - folderPathOffset));
    listing.status = FolderListing::notListed;
    // Only a user granted a browsing request since it came onto the port is shown anything.
    if (permissions::portPermissions(port).browseGranted.contains(user->serial)) {
        auto folder = platform::GuestPath::openDirectory(m_uses.settings.baseDirectory,
                                                         toLocal(port.network().encoding(), listing.path));
        if (folder) {
            listing.status = FolderListing::listed;
            listing.entries = listDirectory(std::move(*folder.value), port.network().encoding());
        }
    }
    core::LargePacket answer = buildFolderListing(listing);
    answer.setTarget(sender.address, sender.slot);
    port.sendLarge(answer);
}

void FileServices::onFolderListing(core::Port& port, const core::LargePacket& packet)
{
    core::PeerUser* user = port.findUser(core::UserId{packet.senderAddress(), packet.senderSlot()});
    // A listing nobody here asked for would open windows at another user's will.
    if (!user || !files::portFiles(port).listingsAsked.contains(user->serial)) {
        return;
    }
    const auto listing = parseFolderListing(packet.bytes());
    if (!listing) {
        return;
    }
    // A window already open keeps its contents in this case; for the path "docs" the notice reads
    // "Invalid directory docs".
    if (listing->status != FolderListing::listed) {
        m_uses.feed.systemNotice(port.mainRoom(), std::string(invalidDirectoryText) + listing->path, true);
        return;
    }
    // Must be worked out before remoteFolderFor, which adds a missing window and would make this
    // true every time.
    const bool known =
        std::any_of(files::portFiles(port).remoteFolders.begin(), files::portFiles(port).remoteFolders.end(),
                    [&](const auto& w) { return w->userSerial() == user->serial; });
    RemoteFolderModel& window = remoteFolderFor(port, *user);
    window.show(*listing);
    // A new window opens after show, so its view starts with the listing's rows.
    if (!known) {
        m_uses.view.open(&window);
    }
}

// Finds or creates the user's window, which keeps it to one per user on a port. The models are
// held by unique pointer, so the reference stays good when the vector grows.
RemoteFolderModel& FileServices::remoteFolderFor(core::Port& port, core::PeerUser& user)
{
    for (const auto& window : files::portFiles(port).remoteFolders) {
        if (window->userSerial() == user.serial) {
            return *window;
        }
    }
    files::portFiles(port).remoteFolders.push_back(std::make_unique<RemoteFolderModel>(*this, port, user));
    return *files::portFiles(port).remoteFolders.back();
}

// The serial does not tell the port, so the windows of every port visited are searched; null when
// none matches.
RemoteFolderModel* FileServices::findRemoteFolder(core::Serial serial) const
{
    RemoteFolderModel* found = nullptr;
    forEachPort([&](core::Port& port) {
        for (const auto& window : files::portFiles(port).remoteFolders) {
            if (window->serial() == serial) {
                found = window.get();
            }
        }
    });
    return found;
}

// Unlike remoteFolderFor, this creates nothing and gives null when the user has no window.
RemoteFolderModel* FileServices::remoteFolderOf(const core::PeerUser& user) const
{
    for (const auto& window : files::portFiles(*user.port).remoteFolders) {
        if (window->userSerial() == user.serial) {
            return window.get();
        }
    }
    return nullptr;
}

// Erasing destroys the model, whose destructor closes its views, so no pointer to it may be used
// afterwards. A serial that matches no window changes nothing, so closing twice does no harm.
void FileServices::closeRemoteFolder(core::Serial serial)
{
    forEachPort([&](core::Port& port) {
        std::erase_if(files::portFiles(port).remoteFolders,
                      [&](const auto& window) { return window->serial() == serial; });
    });
}

} // namespace veskar::files
