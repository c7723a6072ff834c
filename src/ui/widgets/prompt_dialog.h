#pragma once

#include "ui/widgets/program_dialog.h"

#include <functional>

class QLineEdit;

namespace veskar::ui {

// The one-line prompt: a text, an edit, "&Ok" and "&Cancel". In masked mode every character
// shows as "*"; in digits mode only digits go in. "&Ok" hides the dialog, hands the text on and
// closes it; "&Cancel" (or closing the window) closes it and hands nothing on.
class PromptDialog final : public ProgramDialog {
    Q_OBJECT
public:
    enum class Mode { Plain, Digits, Masked };
    static constexpr int textCharsMax = 255;

    PromptDialog(const QString& prompt, Mode mode, std::function<void(const QString&)> accepted,
                 QWidget* parent = nullptr);

    // Called when the dialog closes without "&Ok".
    void setCancelled(std::function<void()> cancelled) { m_cancelled = std::move(cancelled); }
    QLineEdit* edit() const { return m_edit; }
    Mode mode() const { return m_mode; }

    void ok();
    void cancel();
    // The model went: nothing more to tell it.
    void modelClosed() override;

private:
    Mode m_mode;
    QLineEdit* m_edit = nullptr;
    std::function<void(const QString&)> m_accepted;
    std::function<void()> m_cancelled;
};

} // namespace veskar::ui
