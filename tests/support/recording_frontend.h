#pragma once

#include <string>
#include <vector>

#include "app/frontend.h"
#include "core/room.h"

namespace veskar::testing {

// A front end that writes down what it was asked to show.
class RecordingFrontend : public app::Frontend {
public:
    struct Line {
        std::string room;
        app::LineKind kind;
        std::string text;
    };

    void showLine(core::Room& room, app::LineKind kind, std::string_view text) override
    {
        lines.push_back(Line{room.name(), kind, std::string(text)});
    }
    void messageBox(std::string_view text) override { boxes.emplace_back(text); }

    std::vector<Line> lines;
    std::vector<std::string> boxes;
};

}  // namespace veskar::testing
