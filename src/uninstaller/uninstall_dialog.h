#pragma once

#include "platform/registry.h"
#include "uninstaller/removal_script.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace veskar::tidyout {

// Waits between the steps so the user can follow them; tests pass one that only records.
using Sleeper = std::function<void(std::uint32_t ms)>;
inline constexpr std::uint32_t stepPauseMs = 1000;

inline constexpr std::string_view dialogCaption = "Brannock software uninstaller";
inline constexpr std::string_view unknownAppTitle = "UNKNOWN APP Uninstaller";
inline constexpr std::string_view titleSuffix = " uninstaller";
inline constexpr std::string_view startPrompt = "Click button to start removing process:";
inline constexpr std::string_view uninstallButton = "&Uninstall";
inline constexpr std::string_view cancelButton = "&Cancel";
inline constexpr std::size_t stepCount = 4;
inline constexpr std::array<std::string_view, stepCount> stepLabels = {"Program files", "Program shortcuts",
                                                                       "Folders", "Registry entries"};

enum class StepState { Waiting, Succeeded, Failed };
enum class DialogOutcome { Finished, Cancelled };

// The uninstall dialog without its toolkit: the title line, the four steps with their results,
// which step's label is bold, whether the buttons work, and how the dialog ended. Front ends draw
// it and forward the two buttons.
class UninstallDialog {
public:
    // Opening the dialog takes the application's name from the script.
    UninstallDialog(RemovalScript& script, platform::Registry& registry, Sleeper sleeper);

    const std::string& titleLine() const { return m_title; }
    StepState stepState(std::size_t step) const
    {
        return step < stepCount ? m_states[step] : StepState::Waiting;
    }
    // The step whose label is shown bold: the one running or just finished.
    std::optional<std::size_t> boldStep() const { return m_bold; }
    bool buttonsEnabled() const { return m_buttonsEnabled; }
    std::optional<DialogOutcome> outcome() const { return m_outcome; }

    // "&Uninstall": runs the four steps in order. refresh is called after every visible change,
    // as the steps run inside the button's handler and the window repaints only when told.
    void uninstall(const std::function<void()>& refresh);
    // "&Cancel" (or closing the window); ignored once the steps have begun.
    void cancel();

private:
    void pause();

    RemovalScript& m_script;
    platform::Registry& m_registry;
    Sleeper m_sleeper;
    std::string m_title;
    std::array<StepState, stepCount> m_states{};
    std::optional<std::size_t> m_bold;
    bool m_buttonsEnabled = true;
    std::optional<DialogOutcome> m_outcome;
};

} // namespace veskar::tidyout
