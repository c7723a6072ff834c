#include "files/transfer.h"

#include "core/network.h"
#include "core/peer_user.h"
#include "core/port.h"
#include "files/file_services.h"
#include "files/local_names.h"
#include "files/transfer_texts.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <unistd.h>

namespace veskar::files {

namespace {

constexpr std::string_view sourceErrorText = ": Source file error. Unable to open file";
constexpr std::string_view targetErrorText = ": Target file creation error. Check your downloads directory";
constexpr std::string_view senderSilentText =
    ": the sender stopped answering. The partial file is kept for resume at ";
constexpr std::string_view receiverSilentText = ": the receiver stopped answering";

} // namespace

Transfer::Transfer(FileServices& services, Direction direction, std::uint32_t handle, const core::Port& port,
                   const core::PeerUser& peer, std::string folder, std::string fileName,
                   std::uint32_t fileSize, std::uint32_t peerHandle)
    : m_services(services), m_direction(direction), m_handle(handle), m_peerHandle(peerHandle),
      m_folder(std::move(folder)), m_fileName(std::move(fileName)), m_fileSize(fileSize),
      m_encoding(&port.network().encoding()), m_networkSerial(port.network().serial()),
      m_portSerial(port.serial()), m_peerSerial(peer.serial), m_peerId(peer.id), m_peerNick(peer.nick),
      m_peerWorkstation(peer.computerName), m_portNumber(port.number()), m_networkName(port.network().name),
      m_lastHeardMs(nowMs())
{
}

Transfer::~Transfer()
{
    if (m_retryTimer != 0) {
        m_services.loop().cancelTimer(m_retryTimer);
    }
}

std::uint64_t Transfer::nowMs() const
{
    return m_services.loop().clock().monotonicMs();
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
        startPull();
        pump();
    } else {
        sendOpening();
    }
}

void Transfer::startPull()
{
    if (!m_pull) {
        m_pull.emplace(m_fileSize, static_cast<std::uint32_t>(fileChunkBytesMax), m_offset, nowMs());
    }
}

void Transfer::pump()
{
    for (std::uint32_t offset : m_pull->take(nowMs())) {
        sendFileGet(offset);
    }
    armRetry();
}

void Transfer::armRetry()
{
    const auto due = m_pull ? m_pull->nextDeadlineMs() : std::nullopt;
    if (!due) {
        return; // an armed timer finds nothing to do and is not armed again
    }
    // A timer that runs out earlier than needed only arms itself anew.
    if (m_retryTimer != 0 && m_retryDueMs <= *due) {
        return;
    }
    platform::EventLoop& loop = m_services.loop();
    if (m_retryTimer != 0) {
        loop.cancelTimer(m_retryTimer);
    }
    const std::uint64_t now = nowMs();
    const auto waitMs = static_cast<std::uint32_t>(*due > now ? *due - now : 0);
    m_retryDueMs = *due;
    m_retryTimer = loop.startOneShot(waitMs, [this] {
        m_retryTimer = 0;
        m_services.retryDue(*this);
    });
}

TransferStep Transfer::onRetryTimer()
{
    if (!receiving() || !m_pull) {
        return TransferStep::Continue;
    }
    if (m_pull->silent(nowMs())) {
        // The partial file stays for a later resume; closing it first spares the question.
        m_partial.close();
        m_services.transferNotice(*this, m_fileName + std::string(senderSilentText) +
                                             std::to_string(progressPercent(m_offset, m_fileSize)) + " %");
        return TransferStep::Stop;
    }
    pump();
    return TransferStep::Continue;
}

