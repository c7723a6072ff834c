#include "files/file_services.h"

#include "core/chat_feed.h"
#include "core/chat_views.h"
#include "core/network.h"
#include "core/networks.h"
#include "core/port.h"
#include "core/presence.h"
#include "core/settings.h"
#include "core/wire_text.h"
#include "files/file_views.h"
#include "files/local_names.h"
#include "files/port_files.h"
#include "files/progress_model.h"
#include "files/shell_runner.h"
#include "files/transfer_texts.h"
#include "permissions/request_sender.h"
#include "platform/byte_io.h"
#include "platform/event_loop.h"
#include "platform/host_info.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace veskar::files {

namespace {

constexpr std::string_view keepPartialText =
    ": File was not completely received. Do you want to keep target file for later resume?";
constexpr std::string_view fileTooLargeText = ": File too large. Files of 4 GB or more cannot be transferred";
constexpr std::string_view noSuchFileText = "No such file";
constexpr std::string_view defaultDownloadsName = "/Veskar files";

std::vector<std::uint8_t> pathExtra(std::string_view wirePath)
{
    platform::ByteBuffer extra;
    extra.cString(wirePath);
    return extra.take();
}

} // namespace

FileServices::FileServices(Uses uses)
    : m_uses(uses), m_runner(std::make_unique<ShellRunner>(uses.loop)),
      m_nextHandle(static_cast<std::uint32_t>(uses.loop.clock().wallSeconds()) * 2654435761u)
{
    runFile = [this](const std::string& path, const std::string& parameters) {
        return m_runner->run(path, parameters);
    };
}

// Defined here because destroying m_runner needs the complete ShellRunner, which the header only
// declares.
FileServices::~FileServices() = default;

void FileServices::forEachPort(const std::function<void(core::Port&)>& fn) const
{
    for (const auto& network : m_uses.networks.all()) {
        for (const auto& port : network->ports()) {
            fn(*port);
        }
    }
}

// ---------------------------------------------------------------- transfers

std::uint32_t FileServices::freshHandle()
{
    // The counter may wrap, so a handle is tested against the open transfers of all ports, not
    // just the one being served. Zero is skipped because it stands for no transfer:
    // addressedWindow ignores it and sendRequestedFile returns it for failure.
    for (;;) {
        const std::uint32_t handle = m_nextHandle++;
        if (handle != 0 && !handleInUse(handle)) {
            return handle;
        }
    }
}

bool FileServices::handleInUse(std::uint32_t handle) const
{
    bool used = false;
    forEachPort([&](core::Port& port) {
        for (const auto& window : files::portFiles(port).transfers) {
            used = used || window->transfer().handle() == handle;
        }
    });
    return used;
}

ProgressModel* FileServices::createTransfer(Direction direction, core::Port& port, core::PeerUser& peer,
                                            std::string folder, std::string fileName, std::uint32_t fileSize,
                                            std::uint32_t peerHandle, platform::UniqueFd source)
{
    if (files::portFiles(port).transfers.size() >= transfersPerPortMax) {
        return nullptr;
    }
    auto transfer = std::make_unique<Transfer>(*this, direction, freshHandle(), port, peer, std::move(folder),
                                               std::move(fileName), fileSize, peerHandle);
    const bool receiving = transfer->receiving();
    if (receiving) {
        transfer->openPartial(downloadsFolder());
    }
    std::string line = (receiving ? "Receiving file " : "Sending file ") + transfer->fileName();
    if (receiving && transfer->offset() > 0) {
        const std::uint32_t percent = progressPercent(transfer->offset(), transfer->fileSize());
        line += ", resuming at " + std::to_string(percent) + " %";
    }
    m_uses.feed.systemNotice(port.mainRoom(), line);
    m_uses.feed.playSound("VskFile");
    if (receiving) {
        filesChanged();
    } else {
        transfer->setSource(std::move(source));
    }
    const std::string peerText =
        port.network().encoding().toUtf8(peer.nick + " # " + core::roomDescription(port.mainRoom()));
    files::portFiles(port).transfers.push_back(
        std::make_unique<ProgressModel>(*this, std::move(transfer), peerText));
    ProgressModel& window = *files::portFiles(port).transfers.back();
    window.transfer().begin();
    return &window;
}

