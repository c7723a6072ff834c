/*
 * Runs the uninstall dialog over plain text streams, flushing each prompt and result so that it
 * shows before the program waits or works on.
 */
#include "uninstaller/terminal_frontend.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace veskar::tidyout {

void TerminalFrontend::showMessage(std::string_view text, MessageIcon icon)
{
    m_out << messageCaption << (icon == MessageIcon::Error ? " (error): " : ": ") << text << '\n';
    m_out.flush();
}

bool TerminalFrontend::askYesNo(std::string_view text)
{
    m_out << messageCaption << ":\n" << text << " [y/N] ";
    m_out.flush();
    std::string answer;
    // End of input: finish the prompt's line and answer No.
    if (!std::getline(m_in, answer)) {
        m_out << '\n';
        return false;
    }
    if (m_echoAnswers) {
        m_out << answer << '\n';
    }
    std::string word;
    for (const char c : answer) {
        // Drops all white space, so " Yes\r" becomes "yes". The casts matter because these
        // functions are undefined for negative char values.
        if (!std::isspace(static_cast<unsigned char>(c))) {
            word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    return word == "y" || word == "yes";
}

DialogOutcome TerminalFrontend::runDialog(UninstallDialog& dialog)
{
    m_out << dialogCaption << " - " << dialog.titleLine() << '\n';
    std::array<bool, stepCount> printed{};
    // The steps run inside this call. It refreshes before and after each step and once at the end,
    // 9 times in all, so printed keeps each result to one line.
    dialog.uninstall([&] {
        for (std::size_t step = 0; step < stepCount; ++step) {
            const StepState state = dialog.stepState(step);
            if (state == StepState::Waiting || printed[step]) {
                continue;
            }
            printed[step] = true;
            m_out << "  " << stepLabels[step] << ": " << (state == StepState::Succeeded ? "done" : "failed")
                  << '\n';
            m_out.flush();
        }
    });
    return dialog.outcome().value_or(DialogOutcome::Cancelled);
}

} // namespace veskar::tidyout
