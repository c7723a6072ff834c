#pragma once

#include <cstdint>
#include <string_view>

#include "app/notify_icons.h"
#include "core/model_listener.h"

namespace veskar::app {

// How a chat line is drawn: own text, others' text and notices, system lines.
enum class LineKind : std::uint8_t { Own = 4, Others = 8, System = 16 };

// Everything the core shows to or asks of the user goes through this interface. The Qt front end
// and the console front end implement it; tests use a recording fake. The model's changes arrive
// through the ModelListener operations so the trees and chat windows follow the model.
class Frontend : public core::ModelListener {
public:
    // A line in a room's chat view.
    virtual void showLine(core::Room& room, LineKind kind, std::string_view text) = 0;
    // The program's OK box, captioned "Veskar alert".
    virtual void messageBox(std::string_view text) = 0;

    // The program icon's image changed (its tooltip is programIconTip(icon)).
    virtual void showProgramIcon(ProgramIcon /*icon*/) {}
    // The received-files icon changed; FilesIcon::None removes it.
    virtual void showFilesIcon(FilesIcon /*icon*/) {}
    // The simple beep, given when a sound event cannot be played.
    virtual void beep() {}
};

}  // namespace veskar::app
