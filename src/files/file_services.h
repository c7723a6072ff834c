#pragma once

#include "core/large_packet.h"
#include "core/packet.h"
#include "core/serial.h"
#include "files/transfer.h"
#include "platform/guest_path.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace veskar::platform {
class EventLoop;
class HostInfo;
} // namespace veskar::platform

namespace veskar::core {
class ChatFeed;
class ChatViews;
class Dispatcher;
class Networks;
struct Settings;
class Port;
class Room;
struct PeerUser;
} // namespace veskar::core

namespace veskar::permissions {
class RequestSender;
struct RequestActions;
} // namespace veskar::permissions

namespace veskar::files {

class FileViews;
class ProgressModel;
class RemoteFolderModel;
class ShellRunner;

// The file services of the program: transfers with their progress windows, remote folder
// browsing and remote execution. One per program; the transfers and remote-folder
// windows themselves live in their ports.
class FileServices : public std::enable_shared_from_this<FileServices> {
public:
    // The offset field is 32 bits: files of this size or more cannot be described.
    static constexpr std::uint64_t fileSizeLimitBytes = 0x100000000ull;
    // Local paths offered to others, and paths asked of them.
    static constexpr std::size_t pathCharsMax = 400;
    // Offers waiting for their answer whose local path is remembered.
    static constexpr std::size_t pendingOffersMax = 256;

    // Told whenever the downloads folder may have changed (a reception ended, a file was deleted),
    // so the received-files icon can follow it.
    class DownloadsObserver {
    public:
        virtual ~DownloadsObserver() = default;
        virtual void downloadsChanged() = 0;
    };
    struct Uses {
        platform::EventLoop& loop;
        platform::HostInfo& host;
        const core::Settings& settings;
        core::Networks& networks;
        core::ChatFeed& feed;
        core::ChatViews& chatView;
        FileViews& view;
        permissions::RequestSender& requestSender;
        DownloadsObserver& downloads;
    };
    explicit FileServices(Uses uses);
    ~FileServices();
    FileServices(const FileServices&) = delete;
    FileServices& operator=(const FileServices&) = delete;

    // What the progress and remote-folder windows reach through their owner.
    const Uses& uses() const { return m_uses; }

    // Puts the FileGet, FileSend and FolderList handlers and the FolderListing large-packet handler
    // into the dispatcher, and fills in what granted requests of kinds 11, 12 and 13 lead to.
    void install(core::Dispatcher& dispatcher, permissions::RequestActions& actions);

    // Test seam with a working default:
    // Starts a file of this machine for a granted remote run; by default a ShellRunner does it.
    std::function<bool(const std::string& localPath, const std::string& parameters)> runFile;

    // --- transfers ---
    // Asks the user for one of its files (wire path below its root folder for guests).
    void requestFile(core::PeerUser& user, std::string_view wirePath, std::string_view password);
    // Offers a local file to the user; without a path the front end lets the user choose several.
    // Failures are told in room, or in the port's main room without one.
    void offerFile(core::PeerUser& user, std::optional<std::string> localPath, std::string_view password,
                   core::Room* room);
    // Makes a transfer and opens its progress window; nullptr when the port has no room for one.
    // A sending transfer takes its opened source (invalid: reported at the first FileGet).
    ProgressModel* createTransfer(Direction direction, core::Port& port, core::PeerUser& peer,
                                  std::string folder, std::string fileName, std::uint32_t fileSize,
                                  std::uint32_t peerHandle, platform::UniqueFd source = {});
    static std::uint32_t handleOf(const Transfer& transfer) { return transfer.handle(); }

    void onFileGet(core::Port& port, const core::Packet& packet);
    void onFileSend(core::Port& port, const core::Packet& packet);
    // "&Stop" of a progress window, re-found by its serial.
    void stopTransfer(core::Serial window);
    // The 2000 ms rate timer of a progress window.
    void tickWindow(core::Serial window);
    // Open transfers on one port: a peer cannot open windows without end.
    static constexpr std::size_t transfersPerPortMax = 64;
    ProgressModel* findWindow(core::Serial window) const;
    // The running reception that writes this partial file.
    ProgressModel* findReception(const std::string& partialPath) const;

    // --- remote folders and execution ---
    // Asks for a folder listing (wire path); the first one of a user goes with consent.
    void browseFolder(core::PeerUser& user, std::string_view wirePath, bool askConsent);
    void executeRemote(core::PeerUser& user, std::string_view wirePath, std::string_view parameters,
                       std::string_view password);
    void onFolderList(core::Port& port, const core::Packet& packet);
    void onFolderListing(core::Port& port, const core::LargePacket& listing);
    RemoteFolderModel* findRemoteFolder(core::Serial window) const;
    // The user's open remote-folder window, if any. A listing asked of a user while its window is
    // open is a move inside that window: the owner's grant still holds, so it is not asked again.
    RemoteFolderModel* remoteFolderOf(const core::PeerUser& user) const;
    void closeRemoteFolder(core::Serial window);

    // --- for transfers ---
    core::Port* portOf(const Transfer& transfer) const;
    core::PeerUser* peerOf(const Transfer& transfer) const;
    // Sends to the transfer's peer; false when its port or user has gone.
    bool sendToPeer(const Transfer& transfer, core::Packet& packet);
    void messageBox(std::string_view text);
    std::string downloadsFolder() const;
    bool partialInUse(const std::string& path) const;
    // The partial file was copied out as savedName (local) and deleted.
    void receptionFinished(const Transfer& transfer);
    // The receiver has the whole file this instance sent.
    void sendingFinished(const Transfer& transfer);
    // A line about the transfer in its port's main room, while the port is there.
    void transferNotice(const Transfer& transfer, const std::string& text);
    // The loop the transfers' retry timers run on.
    platform::EventLoop& loop() const;
    // A transfer's retry timer ran out.
    void retryDue(Transfer& transfer);
    void filesChanged();

private:
    using Step = TransferStep;
    void act(core::Port& port, ProgressModel& window, TransferStep step);
    void closeWindow(core::Port& port, ProgressModel& window, bool notifyPeer);
    std::pair<core::Port*, ProgressModel*> locate(core::Serial window) const;
    std::uint32_t freshHandle();
    bool handleInUse(std::uint32_t handle) const;
    void sendOfferedFile(core::Port& port, core::PeerUser& granter, std::uint32_t token,
                         std::span<const std::uint8_t> extra, std::uint32_t peerHandle);
    std::uint32_t sendRequestedFile(core::Port& port, core::PeerUser& requester, const std::string& relative);
    void forEachPort(const std::function<void(core::Port&)>& fn) const;
    RemoteFolderModel& remoteFolderFor(core::Port& port, core::PeerUser& user);

    Uses m_uses;
    std::unique_ptr<ShellRunner> m_runner;
    std::uint32_t m_nextHandle;
    // Local paths of this instance's offers by (port serial, request token).
    std::map<std::pair<core::Serial, std::uint32_t>, std::string> m_offers;
};

} // namespace veskar::files
