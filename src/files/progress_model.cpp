/*
 * Keeps what a progress window shows for one transfer. The constructor takes ownership of the
 * transfer, starts a periodic timer and opens the view; ticks go through the services by serial,
 * and sampleRate turns the movement since the last sample into rate and time-left texts.
 */
#include "files/progress_model.h"

#include "core/chat_feed.h"
#include "core/chat_views.h"
#include "core/networks.h"
#include "core/settings.h"
#include "files/file_services.h"
#include "files/file_views.h"
#include "files/port_files.h"
#include "files/transfer_texts.h"
#include "permissions/request_sender.h"
#include "platform/event_loop.h"

namespace veskar::files {

namespace {

constexpr std::uint64_t msPerSecond = 1000;

std::uint64_t nowSeconds(FileServices& services)
{
    return services.uses().loop.clock().monotonicMs() / msPerSecond;
}

} // namespace

ProgressModel::ProgressModel(FileServices& services, std::unique_ptr<Transfer> transfer, std::string peerText)
    : m_services(services), m_transfer(std::move(transfer)), m_peerText(std::move(peerText))
{
    m_lastTimeSeconds = nowSeconds(m_services);
    m_lastOffset = m_transfer->offset();
    // The timer callback holds the serial rather than this, so a tick refers to the window by
    // number and not through a pointer to it.
    const core::Serial serial = m_serial;
    FileServices* owner = &m_services;
    m_timer =
        m_services.uses().loop.startPeriodic(rateTickMs, [owner, serial] { owner->tickWindow(serial); });
    m_services.uses().view.open(this);
}

ProgressModel::~ProgressModel()
{
    m_services.uses().loop.cancelTimer(m_timer);
    m_transfer->closeFile();
    closeViews();
}

std::string ProgressModel::progressText() const
{
    return files::progressText(m_transfer->offset(), m_transfer->fileSize());
}

std::uint32_t ProgressModel::percent() const
{
    return progressPercent(m_transfer->offset(), m_transfer->fileSize());
}

void ProgressModel::stop()
{
    // Posting lets the caller return before the transfer is stopped, and the weak pointer covers
    // services that are gone by then.
    const core::Serial serial = m_serial;
    std::weak_ptr<FileServices> owner = m_services.weak_from_this();
    m_services.uses().loop.post([owner, serial] {
        if (auto services = owner.lock()) {
            services->stopTransfer(serial);
        }
    });
}

bool ProgressModel::sampleRate()
{
    const std::uint64_t now = nowSeconds(m_services);
    const std::uint64_t elapsed = now - m_lastTimeSeconds;
    const std::uint32_t offset = m_transfer->offset();
    // An offset that went back counts as no movement instead of wrapping to a huge number.
    const std::uint64_t moved = offset >= m_lastOffset ? offset - m_lastOffset : 0;
    const std::uint64_t rate = elapsed == 0 ? 0 : moved / elapsed;
    m_lastTimeSeconds = now;
    m_lastOffset = offset;
    m_rateText = files::rateText(rate);
    // A rate of 0 would divide by zero. With 5000 bytes moved in 2 seconds the rate is 2500, and
    // 100000 remaining bytes give 40 seconds.
    m_timeLeftText = rate == 0 ? "?" : files::timeLeftText((m_transfer->fileSize() - offset) / rate);
    changed();
    return moved == 0;
}

} // namespace veskar::files
