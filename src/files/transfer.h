#pragma once

#include "core/serial.h"
#include "core/user_id.h"
#include "files/file_packets.h"
#include "files/partial_file.h"
#include "files/pull_pipeline.h"
#include "platform/event_loop.h"
#include "platform/guest_path.h"
#include "platform/text_encoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veskar::core {
class Port;
struct PeerUser;
} // namespace veskar::core

namespace veskar::files {

class FileServices;

enum class Direction : std::uint8_t { Receiving, Sending };

// What a transfer wants done after it handled something. Closing always happens outside the
// transfer, because closing destroys it.
enum class TransferStep : std::uint8_t {
    Continue,
    Close, // close the window without telling the peer
    Stop,  // tell the peer it is stopped, then close
};

// One side of a file transfer, owned by its progress window. The receiver pulls: it keeps a few
// FileGets for consecutive blocks outstanding (PullPipeline), each answered by one FileSend of at
// most 384 bytes, and asks again when the round trips it measured say an answer is overdue.
// Texts are wire texts.
class Transfer {
public:
    // Timer ticks without a FileGet before the sender repeats its opening FileSend.
    static constexpr std::uint8_t retryTicks = 2;
    // A sender that has heard no FileGet for this long, before it served the last byte, gives up:
    // the receiver went away without a word.
    static constexpr std::uint64_t receiverSilenceMsMax = 60000;
    // A sender that has sent the last byte still answers repeated FileGets (its last FileSend may
    // have been lost) until the receiver says it finished or this many idle ticks have passed.
    static constexpr std::uint8_t lingerTicks = 15;
    // How much of the file a sender reads at once.
    static constexpr std::size_t readAheadBytes = 64 * 1024;

    Transfer(FileServices& services, Direction direction, std::uint32_t handle, const core::Port& port,
             const core::PeerUser& peer, std::string folder, std::string fileName, std::uint32_t fileSize,
             std::uint32_t peerHandle);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    Direction direction() const { return m_direction; }
    bool receiving() const { return m_direction == Direction::Receiving; }
    std::uint32_t handle() const { return m_handle; }
    std::uint32_t peerHandle() const { return m_peerHandle; }
    // The file's name and folder as the peer's network sent them (wire text).
    const std::string& fileName() const { return m_fileName; }
    // The file's name as its people read it (UTF-8).
    std::string shownFileName() const { return m_encoding->toUtf8(m_fileName); }
    // The encoding of the network the transfer started on.
    const platform::TextEncoding& encoding() const { return *m_encoding; }
    const std::string& folder() const { return m_folder; }
    std::uint32_t fileSize() const { return m_fileSize; }
    std::uint32_t offset() const { return m_offset; }
    const std::string& peerNick() const { return m_peerNick; }
    const std::string& peerWorkstation() const { return m_peerWorkstation; }
    std::uint8_t portNumber() const { return m_portNumber; }
    const std::string& networkName() const { return m_networkName; }
    core::Serial networkSerial() const { return m_networkSerial; }
    core::Serial portSerial() const { return m_portSerial; }
    core::Serial peerSerial() const { return m_peerSerial; }
    const core::UserId& peerId() const { return m_peerId; }
    const std::string& partialPath() const { return m_partial.path(); }
    // Receiving: the reception has not finished and its partial file is open.
    bool partialOpen() const { return receiving() && m_partial.valid(); }
    // Sending: the last byte went out.
    bool done() const { return m_done; }

    // Receiving: adopts or creates the partial file; offset continues after what it holds.
    void openPartial(const std::string& downloadsFolder);
    // Sending: the source, or an invalid handle when it could not be opened.
    void setSource(platform::UniqueFd source) { m_source = std::move(source); }

    // The first packet once the peer's handle is known: a FileGet, or the opening FileSend.
    void begin();
    TransferStep onFileGet(const FileGetFields& get);
    TransferStep onFileSend(const FileSendFields& send);
    // The 2000 ms tick, after the window took its rate sample; stalled says no byte moved.
    TransferStep tick(bool stalled);
    // Receiving: the wait for an answer ran out (FileServices calls it from the retry timer).
    TransferStep onRetryTimer();
    // Receiving: the pull once the sender's handle is known; nothing before.
    const PullPipeline* pull() const { return m_pull ? &*m_pull : nullptr; }
    // Tells the peer the transfer is stopped, when its handle is known and it is still there.
    void sendStopNotice();
    // Closes the source or the partial file (the partial file stays on disk).
    void closeFile();

private:
    // Sending: the receiver has everything; said once, in the port's chat.
    void tellCompleted();
    void startPull();
    void pump();
    void armRetry();
    void sendFileGet(std::uint32_t offset);
    void sendOpening();
    std::uint64_t nowMs() const;
    TransferStep serve(std::uint32_t from);
    TransferStep finish();

    FileServices& m_services;
    Direction m_direction;
    std::uint32_t m_handle;
    std::uint32_t m_peerHandle;
    std::string m_folder;
    std::string m_fileName;
    std::uint32_t m_fileSize;
    std::uint32_t m_offset = 0;
    const platform::TextEncoding* m_encoding;
    core::Serial m_networkSerial;
    core::Serial m_portSerial;
    core::Serial m_peerSerial;
    core::UserId m_peerId;
    std::string m_peerNick;
    std::string m_peerWorkstation;
    std::uint8_t m_portNumber;
    std::string m_networkName;
    platform::UniqueFd m_source;
    // The sender reads the file ahead in large pieces and answers each request from memory: one
    // system call per piece instead of one per 384-byte block.
    std::vector<std::uint8_t> m_readAhead;
    std::uint32_t m_readAheadFrom = 0;
    PartialFile m_partial;
    std::optional<PullPipeline> m_pull;
    platform::TimerId m_retryTimer = 0;
    std::uint64_t m_retryDueMs = 0;
    std::uint64_t m_lastHeardMs = 0;
    std::uint8_t m_retryCountdown = retryTicks;
    std::uint8_t m_lingerCountdown = lingerTicks;
    bool m_done = false;
    bool m_completionTold = false;
    bool m_heardFromPeer = false;
};

} // namespace veskar::files