// Finds the window a packet is meant for among those of the port it arrived on. The first transfer
// with the handle settles the matter: if the sender is not its peer the result is nullptr, and the
// search does not go on.
template <class Fields> static ProgressModel* addressedWindow(core::Port& port, const core::Packet& packet)
{
    const std::uint32_t handle = addressedHandle(packet);
    for (const auto& window : files::portFiles(port).transfers) {
        const Transfer& transfer = window->transfer();
        if (handle == 0 || transfer.handle() != handle) {
            continue;
        }
        // Only the peer the transfer was made with, and only while it is the same user record.
        const core::PeerUser* peer = port.findUserBySerial(transfer.peerSerial());
        // Three ids must agree: the packet's sender, the user record as it is now, and the
        // transfer's peerId. A record whose id has changed since no longer matches.
        if (!peer || peer->id != core::senderOf(packet) || transfer.peerId() != peer->id) {
            return nullptr;
        }
        return window.get();
    }
    return nullptr;
}

void FileServices::onFileGet(core::Port& port, const core::Packet& packet)
{
    if (ProgressModel* window = addressedWindow<FileGetFields>(port, packet)) {
        act(port, *window, window->transfer().onFileGet(readFileGet(packet)));
    }
}

void FileServices::onFileSend(core::Port& port, const core::Packet& packet)
{
    // The packet is read before its window is looked up, so one with an excessive length leaves
    // the transfer untouched.
    const auto fields = readFileSend(packet);
    if (!fields) {
        return;
    }
    if (ProgressModel* window = addressedWindow<FileSendFields>(port, packet)) {
        act(port, *window, window->transfer().onFileSend(*fields));
    }
}

// Stop closes the window and tells the peer; any other step but Continue closes it silently. The
// window may be destroyed on return, so callers must not use it afterwards.
void FileServices::act(core::Port& port, ProgressModel& window, TransferStep step)
{
    if (step != TransferStep::Continue) {
        closeWindow(port, window, step == TransferStep::Stop);
    }
}

void FileServices::closeWindow(core::Port& port, ProgressModel& window, bool notifyPeer)
{
    if (notifyPeer) {
        window.transfer().sendStopNotice();
    }
    const bool ask = window.transfer().partialOpen();
    const std::string path = window.transfer().partialPath();
    const std::string text = window.transfer().shownFileName() + std::string(keepPartialText);
    auto& list = files::portFiles(port).transfers;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& w) { return w.get() == &window; });
    if (it == list.end()) {
        return;
    }
    std::unique_ptr<ProgressModel> closing = std::move(*it);
    list.erase(it);
    closing.reset();
    if (ask) {
        std::weak_ptr<FileServices> weak = weak_from_this();
        m_uses.view.askKeepPartialFile(text, [weak, path](bool keep) {
            auto self = weak.lock();
            // A resumed reception may have taken the file up again meanwhile.
            if (!keep && self && !self->partialInUse(path)) {
                ::unlink(path.c_str());
                self->filesChanged();
            }
        });
    }
}

// Gives the port together with the window, since closing needs both; both are null for an unknown
// serial. The pointers hold only until the window is closed, so callers use them at once and do
// not store them.
std::pair<core::Port*, ProgressModel*> FileServices::locate(core::Serial serial) const
{
    std::pair<core::Port*, ProgressModel*> found{nullptr, nullptr};
    forEachPort([&](core::Port& port) {
        for (const auto& window : files::portFiles(port).transfers) {
            if (window->serial() == serial) {
                found = {&port, window.get()};
            }
        }
    });
    return found;
}

ProgressModel* FileServices::findWindow(core::Serial serial) const
{
    return locate(serial).second;
}

void FileServices::stopTransfer(core::Serial serial)
{
    auto [port, window] = locate(serial);
    if (window) {
        closeWindow(*port, *window, true);
    }
}

void FileServices::tickWindow(core::Serial serial)
{
    auto [port, window] = locate(serial);
    if (window) {
        // The rate is sampled first because tick takes its verdict on whether the transfer has
        // stalled.
        const bool stalled = window->sampleRate();
        act(*port, *window, window->transfer().tick(stalled));
    }
}

ProgressModel* FileServices::findReception(const std::string& partialPath) const
{
    ProgressModel* found = nullptr;
    forEachPort([&](core::Port& port) {
        for (const auto& window : files::portFiles(port).transfers) {
            // A matching path is not enough: a transfer whose partial file is no longer open does
            // not count as using it.
            if (window->transfer().partialOpen() && window->transfer().partialPath() == partialPath) {
                found = window.get();
            }
        }
    });
    return found;
}

bool FileServices::partialInUse(const std::string& path) const
{
    return findReception(path) != nullptr;
}

// Looks the port up by its serials each time, so a port that has closed gives nullptr and not a
// dangling pointer.
core::Port* FileServices::portOf(const Transfer& transfer) const
{
    return m_uses.networks.findPort(transfer.networkSerial(), transfer.portSerial());
}

