#pragma once

#include "core/presentation_model.h"
#include "core/serial.h"
#include "files/transfer.h"
#include "platform/event_loop.h"

#include <cstdint>
#include <memory>
#include <string>

namespace veskar::files {

class FileServices;

// The model of a transfer's progress window (caption: the file's name). It owns its transfer:
// the transfer lives exactly as long as the window. Texts are UTF-8, as the user reads them.
class ProgressModel : public core::PresentationModel {
public:
    static constexpr std::uint32_t rateTickMs = 2000;
    static constexpr std::uint32_t percentMax = 100;

    // Opens the window over a transfer whose file is already open, starts its rate timer and sends
    // the transfer's first packet.
    ProgressModel(FileServices& services, std::unique_ptr<Transfer> transfer, std::string peerText);
    // Stops the timer and tells the front end; the transfer's file closes.
    ~ProgressModel();
    ProgressModel(const ProgressModel&) = delete;
    ProgressModel& operator=(const ProgressModel&) = delete;

    core::Serial serial() const { return m_serial; }
    Transfer& transfer() { return *m_transfer; }
    const Transfer& transfer() const { return *m_transfer; }

    std::string caption() const { return m_transfer->shownFileName(); }
    std::string fileText() const { return m_transfer->shownFileName(); }
    // "To:" while sending, "From:" while receiving.
    std::string peerLabel() const { return m_transfer->receiving() ? "From:" : "To:"; }
    // The peer's nick, " # " and the description of the port's main room.
    const std::string& peerText() const { return m_peerText; }
    std::string progressText() const;
    const std::string& rateText() const { return m_rateText; }
    const std::string& timeLeftText() const { return m_timeLeftText; }
    std::uint32_t percent() const;
    static constexpr std::string_view stopButtonText = "&Stop";

    // "&Stop": the transfer stops once the loop comes back to it.
    void stop();
    // The rate sample every 2000 ms; returns whether the sample saw no progress.
    bool sampleRate();

private:
    FileServices& m_services;
    core::Serial m_serial = core::nextSerial();
    std::unique_ptr<Transfer> m_transfer;
    std::string m_peerText;
    std::string m_rateText = "?";
    std::string m_timeLeftText = "?";
    std::uint64_t m_lastTimeSeconds = 0;
    std::uint32_t m_lastOffset = 0;
    platform::TimerId m_timer = 0;
};

} // namespace veskar::files
