/*
 * Holds the state of one uninstall and runs its four steps synchronously, telling the front end
 * through a callback when to redraw.
 */
#include "uninstaller/uninstall_dialog.h"

#include "uninstaller/removal_steps.h"

namespace veskar::tidyout {

UninstallDialog::UninstallDialog(RemovalScript& script, platform::Registry& registry, Sleeper sleeper)
    : m_script(script), m_registry(registry), m_sleeper(std::move(sleeper))
{
    const auto name = m_script.take(EntryKind::AppName);
    m_title = name ? name->text + std::string(titleSuffix) : std::string(unknownAppTitle);
    m_states.fill(StepState::Waiting);
}

void UninstallDialog::pause()
{
    // An empty sleeper means no waiting.
    if (m_sleeper) {
        m_sleeper(stepPauseMs);
    }
}

void UninstallDialog::uninstall(const std::function<void()>& refresh)
{
    // The buttons are never enabled again, so the steps run at most once, even if refresh calls
    // back in here.
    if (!m_buttonsEnabled || m_outcome) {
        return;
    }
    const auto show = [&] {
        if (refresh) {
            refresh();
        }
    };
    m_buttonsEnabled = false;
    // Must keep the order of stepLabels, as the index links a step to its label and state.
    const std::array<std::function<bool()>, stepCount> steps = {
        [&] { return removeProgramFiles(m_script); },
        [&] { return removeProgramShortcuts(m_script, m_registry); },
        [&] { return removeFolders(m_script); },
        [&] { return removeRegistryEntries(m_script, m_registry); },
    };
    for (std::size_t step = 0; step < stepCount; ++step) {
        m_bold = step;
        show();
        m_states[step] = steps[step]() ? StepState::Succeeded : StepState::Failed;
        show();
        pause();
    }
    m_bold.reset();
    show();
    pause();
    // Set after the last pause, and also when steps failed; their results stay in m_states.
    m_outcome = DialogOutcome::Finished;
}

void UninstallDialog::cancel()
{
    if (m_buttonsEnabled && !m_outcome) {
        m_outcome = DialogOutcome::Cancelled;
    }
}

} // namespace veskar::tidyout
