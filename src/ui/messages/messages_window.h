#pragma once

#include "ui/widgets/program_dialog.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace veskar::messaging {
class MessagesModel;
}

namespace veskar::ui {

// The messages that arrived: the list by writer, the selected one's header (writer, port, arrival,
// subject) and text and the button column. A right click on the window opens its menu.
class MessagesWindow final : public ProgramDialog {
    Q_OBJECT
public:
    static constexpr const char* caption = "Veskar messages";

    explicit MessagesWindow(messaging::MessagesModel& model);
    void refresh() override;

private:
    messaging::MessagesModel& m_model;
    QListWidget* m_list = nullptr;
    QLabel* m_from = nullptr;
    QLabel* m_port = nullptr;
    QLabel* m_arrival = nullptr;
    QLabel* m_subject = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QList<QPushButton*> m_needSelection;
    bool m_refreshing = false;
};

} // namespace veskar::ui
