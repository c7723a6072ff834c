/*
 * Keeps the icon changes in the order they arrive and counts the beeps, so that a test can read
 * both back from public members; chat lines and message boxes are dropped without a trace.
 */
#pragma once

#include "app/frontend.h"

#include <string>
#include <string_view>
#include <vector>

namespace veskar::test {

// Records what the notification services tell the front end.
class RecordingFrontend final : public app::Frontend {
public:
    void showLine(core::Room&, app::LineKind, std::string_view) override {}
    void messageBox(std::string_view) override {}
    void showProgramIcon(app::ProgramIcon icon) override { programIcons.push_back(icon); }
    void showFilesIcon(app::FilesIcon icon) override { filesIcons.push_back(icon); }
    void beep() override { ++beeps; }

    std::vector<app::ProgramIcon> programIcons;
    std::vector<app::FilesIcon> filesIcons;
    int beeps = 0;
};

} // namespace veskar::test
