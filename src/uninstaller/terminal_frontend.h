#pragma once

#include "uninstaller/tidyout_app.h"

#include <istream>
#include <ostream>

namespace veskar::tidyout {

// Tidyout without a display: the messages and the question as lines, the answer read from a line
// of input (no line at all is No), and each step's result printed as it comes.
class TerminalFrontend final : public Frontend {
public:
    // echoAnswers: the input is not a terminal, so the answer read is printed to keep the lines
    // readable.
    TerminalFrontend(std::istream& in, std::ostream& out, bool echoAnswers = false)
        : m_in(in), m_out(out), m_echoAnswers(echoAnswers)
    {
    }

    void showMessage(std::string_view text, MessageIcon icon) override;
    bool askYesNo(std::string_view text) override;
    DialogOutcome runDialog(UninstallDialog& dialog) override;

private:
    std::istream& m_in;
    std::ostream& m_out;
    bool m_echoAnswers;
};

} // namespace veskar::tidyout
