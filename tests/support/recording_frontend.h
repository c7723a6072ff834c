#pragma once

#include <algorithm>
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

    // The permission dialogs open right now, oldest first.
    void queryOpened(permissions::QueryDialog& dialog) override { queries.push_back(&dialog); }
    void queryClosed(permissions::QueryDialog& dialog) override { std::erase(queries, &dialog); }
    void passwordPromptOpened(permissions::PasswordPrompt& prompt) override { prompts.push_back(&prompt); }
    void passwordPromptClosed(permissions::PasswordPrompt& prompt) override { std::erase(prompts, &prompt); }
    void roomRightsOpened(permissions::RoomRightsPicker& picker) override { pickers.push_back(&picker); }
    void roomRightsClosed(permissions::RoomRightsPicker& picker) override { std::erase(pickers, &picker); }

    std::vector<Line> lines;
    std::vector<std::string> boxes;
    std::vector<permissions::QueryDialog*> queries;
    std::vector<permissions::PasswordPrompt*> prompts;
    std::vector<permissions::RoomRightsPicker*> pickers;
};

}  // namespace veskar::testing
