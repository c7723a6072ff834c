#pragma once

#include <istream>
#include <ostream>

#include "uninstaller/tidyout_app.h"

namespace veskar::tidyout {

// Tidyout without a display: the messages and the question as lines, the answer read from a line
// of input (no line at all is No), and each step's result printed as it comes.
class TerminalFrontend final : public Frontend {
public:
    TerminalFrontend(std::istream& in, std::ostream& out) : m_in(in), m_out(out) {}

    void showMessage(std::string_view text, MessageIcon icon) override;
    bool askYesNo(std::string_view text) override;
    DialogOutcome runDialog(UninstallDialog& dialog) override;

private:
    std::istream& m_in;
    std::ostream& m_out;
};

}  // namespace veskar::tidyout
