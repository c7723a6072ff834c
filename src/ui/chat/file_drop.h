#pragma once

#include <string>
#include <vector>

class QWidget;

namespace veskar::app {
class Program;
}
namespace veskar::core {
class Room;
}

namespace veskar::ui {

// Files dropped on a room's chat: offered, as "Send file..." offers one, to the room's one other
// member (a private chat's partner), or to the member the user picks when there are several.
// Nobody else in the room: a line says so.
void offerDroppedFiles(app::Program& program, core::Room& room, std::vector<std::string> paths,
                       QWidget* parent);

inline constexpr const char* nobodyToSendToText = "Nobody else is here to send the files to";

} // namespace veskar::ui
