/*
 * Prints the state of running file transfers and stops one by its number, working on the map of
 * open transfers that the rest of the class keeps.
 */
#include "console/console_frontend.h"
#include "files/progress_model.h"

#include <charconv>

namespace veskar::console {

std::string ConsoleFrontend::transferLine(int number, const files::ProgressModel& window) const
{
    return "(transfer) " + std::to_string(number) + " File: " + utf8(window.fileText()) + "  " +
           window.peerLabel() + " " + utf8(window.peerText()) + "  " + window.progressText();
}

void ConsoleFrontend::cmdTransfers(std::string_view)
{
    if (m_transfers.empty()) {
        print("No file transfer is under way.");
        return;
    }
    for (const auto& [number, shown] : m_transfers) {
        print(transferLine(number, *shown.model) + "  Rate: " + shown.model->rateText() +
              "  Time left: " + shown.model->timeLeftText());
    }
}

void ConsoleFrontend::cmdStop(std::string_view rest)
{
    int number = 0;
    // The parse result is not checked: text without a leading number leaves 0, which matches no
    // transfer because numbering starts at 1. "12abc" is read as 12.
    std::from_chars(rest.data(), rest.data() + rest.size(), number);
    const auto found = m_transfers.find(number);
    if (found == m_transfers.end()) {
        print("No transfer " + std::string(rest) + "; :transfers lists them.");
        return;
    }
    // Printed before stop(), since stopping removes the map entry and leaves the iterator
    // unusable.
    print("(transfer) " + std::to_string(number) + " stopped.");
    found->second.model->stop(); // closes the window, which takes it off the list
}

void ConsoleFrontend::relayConnectionEvent(std::string_view text)
{
    print("(ovix) " + utf8(text));
}

} // namespace veskar::console