core::PeerUser* FileServices::peerOf(const Transfer& transfer) const
{
    core::Port* port = portOf(transfer);
    return port ? port->findUserBySerial(transfer.peerSerial()) : nullptr;
}

// True means that the packet was handed to the port's link, not that it arrived. A port without a
// link counts as a failure, like a missing user.
bool FileServices::sendToPeer(const Transfer& transfer, core::Packet& packet)
{
    core::Port* port = portOf(transfer);
    core::PeerUser* peer = port ? port->findUserBySerial(transfer.peerSerial()) : nullptr;
    if (!peer || !port->link()) {
        return false;
    }
    // The target is written anew from the user's present record, whatever the packet was made
    // with.
    packet.setTarget(peer->id.address, peer->id.slot);
    port->link()->send(packet);
    return true;
}

void FileServices::messageBox(std::string_view text)
{
    m_uses.chatView.messageBox(text);
}

std::string FileServices::downloadsFolder() const
{
    const std::string& folder = m_uses.settings.downloadsDirectory;
    // With no folder set and a home of /home/u, this gives /home/u/Veskar files.
    return folder.empty() ? m_uses.host.homeDir() + std::string(defaultDownloadsName) : folder;
}

void FileServices::receptionFinished(const Transfer& transfer)
{
    filesChanged();
    if (core::Port* port = portOf(transfer)) {
        const std::string text = transferCompletedText + transfer.fileName();
        m_uses.feed.systemNotice(port->mainRoom(), text);
        // Answering it shows the received files.
        const platform::TextEncoding& encoding = port->network().encoding();
        m_uses.chatView.callAttention(
            core::Attention{.opens = core::Attention::Opens::ReceivedFiles,
                            .title = encoding.toUtf8(core::roomDescription(port->mainRoom())),
                            .text = encoding.toUtf8(text)});
    }
}

void FileServices::sendingFinished(const Transfer& transfer)
{
    if (core::Port* port = portOf(transfer)) {
        const std::string text = transferCompletedText + transfer.fileName();
        m_uses.feed.systemNotice(port->mainRoom(), text);
        m_uses.feed.callAttention(port->mainRoom(), core::roomDescription(port->mainRoom()), text);
    }
}

void FileServices::transferNotice(const Transfer& transfer, const std::string& text)
{
    if (core::Port* port = portOf(transfer)) {
        m_uses.feed.systemNotice(port->mainRoom(), text);
    }
}

platform::EventLoop& FileServices::loop() const
{
    return m_uses.loop;
}

void FileServices::retryDue(Transfer& transfer)
{
    core::Port* port = portOf(transfer);
    if (!port) {
        return;
    }
    // The transfer is matched by address within its port's list, and its timer is acted on only if
    // it is still listed there.
    for (const auto& window : files::portFiles(*port).transfers) {
        if (&window->transfer() == &transfer) {
            act(*port, *window, transfer.onRetryTimer());
            // act may have erased the entry this loop stands on, so the loop must not continue.
            return;
        }
    }
}

void FileServices::filesChanged()
{
    m_uses.downloads.downloadsChanged();
}

// ---------------------------------------------------------------- asking and offering

void FileServices::requestFile(core::PeerUser& user, std::string_view wirePath, std::string_view password)
{
    core::Port& port = *user.port;
    // A path of 400 bytes passes and one of 401 is refused, before any request is sent.
    if (wirePath.size() > pathCharsMax) {
        m_uses.feed.systemNotice(port.mainRoom(), permissions::pathTooLongText);
        return;
    }
    // The inner packet carries only its type and target; the path travels beside it as the
    // request's extra bytes.
    core::Packet inner(core::PacketType::FileGet);
    inner.setTarget(user.id.address, user.id.slot);
    m_uses.requestSender.send(port, inner, user.id, core::code(core::PacketType::FileGet),
                              permissions::requestTimeoutMs, false, password, pathExtra(wirePath));
}

