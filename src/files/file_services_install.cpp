// Wiring the file services into the dispatcher, the request actions and the commands.
#include "app/app_core.h"
#include "core/port.h"
#include "files/file_services.h"
#include "files/local_names.h"
#include "files/progress_window.h"
#include "permissions/requests.h"

namespace veskar::files {

void FileServices::fillRequestActions(permissions::Requests& requests)
{
    permissions::RequestActions& actions = requests.actions;
    actions.sendRequestedFile = [this](core::Port& port, core::PeerUser& requester,
                                       const permissions::GrantedFile& file) {
        return sendRequestedFile(port, requester, file.relative);
    };
    actions.receiveOfferedFile = [this](core::Port& port, core::PeerUser& requester,
                                        const std::string& folder, const std::string& name,
                                        std::uint32_t sizeBytes) -> std::uint32_t {
        ProgressWindow* window =
            createTransfer(Direction::Receiving, port, requester, folder, name, sizeBytes, 0);
        return window ? handleOf(window->transfer()) : 0;
    };
    actions.runFile = [this](const std::string& localPath, const std::string& parameters) {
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

void FileServices::fillCommandActions()
{
    commands::CommandActions& actions = m_app.commands().actions;
    actions.sendFile = [this](core::Room& room, core::PeerUser& user, const std::string& path,
                              const std::string& password) {
        offerFile(user, path.empty() ? std::nullopt : std::optional<std::string>(toLocal(path)), password,
                  &room);
    };
    actions.getFile = [this](core::Room&, core::PeerUser& user, const std::string& path,
                             const std::string& password) { requestFile(user, path, password); };
    actions.execute = [this](core::Room&, core::PeerUser& user, const std::string& file,
                             const std::string& parameters) { executeRemote(user, file, parameters, {}); };
    actions.listFolder = [this](core::Room&, core::PeerUser& user, const std::string& folder) {
        browseFolder(user, folder, true);
    };
}

FileServices& installFileServices(app::AppCore& app, permissions::Requests& requests)
{
    auto services = std::make_shared<FileServices>(app);
    core::Dispatcher& table = app.dispatcher();
    table.on(core::PacketType::FileGet, core::HandleWhen::ActiveOnly,
             [services](core::Port& port, const core::Packet& packet) { services->onFileGet(port, packet); });
    table.on(
        core::PacketType::FileSend, core::HandleWhen::ActiveOnly,
        [services](core::Port& port, const core::Packet& packet) { services->onFileSend(port, packet); });
    table.on(
        core::PacketType::FolderList, core::HandleWhen::ActiveOnly,
        [services](core::Port& port, const core::Packet& packet) { services->onFolderList(port, packet); });
    table.onLarge(core::PacketType::FolderListing,
                  [services](core::Port& port, const core::LargePacket& packet) {
                      services->onFolderListing(port, packet);
                  });
    services->fillRequestActions(requests);
    services->fillCommandActions();
    return *services;
}

} // namespace veskar::files
