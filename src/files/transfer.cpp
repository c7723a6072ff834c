#include "files/transfer.h"

#include "core/network.h"
#include "core/peer_user.h"
#include "core/port.h"
#include "files/file_services.h"
#include "files/local_names.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <unistd.h>

namespace veskar::files {

namespace {

constexpr std::string_view sourceErrorText = ": Source file error. Unable to open file";
constexpr std::string_view targetErrorText = ": Target file creation error. Check your downloads directory";

} // namespace

Transfer::Transfer(FileServices& services, Direction direction, std::uint32_t handle, const core::Port& port,
                   const core::PeerUser& peer, std::string folder, std::string fileName,
                   std::uint32_t fileSize, std::uint32_t peerHandle)
    : m_services(services), m_direction(direction), m_handle(handle), m_peerHandle(peerHandle),
      m_folder(std::move(folder)), m_fileName(std::move(fileName)), m_fileSize(fileSize),
      m_networkSerial(port.network().serial()), m_portSerial(port.serial()), m_peerSerial(peer.serial),
      m_peerId(peer.id), m_peerNick(peer.nick), m_peerWorkstation(peer.computerName),
      m_portNumber(port.number()), m_networkName(port.network().name)
{
}

void Transfer::openPartial(const std::string& downloadsFolder)
{
    PartialHeader header;
    header.fileSize = m_fileSize;
    header.fileName = m_fileName;
    header.folder = m_folder;
    header.peerNick = m_peerNick;
    header.peerWorkstation = m_peerWorkstation;
    header.portNumber = m_portNumber;
    header.networkName = m_networkName;
    m_partial = PartialFile::openFor(
        downloadsFolder, header, [this](const std::string& path) { return m_services.partialInUse(path); });
    m_offset = m_partial.valid() ? m_partial.storedBytes() : 0;
}

void Transfer::begin()
{
    if (m_peerHandle == 0) {
        return;
    }
    if (receiving()) {
        sendFileGet();
    } else {
        sendOpening();
    }
}

void Transfer::sendFileGet()
{
    core::Packet get = makeFileGet(m_peerId, FileGetFields{m_handle, m_peerHandle, m_offset});
    m_services.sendToPeer(*this, get);
    m_retryCountdown = retryTicks;
}

void Transfer::sendOpening()
{
    core::Packet opening = makeFileSend(m_peerId, m_handle, m_peerHandle, 0, {});
    m_services.sendToPeer(*this, opening);
    m_retryCountdown = retryTicks;
}

void Transfer::sendStopNotice()
{
    if (m_peerHandle == 0) {
        return;
    }
    core::Packet stop = makeFileGet(m_peerId, FileGetFields{m_handle, m_peerHandle, stopOffset});
    m_services.sendToPeer(*this, stop);
}

void Transfer::closeFile()
{
    m_source = platform::UniqueFd();
    m_partial.close();
}

TransferStep Transfer::onFileGet(const FileGetFields& get)
{
    if (receiving()) {
        // The only FileGet a receiver takes is the sender's stop notice.
        return get.offset == stopOffset ? TransferStep::Close : TransferStep::Continue;
    }
    m_heardFromPeer = true;
    m_peerHandle = get.receiverHandle;
    if (get.offset == stopOffset) {
        return TransferStep::Close;
    }
    if (!m_source.valid()) {
        m_services.messageBox(m_fileName + std::string(sourceErrorText));
        return TransferStep::Stop;
    }
    m_lingerCountdown = lingerTicks;
    return serve(get.offset);
}

TransferStep Transfer::serve(std::uint32_t from)
{
    // Never more than the size announced, even when the file has grown since.
    const std::size_t wanted = from < m_fileSize ? std::min<std::size_t>(fileChunkBytesMax, m_fileSize - from) : 0;
    std::span<const std::uint8_t> block;
    if (wanted > 0) {
        const bool held = from >= m_readAheadFrom && from - m_readAheadFrom + wanted <= m_readAhead.size();
        if (!held) {
            const std::size_t piece = std::min<std::size_t>(readAheadBytes, m_fileSize - from);
            m_readAhead.resize(piece);
            ssize_t got = 0;
            do {
                got = ::pread(m_source.get(), m_readAhead.data(), piece, static_cast<off_t>(from));
            } while (got < 0 && errno == EINTR);
            m_readAhead.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
            m_readAheadFrom = from;
            if (got <= 0) {
                // The file shrank or cannot be read: answering empty blocks would stall the receiver.
                m_services.messageBox(m_fileName + std::string(sourceErrorText));
                return TransferStep::Stop;
            }
        }
        const std::size_t at = from - m_readAheadFrom;
        block = std::span<const std::uint8_t>(m_readAhead).subspan(at, std::min(wanted, m_readAhead.size() - at));
    }
    const auto count = static_cast<std::uint32_t>(block.size());
    core::Packet answer = makeFileSend(m_peerId, m_handle, m_peerHandle, from, block);
    m_services.sendToPeer(*this, answer);
    m_offset = std::min<std::uint32_t>(from + count, m_fileSize);
    if (m_offset == m_fileSize) {
        m_done = true;
    }
    return TransferStep::Continue;
}

TransferStep Transfer::onFileSend(const FileSendFields& send)
{
    if (!receiving()) {
        return TransferStep::Continue;
    }
    const bool firstContact = !m_heardFromPeer;
    m_heardFromPeer = true;
    m_peerHandle = send.senderHandle;
    if (!m_partial.valid()) {
        m_services.messageBox(m_fileName + std::string(targetErrorText));
        return TransferStep::Stop;
    }
    if (std::uint64_t{send.offset} + send.data.size() > m_fileSize) {
        return TransferStep::Continue; // would run past the file: not from a sound sender
    }
    bool wrote = false;
    if (!send.data.empty() && send.offset == m_offset) {
        if (!m_partial.append(send.data)) {
            m_services.messageBox(m_fileName + std::string(targetErrorText));
            return TransferStep::Stop;
        }
        m_offset += static_cast<std::uint32_t>(send.data.size());
        wrote = true;
    }
    if (m_offset < m_fileSize) {
        // A stale copy of a block already written was answered when its first copy came; answering
        // it again would start a second chain of requests that never ends.
        if (wrote || firstContact || send.offset > m_offset) {
            sendFileGet();
        }
        return TransferStep::Continue;
    }
    return finish();
}

TransferStep Transfer::finish()
{
    const std::string partialPath = m_partial.path();
    const auto saved = m_partial.copyOut(m_services.downloadsFolder(), localFileName(m_fileName));
    m_partial.close();
    if (!saved) {
        m_services.messageBox(m_fileName + std::string(targetErrorText));
        return TransferStep::Close;
    }
    ::unlink(partialPath.c_str());
    m_services.receptionFinished(*this);
    // The sender keeps answering until it hears this, in case its last block had to be asked again.
    sendStopNotice();
    return TransferStep::Close;
}

TransferStep Transfer::tick(bool stalled)
{
    if (m_done) {
        return --m_lingerCountdown == 0 ? TransferStep::Close : TransferStep::Continue;
    }
    const bool waiting = receiving() || !m_heardFromPeer;
    if (stalled && waiting && m_peerHandle != 0 && --m_retryCountdown == 0) {
        if (receiving()) {
            sendFileGet();
        } else {
            sendOpening();
        }
    }
    return TransferStep::Continue;
}

} // namespace veskar::files