void FileServices::offerFile(core::PeerUser& user, std::optional<std::string> localPath,
                             std::string_view password, core::Room* room)
{
    core::Port& port = *user.port;
    core::Room& where = room ? *room : port.mainRoom();
    if (!localPath) {
        std::weak_ptr<FileServices> weak = weak_from_this();
        const core::Serial network = port.network().serial();
        const core::Serial portSerial = port.serial();
        const core::Serial userSerial = user.serial;
        const core::Serial roomSerial = where.serial();
        const std::string secret(password);
        m_uses.view.chooseFilesToSend(
            "Select file to send to " + user.displayName,
            [weak, network, portSerial, userSerial, roomSerial, secret](std::vector<std::string> paths) {
                auto self = weak.lock();
                core::Port* found = self ? self->m_uses.networks.findPort(network, portSerial) : nullptr;
                core::PeerUser* to = found ? found->findUserBySerial(userSerial) : nullptr;
                for (std::string& path : paths) {
                    if (to) {
                        self->offerFile(*to, std::move(path), secret, found->findRoomBySerial(roomSerial));
                    }
                }
            });
        return;
    }
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(*localPath, error).lexically_normal();
    if (error || full.string().size() > pathCharsMax) {
        m_uses.feed.systemNotice(where, error ? noSuchFileText : permissions::pathTooLongText);
        return;
    }
    struct stat info {};
    if (::stat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        m_uses.feed.systemNotice(where, noSuchFileText);
        return;
    }
    const platform::TextEncoding& encoding = port.network().encoding();
    const std::string localName = full.filename().string();
    const std::string name = toWire(encoding, localName);
    if (const auto missing = uncarried(encoding, localName); !missing.empty()) {
        // The receiver would get another name, or none it could open again for a resume.
        m_uses.feed.systemNotice(where,
                                 localName + ": " + core::uncarriedText(encoding, missing) +
                                     ". Rename the file to send it, or " +
                                     std::string(core::encodingHintText),
                                 true);
        return;
    }
    if (static_cast<std::uint64_t>(info.st_size) >= fileSizeLimitBytes) {
        m_uses.feed.systemNotice(where, name + std::string(fileTooLargeText), true);
        return;
    }
    platform::ByteBuffer extra;
    extra.u32(static_cast<std::uint32_t>(info.st_size));
    extra.cString(toWire(encoding, full.parent_path().string()));
    extra.cString(name);
    core::Packet inner(core::PacketType::FileSend);
    inner.setTarget(user.id.address, user.id.slot);
    const std::uint32_t token =
        m_uses.requestSender.send(port, inner, user.id, core::code(core::PacketType::FileSend),
                                  permissions::requestTimeoutMs, false, password, extra.data());
    if (token != 0) {
        if (m_offers.size() >= pendingOffersMax) {
            m_offers.erase(m_offers.begin());
        }
        m_offers[{port.serial(), token}] = full.string();
    }
}

void FileServices::sendOfferedFile(core::Port& port, core::PeerUser& granter, std::uint32_t token,
                                   std::span<const std::uint8_t> extra, std::uint32_t peerHandle)
{
    platform::ByteReader in(extra);
    const std::uint32_t size = in.u32();
    const auto folder = in.cString();
    const auto name = in.cString();
    if (!in.ok() || !folder || !name) {
        return;
    }
    const platform::TextEncoding& encoding = port.network().encoding();
    std::string path = toLocal(encoding, *folder) + "/" + toLocal(encoding, *name);
    if (auto it = m_offers.find({port.serial(), token}); it != m_offers.end()) {
        path = it->second; // the exact local name, which the wire text may not spell
        m_offers.erase(it);
    }
    platform::UniqueFd source(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (source.valid() && (::fstat(source.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
                           static_cast<std::uint64_t>(info.st_size) >= fileSizeLimitBytes)) {
        source = platform::UniqueFd();
    }
    createTransfer(Direction::Sending, port, granter, *folder, *name, size, peerHandle, std::move(source));
}

std::uint32_t FileServices::sendRequestedFile(core::Port& port, core::PeerUser& requester,
                                              const std::string& relative)
{
    auto opened = platform::GuestPath::openFile(m_uses.settings.baseDirectory, relative);
    auto entry = platform::GuestPath::resolve(m_uses.settings.baseDirectory, relative);
    if (!opened || !entry) {
        return 0;
    }
    struct stat info {};
    if (::fstat(opened.value->get(), &info) != 0) {
        return 0;
    }
    const platform::TextEncoding& encoding = port.network().encoding();
    const std::string name = toWire(encoding, entry.value->name);
    if (static_cast<std::uint64_t>(info.st_size) >= fileSizeLimitBytes) {
        m_uses.feed.systemNotice(port.mainRoom(), name + std::string(fileTooLargeText));
        return 0;
    }
    ProgressModel* window =
        createTransfer(Direction::Sending, port, requester, toWire(encoding, entry.value->folder), name,
                       static_cast<std::uint32_t>(info.st_size), 0, std::move(*opened.value));
    return window ? window->transfer().handle() : 0;
}

} // namespace veskar::files
