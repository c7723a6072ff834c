#pragma once

#include "ui/widgets/program_dialog.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace veskar::messaging {
class ComposeModel;
}

namespace veskar::ui {

class QuestionBoxWindow;

// A message being written: "Network:" with the ports under each network, the user box (instant
// mode) or "To:" and "Workstation:" (delayed mode), "Subject:", the text, "Request delivery
// receipt", the mode button, "&Address Book" and "&Send". Closing it with something written asks
// first, so a message is never thrown away unseen.
class ComposeWindow final : public ProgramDialog {
    Q_OBJECT
public:
    static constexpr const char* caption = "Veskar message";
    static constexpr const char* discardQuestion = "Discard this message?";

    explicit ComposeWindow(messaging::ComposeModel& model);
    void refresh() override;
    // The question asked when the window is closed with something written, while it is open.
    QuestionBoxWindow* discardBox() const { return m_discard; }

private:
    void askBeforeClosing();

    messaging::ComposeModel& m_model;
    QComboBox* m_network = nullptr;
    QLabel* m_userLabel = nullptr;
    QComboBox* m_user = nullptr;
    QLabel* m_nickLabel = nullptr;
    QLineEdit* m_nick = nullptr;
    QLabel* m_workstationLabel = nullptr;
    QLineEdit* m_workstation = nullptr;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QCheckBox* m_receipt = nullptr;
    QPushButton* m_mode = nullptr;
    QPushButton* m_send = nullptr;
    QPointer<QuestionBoxWindow> m_discard;
    bool m_refreshing = false;
};

} // namespace veskar::ui
