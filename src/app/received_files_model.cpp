#include "app/received_files_model.h"

#include "app/notify_state.h"
#include "core/network.h"
#include "core/networks.h"
#include "core/port.h"
#include "core/room.h"
#include "core/settings.h"
#include "core/wire_text.h"
#include "files/file_services.h"
#include "files/file_views.h"
#include "files/partial_file.h"
#include "files/progress_model.h"
#include "messaging/messaging.h"
#include "messaging/question_model.h"
#include "platform/file_copy.h"
#include "platform/guest_path.h"
#include "platform/text_format.h"

#include <array>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace veskar::app {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// What a partial file's header says, if the file opens; nothing at all when it cannot be opened.
struct PartialRead {
    bool opened = false;
    std::optional<files::ParsedHeader> header;
};

PartialRead readPartial(const std::string& path)
{
    // O_NONBLOCK keeps the open from hanging on a named pipe that has no writer, and O_NOCTTY
    // keeps a terminal device from becoming the controlling one.
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) {
        return {};
    }
    // Room for the length field and the longest header, so a large partial file is read only at
    // its start.
    std::array<std::uint8_t, files::PartialHeader::lengthFieldBytes + files::PartialHeader::lengthBytesMax>
        start{};
    std::size_t have = 0;
    // One read may return fewer bytes than asked for, so reading goes on until the buffer is full,
    // the file ends or an error occurs.
    while (have < start.size()) {
        const ssize_t got = ::read(fd.get(), start.data() + have, start.size() - have);
        if (got <= 0) {
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    // Only the bytes really read are passed on; the zero fill behind them must not be parsed as
    // header.
    return {.opened = true, .header = files::parsePartialHeader(std::span(start.data(), have))};
}

// A nick or workstation from a header against a user's: without regard to case, but an empty
// value only matches an empty one.
bool sameField(const core::Port& port, std::string_view stored, std::string_view actual)
{
    return stored.empty() ? actual.empty() : !actual.empty() && core::sameName(port, stored, actual);
}

} // namespace

ReceivedFilesModel::ReceivedFilesModel(Uses uses) : m_uses(uses)
{
    const std::string folder = m_uses.settings.downloadsDirectory;
    std::unique_ptr<DIR, DirCloser> dir(folder.empty() ? nullptr : ::opendir(folder.c_str()));
    if (!dir) {
        return;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string path = folder + "/" + name;
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) {
            continue;
        }
        if (isPartialFileName(name)) {
            PartialRead partial = readPartial(path);
            if (!partial.opened) {
                continue;
            }
            if (partial.header) {
                const files::PartialHeader& header = partial.header->header;
                m_incomplete.push_back({.group = Group::Incomplete,
                                        .name = encodingOf(header.networkName).toUtf8(header.fileName),
                                        .path = path});
                continue;
            }
        }
        m_received.push_back({.group = Group::Received, .name = name, .path = path});
    }
}

const platform::TextEncoding& ReceivedFilesModel::encodingOf(std::string_view networkName) const
{
    // A partial file's name is read as its network reads text while that network is open.
    for (const auto& network : m_uses.networks.all()) {
        if (network->name == networkName) {
            return network->encoding();
        }
    }
    return platform::TextEncoding::windows1252();
}

void ReceivedFilesModel::open(const Row& row)
{
    m_uses.messaging.askQuestion(row.name + std::string(cautionText), messaging::QuestionCode::openFile,
                                 {.path = row.path});
}

ReceivedFilesModel::SaveResult ReceivedFilesModel::saveAs(const Row& row, const std::string& target)
{
    // Saving a file onto itself (or onto another name of it) must never cost the file.
    if (platform::sameFile(row.path, target)) {
        return SaveResult::SameFile;
    }
    // The copy must succeed before the original is unlinked, so a failed save leaves the download
    // in place.
    if (!platform::copyFileReplacing(row.path, target)) {
        return SaveResult::Failed;
    }
    ::unlink(row.path.c_str());
    m_uses.files.filesChanged();
    return SaveResult::Moved;
}

void ReceivedFilesModel::resume(const Row& row)
{
    if (files::ProgressModel* running = m_uses.files.findReception(row.path)) {
        m_uses.files.uses().view.open(running);
        return;
    }
    const std::optional<files::ParsedHeader> parsed = files::PartialFile::readHeader(row.path);
    if (!parsed) {
        return;
    }
    const files::PartialHeader& header = parsed->header;
    core::Network* network = nullptr;
    for (const auto& candidate : m_uses.networks.all()) {
        if (candidate->name == header.networkName) {
            network = candidate.get();
            break;
        }
    }
    if (network == nullptr) {
        m_uses.messaging.showMessage(header.networkName + std::string(networkNotFoundText));
        return;
    }
    core::Port* port = network->findPort(header.portNumber);
    if (port == nullptr) {
        m_uses.messaging.showMessage(platform::formatText("Port %.2i", header.portNumber) + " @ " +
                                     network->name + std::string(portNotFoundText));
        return;
    }
    for (const auto& user : port->users()) {
        if (sameField(*port, header.peerNick, user->nick) &&
            sameField(*port, header.peerWorkstation, user->computerName)) {
            m_uses.files.requestFile(*user, header.folder + "\\" + header.fileName, {});
            return;
        }
    }
    m_uses.messaging.showMessage(network->encoding().toUtf8(header.peerNick + std::string(unknownUserText) +
                                                            core::roomDescription(port->mainRoom())));
}

void ReceivedFilesModel::remove(const Row& row)
{
    if (row.group == Group::Incomplete) {
        // If the reception has ended since the list was read, none is found and the row is deleted
        // like a received file, after the question.
        if (files::ProgressModel* running = m_uses.files.findReception(row.path)) {
            m_uses.files.stopTransfer(running->serial());
            return;
        }
    }
    m_uses.messaging.askQuestion(row.name + std::string(deleteQuestionText),
                                 messaging::QuestionCode::deleteFile, {.path = row.path});
}

} // namespace veskar::app
