#pragma once

#include "core/serial.h"
#include "ui/widgets/program_dialog.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QListWidget;

namespace veskar::ui {

// "Send to whom?": files dropped on a room's chat go to the one member picked here. "&Send" (or a
// double click) hands the picked user's serial on and closes; "&Cancel" or closing sends nothing.
class RecipientDialog final : public ProgramDialog {
    Q_OBJECT
public:
    struct Candidate {
        core::Serial user = 0;
        QString name;
    };

    RecipientDialog(const QString& question, std::vector<Candidate> candidates,
                    std::function<void(core::Serial user)> chosen, QWidget* parent = nullptr);

    QListWidget* list() const { return m_list; }

public slots:
    void send();
    void cancel();

private:
    std::vector<Candidate> m_candidates;
    std::function<void(core::Serial)> m_chosen;
    QListWidget* m_list = nullptr;
};

} // namespace veskar::ui