void Transfer::sendFileGet(std::uint32_t offset)
{
    core::Packet get = makeFileGet(m_peerId, FileGetFields{m_handle, m_peerHandle, offset});
    m_services.sendToPeer(*this, get);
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

void Transfer::tellCompleted()
{
    if (!m_completionTold) {
        m_completionTold = true;
        m_services.sendingFinished(*this);
    }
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
    m_lastHeardMs = nowMs();
    m_peerHandle = get.receiverHandle;
    if (get.offset == stopOffset) {
        if (m_done) {
            tellCompleted();
        }
        return TransferStep::Close;
    }
    if (!m_source.valid()) {
        m_services.messageBox(shownFileName() + std::string(sourceErrorText));
        return TransferStep::Stop;
    }
    m_lingerCountdown = lingerTicks;
    return serve(get.offset);
}

TransferStep Transfer::serve(std::uint32_t from)
{
    // Never more than the size announced, even when the file has grown since.
    const std::size_t wanted =
        from < m_fileSize ? std::min<std::size_t>(fileChunkBytesMax, m_fileSize - from) : 0;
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
                m_services.messageBox(shownFileName() + std::string(sourceErrorText));
                return TransferStep::Stop;
            }
        }
        const std::size_t at = from - m_readAheadFrom;
        block =
            std::span<const std::uint8_t>(m_readAhead).subspan(at, std::min(wanted, m_readAhead.size() - at));
    }
    const auto count = static_cast<std::uint32_t>(block.size());
    core::Packet answer = makeFileSend(m_peerId, m_handle, m_peerHandle, from, block);
    m_services.sendToPeer(*this, answer);
    // Questions come ahead of each other and are repeated: what was sent is the furthest answer.
    m_offset = std::max(m_offset, std::min<std::uint32_t>(from + count, m_fileSize));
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
    const bool firstContact = !m_pull;
    m_heardFromPeer = true;
    m_peerHandle = send.senderHandle;
    if (!m_partial.valid()) {
        m_services.messageBox(shownFileName() + std::string(targetErrorText));
        return TransferStep::Stop;
    }
    if (std::uint64_t{send.offset} + send.data.size() > m_fileSize) {
        return TransferStep::Continue; // would run past the file: not from a sound sender
    }
    startPull(); // an offer's opening FileSend brings the sender's handle
    // Only bytes not had before move anything: a stale or repeated block asks for nothing, or
    // every duplicate would start a chain of requests that never ends.
    const bool fresh = m_pull->onBlock(send.offset, send.data, nowMs());
    if (fresh) {
        const bool stored =
            m_pull->drain([this](std::span<const std::uint8_t> piece) { return m_partial.append(piece); });
        m_offset = m_pull->written();
        if (!stored) {
            m_services.messageBox(shownFileName() + std::string(targetErrorText));
            return TransferStep::Stop;
        }
    }
    if (m_offset >= m_fileSize) {
        return finish();
    }
    if (fresh || firstContact) {
        pump();
    }
    return TransferStep::Continue;
}

TransferStep Transfer::finish()
{
    const std::string partialPath = m_partial.path();
    const auto saved =
        m_partial.copyOut(m_services.downloadsFolder(), localFileName(*m_encoding, m_fileName));
    m_partial.close();
    if (!saved) {
        m_services.messageBox(shownFileName() + std::string(targetErrorText));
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
        if (--m_lingerCountdown > 0) {
            return TransferStep::Continue;
        }
        // Nothing more was asked for: the last block arrived even if the receiver's word did not.
        tellCompleted();
        return TransferStep::Close;
    }
    if (receiving()) {
        // What came lately goes to disk at least every tick, for a resume after a crash.
        m_partial.flush();
        return TransferStep::Continue; // its questions run on the retry timer
    }
    if (nowMs() - m_lastHeardMs >= receiverSilenceMsMax) {
        m_services.transferNotice(*this, m_fileName + std::string(receiverSilentText));
        return TransferStep::Stop;
    }
    if (stalled && !m_heardFromPeer && m_peerHandle != 0 && --m_retryCountdown == 0) {
        sendOpening();
    }
    return TransferStep::Continue;
}

} // namespace veskar::files
