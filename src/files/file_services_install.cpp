// Wiring the file services into the dispatcher and the request actions.
#include "core/dispatcher.h"
#include "core/port.h"
#include "files/file_services.h"
#include "files/local_names.h"
#include "files/progress_model.h"
#include "permissions/request_actions.h"

namespace veskar::files {

// The handlers and actions capture this as a bare pointer and own nothing, so these services must
// outlive every call the table or the actions can still make. Packets go straight to the matching
// on... method, while the actions let the request code start transfers and run files without
// knowing this class.
void FileServices::install(core::Dispatcher& table, permissions::RequestActions& actions)
{
    table.on(core::PacketType::FileGet, core::HandleWhen::ActiveOnly,
             [this](core::Port& port, const core::Packet& packet) { onFileGet(port, packet); });
    table.on(core::PacketType::FileSend, core::HandleWhen::ActiveOnly,
             [this](core::Port& port, const core::Packet& packet) { onFileSend(port, packet); });
    table.on(core::PacketType::FolderList, core::HandleWhen::ActiveOnly,
             [this](core::Port& port, const core::Packet& packet) { onFolderList(port, packet); });
    table.onLarge(core::PacketType::FolderListing, [this](core::Port& port, const core::LargePacket& packet) {
        onFolderListing(port, packet);
    });
    actions.sendRequestedFile = [this](core::Port& port, core::PeerUser& requester,
                                       const permissions::GrantedFile& file) {
        return sendRequestedFile(port, requester, file.relative);
    };
    actions.receiveOfferedFile = [this](core::Port& port, core::PeerUser& requester,
                                        const std::string& folder, const std::string& name,
                                        std::uint32_t sizeBytes) -> std::uint32_t {
        // The last argument, 0, stands for the peer's handle, which this action is not given;
        // receiveGrantedFile below passes the one it receives. The caller gets this side's handle
        // back, or 0 when no transfer was made.
        ProgressModel* window =
            createTransfer(Direction::Receiving, port, requester, folder, name, sizeBytes, 0);
        return window ? handleOf(window->transfer()) : 0;
    };
    actions.runFile = [this](const std::string& localPath, const std::string& parameters) {
        // Inside the lambda, runFile is the member of these services, not the action being
        // assigned. It is looked up at each call, so it may be set after install; while it is
        // empty the answer is false.
        return runFile && runFile(localPath, parameters);
    };
    actions.receiveGrantedFile = [this](core::Port& port, core::PeerUser& granter, const std::string& folder,
                                        const std::string& name, std::uint32_t sizeBytes,
                                        std::uint32_t peerHandle) {
        createTransfer(Direction::Receiving, port, granter, folder, name, sizeBytes, peerHandle);
    };
    actions.sendOfferedFile = [this](core::Port& port, core::PeerUser& granter,
                                     const permissions::PendingRequest& record, std::uint32_t peerHandle) {
        sendOfferedFile(port, granter, record.token, record.extra, peerHandle);
    };
}

} // namespace veskar::files
